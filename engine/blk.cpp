/*
 * Keeps events in time order and gives blocks a window on them. CRealBlk does the list work: where
 * an event is built from given data, it is filled in first and inserted only if that succeeded, so
 * a refused one stays out of the list. CBlk holds a start, an end and a pointer to a list it does
 * not own; its event calls pass to that list and give an empty result without one.
 */
#include "engine/blk.h"

#include <new>

namespace frettle {

// ---- CRealBlk ---------------------------------------------------------------------------------

CRealBlk::~CRealBlk() { Remove(); }

void CRealBlk::Remove(CRealBlk* const* blocks, std::size_t count) {
  // The pointers are passed on in groups so that the array has a fixed size on the stack: 150
  // lists go as 64, 64 and 22.
  constexpr std::size_t kGroup = 64;
  OwnedList<CEvnt>* lists[kGroup];
  while (count > 0) {
    const std::size_t n = count < kGroup ? count : kGroup;
    for (std::size_t i = 0; i < n; ++i) lists[i] = &blocks[i]->list_;
    CEvnt::DeleteAll(lists, n);
    blocks += n;
    count -= n;
  }
}

CEvnt* CRealBlk::New() { return new (std::nothrow) CEvnt; }

CEvnt* CRealBlk::NewAddTail() {
  CEvnt* e = New();
  if (e) list_.AddTail(e);
  return e;
}

EvntPos CRealBlk::Add(std::uint32_t time, CEvnt* e) {
  // Only `time` is compared, so the event's own Time has to equal it for the list to stay in
  // order. An event that belongs at the end is placed after one comparison.
  for (CEvnt* at = list_.GetTail(); at; at = OwnedList<CEvnt>::Prev(at))
    if (at->GetTime() <= time) return list_.InsertAfter(EvntPos(at), e);
  return list_.AddHead(e);
}

void CRealBlk::Sort(EvntPos& pos, std::uint32_t time, CEvnt* e) {
  EvntPos newPos;
  Sort(pos, time, e, newPos);
}

void CRealBlk::Sort(EvntPos& pos, std::uint32_t time, CEvnt* e, EvntPos& newPos) {
  // The search does not look before `pos`, so a run of inserts has to come in rising time order.
  // An earlier time would go directly before `pos`, whatever precedes it.
  CEvnt* at = pos ? pos.Element() : list_.GetHead();
  while (at && at->GetTime() <= time) at = OwnedList<CEvnt>::Next(at);
  newPos = at ? list_.InsertBefore(EvntPos(at), e) : list_.AddTail(e);
  pos = newPos;
}

EvntPos CRealBlk::Sort(std::uint32_t time, EvntPos pos) {
  // The event leaves the list before the search, so it is not compared with its own old time.
  CEvnt* e = list_.RemoveAt(pos);
  if (!e) return {};
  EvntPos p = Add(time, e);
  e->SetTime(time);
  return p;
}

EvntPos CRealBlk::InsEvnt(const _EDT_EVNT& rec) {
  CEvnt* e = New();
  if (!e) return {};
  if (!e->Set(rec)) {
    delete e;
    return {};
  }
  return Add(e->GetTime(), e);
}

EvntPos CRealBlk::AddTs(std::uint32_t time, const std::uint8_t bytes[4]) {
  CEvnt* e = New();
  if (!e || !e->SetTs(time, bytes)) {
    delete e;
    return {};
  }
  return Add(time, e);
}

EvntPos CRealBlk::AddTempo(std::uint32_t time, const std::uint8_t bytes[3]) {
  CEvnt* e = New();
  if (!e || !e->SetTempo(time, bytes)) {
    delete e;
    return {};
  }
  return Add(time, e);
}

bool CRealBlk::NewAddTail(_EDT_SMF& cur) {
  CEvnt* e = New();
  if (!e || !e->Set(cur)) {
    delete e;
    return false;
  }
  list_.AddTail(e);
  return true;
}

bool CRealBlk::NewSort(_EDT_SMF& cur) {
  CEvnt* e = New();
  if (!e || !e->Set(cur)) {
    delete e;
    return false;
  }
  Add(e->GetTime(), e);
  return true;
}

EvntPos CRealBlk::GetTimePos(std::uint32_t time) const {
  for (CEvnt* e = list_.GetHead(); e; e = OwnedList<CEvnt>::Next(e))
    if (e->GetTime() >= time) return EvntPos(e);
  return {};
}

std::uint32_t CRealBlk::GetCount(std::uint8_t status) const {
  std::uint32_t n = 0;
  // Comparing high nibbles makes 0x90 count note-ons of all sixteen channels, and 0xFF count 0xF0
  // to 0xFF together.
  for (CEvnt* e = list_.GetHead(); e; e = OwnedList<CEvnt>::Next(e))
    if ((e->GetStatus() >> 4) == (status >> 4)) ++n;
  return n;
}

bool CRealBlk::GetHeadEvnt(_EDT_EVNT& rec) const { return GetEvnt(GetHeadPos(), rec); }
bool CRealBlk::GetTailEvnt(_EDT_EVNT& rec) const { return GetEvnt(GetTailPos(), rec); }

bool CRealBlk::GetNextEvnt(EvntPos& pos, _EDT_EVNT& rec) const {
  CEvnt* e = GetNext(pos);
  if (!e) return false;
  e->Get(rec);
  return true;
}

bool CRealBlk::GetPrevEvnt(EvntPos& pos, _EDT_EVNT& rec) const {
  CEvnt* e = GetPrev(pos);
  if (!e) return false;
  e->Get(rec);
  return true;
}

bool CRealBlk::GetEvnt(EvntPos pos, _EDT_EVNT& rec) {
  if (!pos) return false;
  pos.Element()->Get(rec);
  return true;
}

void CRealBlk::ShiftTimes(std::int64_t delta) {
  for (CEvnt* e = list_.GetHead(); e; e = OwnedList<CEvnt>::Next(e)) {
    // Signed 64-bit arithmetic holds a negative result: time 100 with delta -480 gives -380, which
    // is stored as 0.
    std::int64_t t = static_cast<std::int64_t>(e->GetTime()) + delta;
    e->SetTime(t < 0 ? 0 : static_cast<std::uint32_t>(t));
  }
}

// ---- CBlk -------------------------------------------------------------------------------------

void CBlk::Set(std::uint32_t top, CRealBlk* real, std::uint8_t type) {
  top_ = end_ = top;
  real_ = real;
  type_ = type;
}

void CBlk::Set(std::uint32_t top, std::uint32_t end, CRealBlk* real, std::uint8_t type) {
  top_ = top;
  end_ = end < top ? top : end;
  real_ = real;
  type_ = type;
}

void CBlk::SetTimeTop(std::uint32_t top) {
  // The end is worked out while top_ still holds the old start: a block from 1920 to 3840 moved to
  // 0 ends at 1920.
  end_ = top + (end_ - top_);
  top_ = top;
}

bool CBlk::SetTimeEnd(std::uint32_t t) {
  if (t < top_) return false;
  end_ = t;
  return true;
}

bool CBlk::SetTimeEndCmp(std::uint32_t t) {
  if (t <= end_) return false;
  end_ = t;
  return true;
}

CEvnt* CBlk::NewAddTail() { return real_ ? real_->NewAddTail() : nullptr; }

// `time` goes to the list as it is, so it counts from the block's start, unlike the song ticks
// that InsEvnt takes.
EvntPos CBlk::Add(std::uint32_t time, CEvnt* e) { return real_ ? real_->Add(time, e) : EvntPos(); }

EvntPos CBlk::GetTimePos(std::uint32_t t) const {
  if (!real_ || t < top_ || t > end_) return {};
  return real_->GetTimePos(t - top_);
}

EvntPos CBlk::InsEvnt(const _EDT_EVNT& rec) {
  if (!real_ || rec.Time < top_) return {};
  // The shift is made in a copy, so the caller's record keeps its song tick. In a block starting
  // at 1920, Time 2400 goes in as 480.
  _EDT_EVNT local = rec;
  local.Time -= top_;
  return real_->InsEvnt(local);
}

EvntPos CBlk::Sort(std::uint32_t time, EvntPos pos) { return real_ ? real_->Sort(time, pos) : EvntPos(); }

void CBlk::Del(EvntPos pos) {
  if (real_) real_->Del(pos);
}

CEvnt* CBlk::RemoveAt(EvntPos pos) { return real_ ? real_->RemoveAt(pos) : nullptr; }

bool CBlk::NewAddTail(_EDT_SMF& cur) { return real_ && real_->NewAddTail(cur); }

bool CBlk::NewSort(_EDT_SMF& cur) { return real_ && real_->NewSort(cur); }

}  // namespace frettle
