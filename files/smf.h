#pragma once
// The Standard MIDI File and VN file reader (CSmf) and the format check that picks its path.
//
// CSmf turns a file image into the song: it decides the track and block of every event,
// converts delta times to 480 ticks per quarter note (with a running remainder, so ticks never
// drift) and folds each note-on and its note-off into one note event with a gate time.
// Every read is bounded by the image: a file that ends early fails with message 912.

#include <cstdint>
#include <vector>

#include "engine/editor.h"
#include "engine/song_reader.h"

namespace frettle {

// The format check: fills kind (0 not loadable, 1 SMF format 0, 2 SMF format 1, 3 VN file),
// track count, division and the chunk offsets and lengths of `file` from the image, and sets
// its image and imageSize. Files that begin with "K7WH" (the engine's native format) are kind 0.
void CheckFileFormat(const std::uint8_t* image, std::uint32_t size, _EDT_FILE& file);

class CSmf : public SongFileReader {
 public:
  CSmf() = default;
  CSmf(const CSmf&) = delete;
  CSmf& operator=(const CSmf&) = delete;

  // SongFileReader: CEditor::Load calls this with the song prepared (tracks 0-100, empty master
  // block).
  int Read(CEditor& song, const _EDT_FILE& file) override { return Load(song, file); }

  // Reads the file by its kind: 1 format 0, 2 format 1, 3 VN; anything else fails.
  // Non-zero when the whole file was read.
  int Load(CEditor& song, const _EDT_FILE& file);

 private:
  struct Slot {
    CBlk* blk = nullptr;         // the slot's current block
    CRealBlk* list = nullptr;    // and its event list
    bool needNewBlk = true;
  };
  // A note whose end has not been read yet.
  struct OpenNote {
    CEvnt* evnt;              // nullptr once the note has ended (the record is free)
    std::int32_t next;        // next open note of the same channel and key (or next free), -1 none
    std::uint16_t remainder;  // of the tick conversion at the note-on
    std::uint16_t key;        // channel * 128 + key
  };
  // kFailed: the event could not be handled (format 1 may skip the rest of the chunk when the
  // track table is full); kFatal: the image ended early or the song outgrew 32-bit ticks.
  enum class Outcome { kOk, kFailed, kFatal };
  // Inserts events in time order, each after every event whose time is not greater, with one
  // forward pass over the list for a run of insertions in time order.
  class MergeCursor {
   public:
    explicit MergeCursor(CRealBlk& list);
    void Insert(std::uint32_t time, CEvnt* e);

   private:
    CRealBlk& list_;
    EvntPos next_;  // first event later than the last insertion; none: the tail
  };

  int LoadSmf0();
  int LoadSmf1();
  int LoadVn();
  int LoadVnih();
  int LoadVnkm();
  int LoadVnChunk(std::uint32_t chunkOffset, std::uint32_t chunkLength, int progressText);
  int LoadVnEvnt(MergeCursor& master, MergeCursor& lyrics);
  // Slot 0 is served by the song's master block.
  bool StartMaster();

  // Reads the events of one MTrk chunk from the read offset up to `end`.
  Outcome LoadTrkEvents(std::uint64_t end, bool format1, bool firstChunk);
  // Handles the event whose delta has been read; `status` is the event's status byte (running
  // status applied). Each handler reads its whole event before it can fail, so that reading can
  // go on after it.
  Outcome LoadEvnt(std::uint8_t status, bool format1, bool firstChunk);
  Outcome LoadMeta(bool format1, bool firstChunk);
  Outcome LoadSys(std::uint8_t status, bool format1);
  Outcome LoadChannel(std::uint8_t status);
  // After a failed event in a full track table: read on to the chunk's end only to end the
  // notes still sounding.
  Outcome SkipTrkEvents(std::uint64_t end);

  // Makes sure `slot` has its block (format 0: track = slot; format 1: a new track per chunk and
  // channel). False when format 1 has no free track left or memory is short.
  bool NewBlk(int slot, bool format1);
  // Slot of the first channel message from `from` (just after the current event) to the
  // chunk's end, or 1 when there is none.
  int Get1stCh(std::uint32_t from) const;
  // Format 1: the chunk's current slot, or the slot of its first channel message ahead.
  int SlotForMetaOrSys() const;

  // Note pairing. A note-off ends the oldest open note of its channel and key, which is exactly
  // the note whose forward look-ahead would find it first.
  bool OpenNoteOn(CEvnt* evnt, std::uint8_t channel, std::uint8_t key);
  void CloseNote(std::uint8_t channel, std::uint8_t key);
  void EndNote(OpenNote& note);
  void CloseAllNotes();
  void ResetNotes();
  // The look-ahead's gate: the note's length in the file's ticks, converted on its own (the
  // song ticks between the two ends, less one when the remainder went down).
  std::uint32_t GateFrom(const OpenNote& note) const;

  bool ReadByte(std::uint8_t& b);
  bool ReadVarLenQnt(std::uint32_t& value);
  bool ReadLen(std::uint32_t& value);
  bool Skip(std::uint32_t length);
  // Adds a delta to the chunk's tick with the running remainder; false when the song would
  // outgrow 32-bit ticks.
  bool AddDelta(std::uint32_t delta);
  void StartChunk();
  // Shows message 912 once per load.
  void FormatError();

  // Format-1 tempo and time-signature events found after the first chunk, merged into the
  // master block in time order when all chunks are read.
  void MergeConductorEvents();

  CEditor* song_ = nullptr;
  _EDT_FILE file_;
  const std::uint8_t* image_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t offset_ = 0;
  std::uint64_t chunkEnd_ = 0;

  std::uint64_t tick_ = 0;       // song ticks in the current chunk
  std::uint64_t remainder_ = 0;  // of the tick conversion (below the division)
  std::uint8_t running_ = 0;     // running status
  bool shown912_ = false;

  Slot slots_[17];
  // Format 1: slot -> track index, next free track index, the chunk's current slot (0: none).
  int slotTrk_[17] = {};
  int nextTrk_ = 1;
  int chunkSlot_ = 0;

  std::vector<OpenNote> openNotes_;
  std::vector<std::int32_t> openHead_;  // per channel * 128 + key: oldest open note, -1 none
  std::vector<std::int32_t> openTail_;
  std::int32_t freeNote_ = -1;
  std::uint32_t openCount_ = 0;

  struct Conductor {
    std::uint32_t tick;
    CEvnt* evnt;
  };
  std::vector<Conductor> conductor_;
};

}  // namespace frettle
