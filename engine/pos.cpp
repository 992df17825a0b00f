/*
 * Creates position records and keeps them ordered by linear walks over an owning list; failed
 * allocations come back as nullptr.
 */
#include "engine/pos.h"

#include <new>

namespace frettle {

CEvnt* CPos::NewSetEvnt() {
  // If this fails, the event already owned stays in place.
  CEvnt* e = new (std::nothrow) CEvnt;
  if (e) SetEvnt(e);
  return e;
}

void CPosList::Init() {
  time_chng_ = meas_chng_ = ts_chng_ = 0;
  list_.RemoveAll();
}

CPos* CPosList::New() { return new (std::nothrow) CPos; }

CPos* CPosList::NewAddTail() {
  CPos* p = New();
  if (p) list_.AddTail(p);
  return p;
}

void CPosList::Sort(PosPos& pos, std::uint32_t time, CPos* p) {
  // The walk only goes forward, so a start beyond the right place breaks the order.
  CPos* at = pos ? pos.Element() : list_.GetHead();
  while (at && at->GetTime() <= time) at = OwnedList<CPos>::Next(at);
  pos = at ? list_.InsertBefore(PosPos(at), p) : list_.AddTail(p);
}

void CPosList::SortBefore(PosPos& pos, std::uint32_t time, CPos* p) {
  // With times 0, 480, 960, a new 480 lands before the existing one; Sort puts it after.
  CPos* at = pos ? pos.Element() : list_.GetHead();
  while (at && at->GetTime() < time) at = OwnedList<CPos>::Next(at);
  pos = at ? list_.InsertBefore(PosPos(at), p) : list_.AddTail(p);
}

void CPosList::SortNote(std::uint8_t note, CPos* p) {
  CPos* at = list_.GetHead();
  while (at && at->GetNote() <= note) at = OwnedList<CPos>::Next(at);
  if (at) list_.InsertBefore(PosPos(at), p); else list_.AddTail(p);
}

void CPosList::RemoveFrom(std::uint32_t index) {
  PosPos pos = list_.FindIndex(index);
  while (pos) {
    // Step on before Del frees the record and its links.
    PosPos next = pos;
    list_.GetNext(next);
    list_.Del(pos);
    pos = next;
  }
}

bool CPosList::GetTopPos(PosPos& pos) const {
  pos = list_.GetHeadPos();
  return static_cast<bool>(pos);
}

}  // namespace frettle
