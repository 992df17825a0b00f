/*
 * Guards changes to a track's attributes and keeps its blocks in order of start tick. The NewAdd
 * forms create a block, set its span and leave the placing to Add; Move takes a block out and
 * sends it through Add again. When no block can be made, the caller gets an empty position.
 */
#include "engine/trk.h"

#include <new>

#include "engine/editor.h"

namespace frettle {

void CTrk::GetInfo(_EDT_TRKINFO& info) const {
  info.type = type_;
  info.port = port_;
  info.ch = ch_;
  info.transpose = static_cast<std::uint8_t>(transpose_);
  info.solo = solo_;
  info.mute = mute_;
  info.rec = rec_;
  info.transEnable = trans_enable_;
  info.name = name_;
}

bool CTrk::SetType(std::uint8_t type) {
  // Refused as soon as the list holds a block, even if the type would stay the same.
  if (!list_.IsEmpty()) return false;
  type_ = type;
  return true;
}

bool CTrk::SetCh(std::uint8_t ch) {
  if (ch > 15) return false;
  ch_ = ch;
  return true;
}

bool CTrk::SetTranspose(int semitones) {
  if (semitones < -36 || semitones > 36) return false;
  transpose_ = static_cast<std::int8_t>(semitones);
  return true;
}

CBlk* CTrk::New() {
  CBlk* blk = new (std::nothrow) CBlk;
  if (blk && song_) blk->SetName(song_->NewBlkName());
  return blk;
}

BlkPos CTrk::NewAddTail() {
  CBlk* blk = New();
  return blk ? list_.AddTail(blk) : BlkPos();
}

BlkPos CTrk::NewAdd(std::uint32_t top, CRealBlk* real, std::uint8_t type) {
  CBlk* blk = New();
  if (!blk) return {};
  blk->Set(top, real, type);
  return Add(blk, top);
}

BlkPos CTrk::NewAdd(std::uint32_t top, std::uint32_t end, CRealBlk* real, std::uint8_t type) {
  CBlk* blk = New();
  if (!blk) return {};
  blk->Set(top, end, real, type);
  return Add(blk, top);
}

BlkPos CTrk::NewAdd(std::uint32_t top, std::uint32_t end, CRealBlk* real, std::uint8_t type,
                    const std::string& name) {
  CBlk* blk = new (std::nothrow) CBlk;
  if (!blk) return {};
  blk->SetName(name);
  blk->Set(top, end, real, type);
  return Add(blk, top);
}

BlkPos CTrk::Add(CBlk* blk, std::uint32_t top) {
  // Relies on the list already being in order. Equal tops keep their order of arrival: with tops
  // 0, 480 and 960, a new block at 480 goes between 480 and 960.
  for (CBlk* at = list_.GetTail(); at; at = OwnedList<CBlk>::Prev(at))
    if (at->GetTimeTop() <= top) return list_.InsertAfter(BlkPos(at), blk);
  return list_.AddHead(blk);
}

BlkPos CTrk::Move(BlkPos pos, std::uint32_t t) {
  // Unlinked first, so that Add does not compare the block with itself.
  CBlk* blk = list_.RemoveAt(pos);
  if (!blk) return {};
  blk->SetTimeTop(t);
  return Add(blk, t);
}

bool CTrk::IsGhostExist(const CRealBlk* real) const {
  for (CBlk* b = list_.GetHead(); b; b = OwnedList<CBlk>::Next(b))
    if (b->GetType() == CBlk::kTypeGhost && b->GetRealBlk() == real) return true;
  return false;
}

}  // namespace frettle
