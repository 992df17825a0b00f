#pragma once
// A track: attributes and a time-ordered list of owned blocks.

#include <cstdint>
#include <string>

#include "engine/blk.h"
#include "engine/list.h"

namespace frettle {

class CEditor;

struct _EDT_TRKINFO {
  std::uint8_t type = 0;       // 0 no data, 1 MIDI, 2 wave
  std::uint8_t port = 0;
  std::uint8_t ch = 0;         // 0-15
  std::uint8_t transpose = 0;  // signed semitones stored as a byte (-36 ... +36)
  int solo = 0;
  int mute = 0;
  int rec = 0;
  int transEnable = 1;
  std::string name;
};

class CTrk : public ListHook<CTrk> {
 public:
  enum : std::uint8_t { kTypeNone = 0, kTypeMidi = 1, kTypeWave = 2 };

  explicit CTrk(CEditor* song) : song_(song) {}
  CTrk(const CTrk&) = delete;
  CTrk& operator=(const CTrk&) = delete;
  virtual ~CTrk() = default;

  CEditor* GetEditor() const { return song_; }
  std::uint8_t GetType() const { return type_; }
  std::uint8_t GetPort() const { return port_; }
  std::uint8_t GetCh() const { return ch_; }
  std::int8_t GetTranspose() const { return transpose_; }
  int GetSolo() const { return solo_; }
  int GetMute() const { return mute_; }
  int GetRec() const { return rec_; }
  int GetTransEnable() const { return trans_enable_; }
  const std::string& GetName() const { return name_; }
  void GetInfo(_EDT_TRKINFO& info) const;

  // Only while the track has no blocks.
  bool SetType(std::uint8_t type);
  bool SetPort(std::uint8_t port) { port_ = port; return true; }
  // Refuses ch > 15.
  bool SetCh(std::uint8_t ch);
  // Refuses s < -36 or s > 36.
  bool SetTranspose(int semitones);
  void SetSolo(int on) { solo_ = on ? 1 : 0; }
  void SetMute(int on) { mute_ = on ? 1 : 0; }
  void SetRec(int on) { rec_ = on ? 1 : 0; }
  void SetTransEnable(int on) { trans_enable_ = on ? 1 : 0; }
  void SetName(const std::string& name) { name_ = name; }

  // An auto-named block ("Block%lu" from the song's counter), not in the list; nullptr
  // without memory.
  CBlk* New();
  // An auto-named block appended at the tail; none without memory.
  BlkPos NewAddTail();
  // Create an auto-named (or named) block and add it in order of top.
  BlkPos NewAdd(std::uint32_t top, CRealBlk* real, std::uint8_t type);
  BlkPos NewAdd(std::uint32_t top, std::uint32_t end, CRealBlk* real, std::uint8_t type);
  BlkPos NewAdd(std::uint32_t top, std::uint32_t end, CRealBlk* real, std::uint8_t type,
                const std::string& name);
  // Ordered insertion searching backwards from the tail: after the last block whose top <= `top`,
  // else at the head.
  BlkPos Add(CBlk* blk, std::uint32_t top);
  BlkPos AddHead(CBlk* blk) { return list_.AddHead(blk); }
  BlkPos AddTail(CBlk* blk) { return list_.AddTail(blk); }
  BlkPos InsertAfter(BlkPos pos, CBlk* blk) { return list_.InsertAfter(pos, blk); }
  // Re-inserts the block in order at `t` and moves its top there (keeping its length).
  BlkPos Move(BlkPos pos, std::uint32_t t);
  // Unlinks and deletes the block (not its CRealBlk).
  void Del(BlkPos pos) { list_.Del(pos); }
  CBlk* RemoveAt(BlkPos pos) { return list_.RemoveAt(pos); }
  void Remove() { list_.RemoveAll(); }
  // Whether a ghost block of this track shows `real`.
  bool IsGhostExist(const CRealBlk* real) const;

  bool IsEmpty() const { return list_.IsEmpty(); }
  std::uint32_t GetCount() const { return list_.GetCount(); }
  BlkPos GetHeadPos() const { return list_.GetHeadPos(); }
  BlkPos GetTailPos() const { return list_.GetTailPos(); }
  BlkPos GetPos(std::uint32_t index) const { return list_.FindIndex(index); }
  BlkPos Find(const CBlk* blk) const { return list_.Find(blk); }
  long GetIndex(BlkPos pos) const { return list_.IndexOf(pos); }
  CBlk* GetNext(BlkPos& pos) const { return list_.GetNext(pos); }
  CBlk* GetPrev(BlkPos& pos) const { return list_.GetPrev(pos); }
  static CBlk* Get(BlkPos pos) { return pos.Element(); }
  CBlk* GetHead() const { return list_.GetHead(); }

 private:
  CEditor* song_;
  std::uint8_t type_ = kTypeNone;
  std::uint8_t port_ = 0;
  std::uint8_t ch_ = 0;
  std::int8_t transpose_ = 0;
  int solo_ = 0;
  int mute_ = 0;
  int rec_ = 0;
  int trans_enable_ = 1;
  std::string name_;
  OwnedList<CBlk> list_;
};

using TrkPos = Position<CTrk>;

}  // namespace frettle
