#pragma once
// Event lists (CRealBlk) and the blocks that place them on a track (CBlk).
//
// A CRealBlk is owned by the song and may be shown by several blocks: one of type 1 (its home)
// and any number of type 2 (ghosts). Event times in a list are relative to the top of the block
// through which it is seen. Order invariant: non-decreasing Time; equal times keep insertion
// order, a new event going after those already at its time.

#include <cstdint>
#include <string>

#include "engine/evnt.h"
#include "engine/list.h"

namespace frettle {

class CRealBlk : public ListHook<CRealBlk> {
 public:
  CRealBlk() = default;
  CRealBlk(const CRealBlk&) = delete;
  CRealBlk& operator=(const CRealBlk&) = delete;
  virtual ~CRealBlk();

  // An empty event, not in the list (the caller inserts or deletes it); nullptr without memory.
  static CEvnt* New();
  // An empty event appended at the tail; nullptr without memory.
  CEvnt* NewAddTail();

  EvntPos AddHead(CEvnt* e) { return list_.AddHead(e); }
  EvntPos AddTail(CEvnt* e) { return list_.AddTail(e); }
  EvntPos InsertAfter(EvntPos pos, CEvnt* e) { return list_.InsertAfter(pos, e); }
  EvntPos InsertBefore(EvntPos pos, CEvnt* e) { return list_.InsertBefore(pos, e); }

  // Ordered insertion searching backwards from the tail: after the last event whose time
  // <= `time`, else at the head. The event's own Time is not changed.
  EvntPos Add(std::uint32_t time, CEvnt* e);
  void Add(std::uint32_t time, CEvnt* e, EvntPos& newPos) { newPos = Add(time, e); }
  // Ordered insertion searching forwards from `pos` (none: from the head): before the first
  // event whose time > `time`, else at the tail. `pos` is left at the insertion point (the new
  // event), so a run of inserts in time order needs one pass.
  void Sort(EvntPos& pos, std::uint32_t time, CEvnt* e);
  void Sort(EvntPos& pos, std::uint32_t time, CEvnt* e, EvntPos& newPos);
  // Moves the event at `pos` to `time` (ordered re-insertion as Add, then its Time is set).
  EvntPos Sort(std::uint32_t time, EvntPos pos);
  // Creates an event from the record by ordered insertion at its Time; none when refused.
  EvntPos InsEvnt(const _EDT_EVNT& e);
  EvntPos AddTs(std::uint32_t time, const std::uint8_t bytes[4]);
  EvntPos AddTempo(std::uint32_t time, const std::uint8_t bytes[3]);
  // Read one event at the cursor and append it / insert it in order.
  bool NewAddTail(_EDT_SMF& cur);
  bool NewSort(_EDT_SMF& cur);

  // First event whose time >= `time`, or none.
  EvntPos GetTimePos(std::uint32_t time) const;
  void Del(EvntPos pos) { list_.Del(pos); }
  CEvnt* RemoveAt(EvntPos pos) { return list_.RemoveAt(pos); }
  // Events whose status has the same high nibble as `status`.
  std::uint32_t GetCount(std::uint8_t status) const;
  std::uint32_t GetNum() const { return list_.GetCount(); }
  bool IsEmpty() const { return list_.IsEmpty(); }

  EvntPos GetHeadPos() const { return list_.GetHeadPos(); }
  EvntPos GetTailPos() const { return list_.GetTailPos(); }
  EvntPos GetPos(std::uint32_t index) const { return list_.FindIndex(index); }
  EvntPos Find(const CEvnt* e) const { return list_.Find(e); }
  CEvnt* GetNext(EvntPos& pos) const { return list_.GetNext(pos); }
  CEvnt* GetPrev(EvntPos& pos) const { return list_.GetPrev(pos); }
  static CEvnt* Get(EvntPos pos) { return pos.Element(); }
  CEvnt* GetHeadEvnt() const { return list_.GetHead(); }
  CEvnt* GetTailEvnt() const { return list_.GetTail(); }
  // Value-record forms; false when there is no event.
  bool GetHeadEvnt(_EDT_EVNT& e) const;
  bool GetTailEvnt(_EDT_EVNT& e) const;
  bool GetNextEvnt(EvntPos& pos, _EDT_EVNT& e) const;
  bool GetPrevEvnt(EvntPos& pos, _EDT_EVNT& e) const;
  static bool GetEvnt(EvntPos pos, _EDT_EVNT& e);

  // Deletes all events.
  void Remove() { CEvnt::DeleteAll(list_); }
  // Deletes all events of `count` lists (a song's teardown).
  static void Remove(CRealBlk* const* blocks, std::size_t count);

  // Moves every event by `delta` ticks (negative: earlier; times never go below 0). Used to
  // keep song times when a block's top moves.
  void ShiftTimes(std::int64_t delta);

 private:
  OwnedList<CEvnt> list_;
};

using RealBlkPos = Position<CRealBlk>;

class CBlk : public ListHook<CBlk> {
 public:
  enum : std::uint8_t { kTypeNone = 0, kTypeReal = 1, kTypeGhost = 2 };

  CBlk() = default;
  CBlk(const CBlk&) = delete;
  CBlk& operator=(const CBlk&) = delete;
  virtual ~CBlk() = default;

  std::uint8_t GetType() const { return type_; }
  void SetType(std::uint8_t type) { type_ = type; }
  CRealBlk* GetRealBlk() const { return real_; }
  void SetRealBlk(CRealBlk* real) { real_ = real; }
  void GetTime(std::uint32_t& top, std::uint32_t& end) const { top = top_, end = end_; }
  std::uint32_t GetTimeTop() const { return top_; }
  std::uint32_t GetTimeEnd() const { return end_; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  // end = top.
  void Set(std::uint32_t top, CRealBlk* real, std::uint8_t type);
  // end is raised to top when smaller.
  void Set(std::uint32_t top, std::uint32_t end, CRealBlk* real, std::uint8_t type);
  // Moves the block, keeping its length.
  void SetTimeTop(std::uint32_t top);
  // Sets the end only when t >= top.
  bool SetTimeEnd(std::uint32_t t);
  // Sets the end only when t > the current end (the end only grows).
  bool SetTimeEndCmp(std::uint32_t t);

  // Event operations forwarded to the list; no result when the block has no list.
  CEvnt* NewAddTail();
  EvntPos Add(std::uint32_t time, CEvnt* e);
  // Song-time forms: `t` is a song tick.
  EvntPos GetTimePos(std::uint32_t t) const;  // only for top <= t <= end
  EvntPos InsEvnt(const _EDT_EVNT& e);        // refuses e.Time < top; inserts at e.Time - top
  EvntPos Sort(std::uint32_t time, EvntPos pos);
  void Del(EvntPos pos);
  CEvnt* RemoveAt(EvntPos pos);
  bool NewAddTail(_EDT_SMF& cur);
  bool NewSort(_EDT_SMF& cur);
  std::uint32_t GetNum() const { return real_ ? real_->GetNum() : 0; }
  std::uint32_t GetCount(std::uint8_t status) const { return real_ ? real_->GetCount(status) : 0; }
  EvntPos GetHeadPos() const { return real_ ? real_->GetHeadPos() : EvntPos(); }
  EvntPos GetTailPos() const { return real_ ? real_->GetTailPos() : EvntPos(); }
  EvntPos GetPos(std::uint32_t index) const { return real_ ? real_->GetPos(index) : EvntPos(); }
  CEvnt* GetNext(EvntPos& pos) const { return real_ ? real_->GetNext(pos) : nullptr; }
  CEvnt* GetPrev(EvntPos& pos) const { return real_ ? real_->GetPrev(pos) : nullptr; }
  static CEvnt* Get(EvntPos pos) { return pos.Element(); }

 private:
  std::uint8_t type_ = kTypeNone;
  CRealBlk* real_ = nullptr;  // not owned
  std::uint32_t top_ = 0;     // song ticks
  std::uint32_t end_ = 0;     // song ticks, >= top_
  std::string name_;
};

using BlkPos = Position<CBlk>;

}  // namespace frettle
