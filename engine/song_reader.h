#pragma once
// The file record handed to CEditor::Load and the reader interface that fills the song.
//
// The MIDI/VN file reader (files/) implements SongFileReader. CEditor::Load clears the song,
// builds tracks 0-100 with the master block, calls Read, and then builds the measure and tempo
// maps, aligns format-1 blocks to bar lines and packs exclusive continuations.

#include <cstdint>

namespace frettle {

class CEditor;

struct _EDT_FILE {
  enum : std::uint8_t { kNone = 0, kSmf0 = 1, kSmf1 = 2, kVn = 3 };

  std::uint8_t kind = kNone;       // 0 not loadable, 1 SMF format 0, 2 SMF format 1, 3 VN
  std::uint32_t trkCount = 0;      // MThd track count
  std::uint32_t blkCount = 0;      // native song files only; not read by the reader
  std::uint32_t division = 480;    // ticks per quarter note of the file
  std::uint32_t mtrkOffset = 0;    // offset of the (first) "MTrk" chunk id
  std::uint32_t mtrkLength = 0;
  std::uint32_t vnihOffset = 0;    // offset of the "VNIH" chunk id (kind 3)
  std::uint32_t vnihLength = 0;
  std::uint32_t vnkmOffset = 0;    // offset of the "VNKM" chunk id (kind 3)
  std::uint32_t vnkmLength = 0;
  std::uint32_t nativeTrkOffset = 0;  // native song files only
  std::uint32_t nativeBlkOffset = 0;  // native song files only
  std::uint32_t imageSize = 0;     // bytes in image
  const std::uint8_t* image = nullptr;  // the whole file, read-only
};

class SongFileReader {
 public:
  virtual ~SongFileReader() = default;
  // Reads `file` into `song` (tracks 0-100 exist, track 0 holds the empty master block).
  // Non-zero when the whole file was read. The events it puts in the song are made during the
  // call (the exclusive packing is skipped when no event was given status F7 meanwhile).
  virtual int Read(CEditor& song, const _EDT_FILE& file) = 0;
};

// Installs the reader CEditor::Load(file) uses, process-wide; returns the previous one.
// Without one, Load(file) fails.
SongFileReader* SetSongFileReader(SongFileReader* reader);
SongFileReader* GetSongFileReader();

}  // namespace frettle
