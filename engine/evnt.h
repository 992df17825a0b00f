#pragma once
// One song event (CEvnt), its value record (_EDT_EVNT) and the file cursor (_EDT_SMF).
//
// Times are ticks at 480 per quarter note, relative to the start of the block through which the
// event is seen. Texts are Shift-JIS byte strings.
//
// Memory: an event is 40 bytes (two links, time, gate, six status/data bytes and one pointer).
// Exclusive, meta and data-block bytes, and the rare wave/MCI texts, live in one owned
// variable-size block behind that pointer; a channel event owns nothing else. Events come from
// a process-wide pool (class operator new), so appending one costs no general heap allocation
// and, most of the time, no lock.

#include <cstdint>
#include <new>
#include <string>

#include "engine/list.h"

namespace frettle {

// The value record through which events are read and written. `Data` is borrowed from the
// event (valid until the event changes); it is nullptr when `SzData` is 0.
struct _EDT_EVNT {
  std::uint8_t Status = 0;
  std::uint8_t Post1 = 0;
  std::uint8_t Post2 = 0;
  std::uint8_t Post3 = 0;
  std::uint8_t Post4 = 0;
  std::uint8_t MetaType = 0;
  std::uint32_t Time = 0;      // ticks
  std::uint32_t GateTime = 0;  // ticks
  std::uint32_t SzData = 0;    // bytes at Data
  const std::uint8_t* Data = nullptr;
  std::string MciCommand;
  std::string FileName;
};

// A reading cursor over a Standard MIDI File image. `Size` bounds every read (an addition of
// ours: a cursor setter fails instead of reading past the image; 0 means "unbounded", for
// callers that have checked the image themselves).
struct _EDT_SMF {
  std::uint32_t Offset = 0;  // read offset into Image
  std::uint8_t Status = 0;   // status byte of the event to read
  std::uint32_t Tick = 0;    // tick stamped on the event read
  const std::uint8_t* Image = nullptr;
  std::uint32_t Size = 0;    // bytes in Image (0: not checked)
};

// Figures of the process-wide event pool (diagnostics and memory measurements).
struct EvntPoolStats {
  std::size_t live = 0;           // events allocated and not yet deleted
  std::size_t reservedBytes = 0;  // bytes of all pool chunks
  std::size_t claimed = 0;        // free slots set aside for running threads (at most 64 each)
};
EvntPoolStats GetEvntPoolStats();

// How many times an event was given status 0xF7 in this process so far (only ever grows).
// The song compares it around a file read to skip the exclusive packing when no continuation
// packet was made.
std::uint64_t GetF7EvntCount();

// Meta types with a fixed data length (editing path only): the length, or -1 for "any".
int MetaLength(std::uint8_t metaType);

// True for the VN chord meta event: FF 7F, 7 bytes, beginning 43 7B 01.
class CEvnt;
bool IsChordEvnt(const CEvnt& e);

class CEvnt final : public ListHook<CEvnt> {
 public:
  CEvnt() = default;
  CEvnt(const CEvnt& other);             // deep copy of payload and texts, outside any list
  CEvnt& operator=(const CEvnt& other);  // throws std::bad_alloc only if the copy cannot be had
  ~CEvnt() {
    if (extra_) Release();
  }

  // Events come from a process-wide pool.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;
  // Deletes every event of `list` and empties it; cheaper than deleting them one by one.
  static void DeleteAll(OwnedList<CEvnt>& list) noexcept;
  // The same for `count` lists at once (faster than one after the other).
  static void DeleteAll(OwnedList<CEvnt>* const* lists, std::size_t count) noexcept;

  std::uint8_t GetStatus() const { return status_; }
  std::uint8_t GetPost1() const { return post_[0]; }
  std::uint8_t GetPost2() const { return post_[1]; }
  std::uint8_t GetPost3() const { return post_[2]; }
  std::uint8_t GetPost4() const { return post_[3]; }
  std::uint8_t GetMetaType() const { return meta_type_; }
  std::uint32_t GetTime() const { return time_; }
  std::uint32_t GetGateTime() const { return gate_time_; }
  std::uint32_t GetSzData() const;
  // The payload (fixed address while the event is unchanged), nullptr when SzData is 0.
  const std::uint8_t* GetData() const;
  const std::string& GetMciCommand() const;
  const std::string& GetFileName() const;

  void SetStatus(std::uint8_t s) { PutStatus(s); }
  void SetPost1(std::uint8_t v) { post_[0] = v; }
  void SetPost2(std::uint8_t v) { post_[1] = v; }
  void SetPost3(std::uint8_t v) { post_[2] = v; }
  void SetPost4(std::uint8_t v) { post_[3] = v; }
  void SetMetaType(std::uint8_t v) { meta_type_ = v; }
  void SetTime(std::uint32_t t) { time_ = t; }
  void SetGateTime(std::uint32_t g) { gate_time_ = g; }
  // Return false only when memory cannot be had.
  bool SetMciCommand(const std::string& text);
  bool SetFileName(const std::string& text);

  // Fills every field of `e`.
  void Get(_EDT_EVNT& e) const;

  // Whole-event setters; false when the kind is refused or the payload cannot be allocated
  // (the event then has no payload).
  bool SetMeta(std::uint32_t time, std::uint8_t metaType, std::uint32_t size, const std::uint8_t* bytes,
               std::uint32_t offset = 0);
  bool SetSys(std::uint32_t time, std::uint32_t size, const std::uint8_t* bytes, std::uint32_t offset,
              std::uint8_t status);
  bool SetSyng(std::uint32_t size, const std::uint8_t* bytes, std::uint32_t offset = 0);
  bool SetTs(std::uint32_t time, const std::uint8_t bytes[4]);
  bool SetTempo(std::uint32_t time, const std::uint8_t bytes[3]);

  // From a value record, dispatching on Status: F0/F7 exclusive, FF meta; by high nibble
  // 0/9 note, 1 NRPN, 2 RPN, 3 voice, 4 wave, 5 MCI, 6 data block, A/B/E three-byte and C/D
  // two-byte channel messages. False and the event unchanged for a status that is no kind.
  bool Set(const _EDT_EVNT& e);
  bool SetNoteOn(const _EDT_EVNT& e);
  bool Set3(const _EDT_EVNT& e);
  bool Set2(const _EDT_EVNT& e);
  bool SetNrpn(const _EDT_EVNT& e);
  bool SetRpn(const _EDT_EVNT& e);
  bool SetVce(const _EDT_EVNT& e);
  bool SetWave(const _EDT_EVNT& e);
  bool SetMci(const _EDT_EVNT& e);
  bool SetSyng(const _EDT_EVNT& e);
  bool SetSysEx(const _EDT_EVNT& e);
  bool SetMetaEvnt(const _EDT_EVNT& e);  // also refuses a length that breaks MetaLength

  // From a file cursor: read one event at cur.Status, stamp it with cur.Tick, advance
  // cur.Offset past what was read. A note-on gets GateTime = cur.Tick (the caller turns it into
  // a duration).
  bool Set(_EDT_SMF& cur);
  bool SetMetaEvnt(_EDT_SMF& cur);
  bool SetSysEx(_EDT_SMF& cur);
  bool SetNoteOn(_EDT_SMF& cur);
  bool Set3(_EDT_SMF& cur);
  bool Set2(_EDT_SMF& cur);
  // Reads a variable-length quantity at the cursor; false past the image's end.
  static bool ReadVarLenQnt(_EDT_SMF& cur, std::uint32_t& value);

  // Appends `length` bytes to the payload of an F0 event that has one; false otherwise.
  bool PackSysex(const std::uint8_t* bytes, std::uint32_t length);
  // Releases the payload.
  void GmemFree();

 private:
  struct Texts;
  struct Extra;
  void PutStatus(std::uint8_t s) {
    status_ = s;
    if (s == 0xF7) [[unlikely]] CountF7();
  }
  static void CountF7();
  bool StorePayload(const std::uint8_t* bytes, std::uint32_t size);
  bool EnsureTexts();
  void Release();

  std::uint32_t time_ = 0;
  std::uint32_t gate_time_ = 0;
  std::uint8_t status_ = 0;
  std::uint8_t post_[4] = {0, 0, 0, 0};
  std::uint8_t meta_type_ = 0;
  Extra* extra_ = nullptr;  // payload and texts, or nullptr
};

using EvntPos = Position<CEvnt>;

}  // namespace frettle
