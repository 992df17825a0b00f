#pragma once
// Position records (a place in the song plus a few event values to sort on) and their lists.

#include <cstdint>

#include "engine/blk.h"
#include "engine/evnt.h"
#include "engine/list.h"
#include "engine/trk.h"

namespace frettle {

class CPos : public ListHook<CPos> {
 public:
  CPos() = default;
  CPos(const CPos&) = delete;
  CPos& operator=(const CPos&) = delete;
  virtual ~CPos() { DelEvnt(); }

  // Positions (and time).
  void Set(TrkPos trk, BlkPos blk, EvntPos evnt) { trk_ = trk, blk_ = blk, evnt_ = evnt; }
  void Set(TrkPos trk, BlkPos blk, EvntPos evnt, std::uint32_t time) { Set(trk, blk, evnt), time_ = time; }
  void Get(TrkPos& trk, BlkPos& blk, EvntPos& evnt) const { trk = trk_, blk = blk_, evnt = evnt_; }
  void Get(TrkPos& trk, BlkPos& blk, EvntPos& evnt, std::uint32_t& time) const {
    Get(trk, blk, evnt), time = time_;
  }

  // Values.
  void Set(std::uint32_t time, std::uint8_t note) { time_ = time, post1_ = note; }
  void Set(std::uint32_t time, std::uint8_t status, std::uint8_t post1) {
    time_ = time, status_ = status, post1_ = post1;
  }
  void Set(std::uint8_t status, std::uint8_t post1, std::uint32_t gate) {
    status_ = status, post1_ = post1, gate_ = gate;
  }
  void Set(std::uint8_t status, std::uint8_t post1, std::uint8_t post2, std::uint32_t gate) {
    status_ = status, post1_ = post1, post2_ = post2, gate_ = gate;
  }
  void Set(std::uint32_t time, std::uint8_t status, std::uint8_t post1, std::uint8_t post2, std::uint32_t gate) {
    time_ = time, Set(status, post1, post2, gate);
  }
  void Get(std::uint32_t& time, std::uint8_t& status, std::uint8_t& post1, std::uint32_t& gate) const {
    time = time_, status = status_, post1 = post1_, gate = gate_;
  }
  void Get(std::uint32_t& time, std::uint8_t& status, std::uint8_t& post1, std::uint8_t& post2,
           std::uint32_t& gate) const {
    Get(time, status, post1, gate), post2 = post2_;
  }
  // Time and owned event. The previous owned event is NOT deleted by this form: the caller
  // has taken it over (GetEvnt) or deletes it.
  void Set(std::uint32_t time, CEvnt* evnt) { time_ = time, event_ = evnt; }

  void SetVce(std::uint8_t status, std::uint8_t bankMsb, std::uint8_t bankLsb, std::uint8_t program) {
    status_ = status, post1_ = bankMsb, post2_ = bankLsb, post3_ = program;
  }
  void GetVce(std::uint32_t& time, std::uint8_t& status, std::uint8_t& bankMsb, std::uint8_t& bankLsb,
              std::uint8_t& program) const {
    time = time_, status = status_, bankMsb = post1_, bankLsb = post2_, program = post3_;
  }
  void SetBnk(std::uint32_t time, std::uint8_t status, std::uint8_t bankMsb, std::uint8_t bankLsb) {
    time_ = time, status_ = status, post1_ = bankMsb, post2_ = bankLsb;
  }
  void SetPc(std::uint32_t time, std::uint8_t status, std::uint8_t program) {
    time_ = time, status_ = status, post1_ = program;
  }

  std::uint32_t GetTime() const { return time_; }
  void SetTime(std::uint32_t time) { time_ = time; }
  std::uint8_t GetStatus() const { return status_; }
  std::uint8_t GetNote() const { return post1_; }
  void SetNote(std::uint8_t note) { post1_ = note; }
  std::uint8_t GetVel() const { return post2_; }
  std::uint8_t GetPost3() const { return post3_; }
  std::uint32_t GetGate() const { return gate_; }

  // Owned event.
  void SetEvnt(CEvnt* evnt) { DelEvnt(), event_ = evnt; }  // deletes the previous one
  void GetEvnt(CEvnt*& evnt) const { evnt = event_; }
  CEvnt* GetOwnedEvnt() const { return event_; }
  // Creates, owns and returns a new event (the previous one is deleted); nullptr without memory.
  CEvnt* NewSetEvnt();
  void DelEvnt() { delete event_, event_ = nullptr; }

  // Event position.
  void SetEvnt(EvntPos pos) { evnt_ = pos; }
  EvntPos GetEvnt() const { return evnt_; }

  void SetTrk(TrkPos trk) { trk_ = trk; }
  TrkPos GetTrk() const { return trk_; }
  void SetBlk(TrkPos trk, BlkPos blk) { trk_ = trk, blk_ = blk; }
  void GetBlk(TrkPos& trk, BlkPos& blk) const { trk = trk_, blk = blk_; }
  void SetBlk(BlkPos blk) { blk_ = blk; }
  BlkPos GetBlk() const { return blk_; }
  // Block reference.
  void SetBlk(CBlk* blk) { block_ = blk; }
  CBlk* GetBlkRef() const { return block_; }
  void GetBlk(CBlk*& blk) const { blk = block_; }

  bool IsThisTrk(TrkPos trk) const { return trk_ == trk; }
  bool IsThisBlk(BlkPos blk) const { return blk_ == blk; }
  bool IsThisBlk(TrkPos trk, BlkPos blk) const { return trk_ == trk && blk_ == blk; }
  bool IsThisEvnt(EvntPos evnt) const { return evnt_ == evnt; }

 private:
  std::uint32_t time_ = 0;
  TrkPos trk_;
  BlkPos blk_;
  EvntPos evnt_;
  std::uint8_t status_ = 0;
  std::uint8_t post1_ = 0;
  std::uint8_t post2_ = 0;
  std::uint8_t post3_ = 0;
  std::uint32_t gate_ = 0;
  CEvnt* event_ = nullptr;  // owned
  CBlk* block_ = nullptr;   // not owned
};

using PosPos = Position<CPos>;

class CPosList {
 public:
  CPosList() = default;
  CPosList(const CPosList&) = delete;
  CPosList& operator=(const CPosList&) = delete;
  virtual ~CPosList() = default;

  // Clears the three flags and deletes every record.
  void Init();
  // A record, not in the list; nullptr without memory.
  static CPos* New();
  // A record appended at the tail; nullptr without memory.
  CPos* NewAddTail();
  PosPos AddTail(CPos* p) { return list_.AddTail(p); }
  PosPos InsertBefore(PosPos pos, CPos* p) { return list_.InsertBefore(pos, p); }
  // From `pos` forwards (none: from the head), inserts before the first record whose
  // time > `time` (after equal times), else at the tail; `pos` is left at the insertion point.
  void Sort(PosPos& pos, std::uint32_t time, CPos* p);
  // The same, before the first record whose time >= `time` (before equal times).
  void SortBefore(PosPos& pos, std::uint32_t time, CPos* p);
  // From the head, before the first record whose key (post1) > `note`, else at the tail.
  void SortNote(std::uint8_t note, CPos* p);

  void RemoveAll() { list_.RemoveAll(); }
  // Deletes the records from `index` to the end; nothing when index >= count.
  void RemoveFrom(std::uint32_t index);
  // Unlinks one record (the caller owns it afterwards).
  CPos* RemoveAt(PosPos pos) { return list_.RemoveAt(pos); }

  PosPos FindIndex(std::uint32_t index) const { return list_.FindIndex(index); }
  std::uint32_t GetCount() const { return list_.GetCount(); }
  bool IsEmpty() const { return list_.IsEmpty(); }
  PosPos GetHeadPos() const { return list_.GetHeadPos(); }
  PosPos GetTailPos() const { return list_.GetTailPos(); }
  CPos* GetNext(PosPos& pos) const { return list_.GetNext(pos); }
  CPos* GetPrev(PosPos& pos) const { return list_.GetPrev(pos); }
  static CPos* GetAt(PosPos pos) { return pos.Element(); }
  // The first record's position; false when the list is empty.
  bool GetTopPos(PosPos& pos) const;

  int IsTimeChng() const { return time_chng_; }
  int IsMeasChng() const { return meas_chng_; }
  int IsTsChng() const { return ts_chng_; }
  void SetTimeChng(int on) { time_chng_ = on ? 1 : 0; }
  void SetMeasChng(int on) { meas_chng_ = on ? 1 : 0; }
  void SetTsChng(int on) { ts_chng_ = on ? 1 : 0; }

 private:
  int time_chng_ = 0;
  int meas_chng_ = 0;
  int ts_chng_ = 0;
  OwnedList<CPos> list_;
};

}  // namespace frettle
