/*
 * Holds a song in memory and keeps what is derived from it in step. Tracks hold blocks, blocks
 * point to event lists owned by real_, and table_ gives tracks their indexes, with index 0 as the
 * master that carries time signatures and tempo. The measure and tempo maps are built from the
 * master's events and have to be rebuilt after those change. Track edits run in the order change,
 * hint, modified mark; a hint records what changed in hint_, tells the sequencer where needed and
 * then calls the owner. Solo and mute reach the sequencer through SwitchTrk.
 */
#include "engine/editor.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "engine/seq_link.h"
#include "platform/message.h"

namespace frettle {

namespace {

// A measure map longer than this comes only from a broken or hostile file (a time signature
// millions of bars in); it is refused like an allocation failure instead of filling memory.
constexpr std::uint32_t kMeasInfoMax = 1000000;

// Data of a time signature event: numerator 4, denominator 2 to the power 2, 24 MIDI clocks per
// click and 8 thirty-second notes per quarter.
constexpr std::uint8_t kTs44[4] = {4, 2, 24, 8};
// 0x07A120 is 500000 microseconds per quarter note, which makes 120 beats a minute.
constexpr std::uint8_t kTempo120[3] = {0x07, 0xA1, 0x20};

// Data bytes of a meta event into a fixed array; missing bytes take `fill`'s values.
template <std::size_t N>
void MetaBytes(const CEvnt& e, std::uint8_t (&out)[N], const std::uint8_t (&fill)[N]) {
  const std::uint8_t* d = e.GetData();
  for (std::size_t i = 0; i < N; ++i) out[i] = i < e.GetSzData() ? d[i] : fill[i];
}

// Truncates toward zero; values at or above 2^32 - 1 give 2^32 - 1.
std::uint32_t SaturateU32(double v) {
  // The negated comparison sends NaN into this branch too. The limits are tested before the cast
  // because converting an out-of-range double to an integer is undefined in C++.
  if (!(v < 4294967295.0)) return 0xFFFFFFFFu;
  return v > 0 ? static_cast<std::uint32_t>(v) : 0;
}

}  // namespace

CEditor::CEditor(SongOwner* owner) : owner_(owner) {
  if (!InitEditor()) ShowMessage(905, MsgIcon::Stop);
}

CEditor::~CEditor() { ClearSong(); }

// ---- Initialisation and loading ---------------------------------------------------------------

void CEditor::ClearSong() {
  RemoveMeasInfo();
  RemoveTimeInfo();
  RemoveTrk();  // blocks refer to the real blocks: tracks go first
  RemoveRealBlk();
  // The old hint may hold positions of tracks, blocks and events that have just been deleted.
  hint_ = EditorHint{};
}

// Empties the event lists in batches of 64 before their owners are deleted, so that the destructor
// of each CRealBlk finds nothing left to do. The last batch is the remainder and may be empty.
void CEditor::RemoveRealBlk() {
  constexpr std::size_t kGroup = 64;
  CRealBlk* group[kGroup];
  std::size_t n = 0;
  for (CRealBlk* rb = real_.GetHead(); rb; rb = OwnedList<CRealBlk>::Next(rb)) {
    group[n++] = rb;
    if (n == kGroup) {
      CRealBlk::Remove(group, n);
      n = 0;
    }
  }
  CRealBlk::Remove(group, n);
  real_.RemoveAll();
}

void CEditor::RemoveTrk() {
  trks_.RemoveAll();
  table_.fill(nullptr);
}

// Builds an empty song in 4/4 at 120 beats a minute. The steps depend on one another: the master
// list exists only after InitTrk, and the maps read the two events added to it.
int CEditor::InitEditor() {
  modify_lock_ = 0;
  blk_name_counter_ = 0;
  ClearSong();
  if (!InitTrk()) return 0;
  CRealBlk* mstr = GetMstrRealBlk();
  if (!mstr || !mstr->AddTs(0, kTs44) || !mstr->AddTempo(0, kTempo120)) return 0;
  if (!InitMeasInfo() || !InitTimeInfo()) return 0;
  InitStylePart();
  return 1;
}

// Fills trks_ and table_ with the same kTrkMax tracks in the same order, then gives track 0 a
// block at tick 0. GetMstrRealBlk depends on that block, and through it so do AddTs, AddTempo and
// both maps.
int CEditor::InitTrk() {
  RemoveTrk();
  for (int i = 0; i < kTrkMax; ++i) {
    CTrk* t = new (std::nothrow) CTrk(this);
    if (!t) {
      ShowMessage(914, MsgIcon::Stop);
      return 0;
    }
    trks_.AddTail(t);
    table_[i] = t;
    if (i >= 1) {
      t->SetCh(static_cast<std::uint8_t>((i - 1) % 16));
      // Channel 9 counted from 0 is the General MIDI drum channel, where a note number selects an
      // instrument, so transposing it would change the drums.
      if (t->GetCh() == 9) t->SetTransEnable(0);
      if (i <= 16) t->SetType(CTrk::kTypeMidi);
    }
  }
  CTrk* mstr = table_[0];
  mstr->SetType(CTrk::kTypeMidi);
  CRealBlk* real = NewAddTailRealBlk();
  if (!real || !mstr->NewAdd(0, real, CBlk::kTypeReal)) {
    ShowMessage(914, MsgIcon::Stop);
    return 0;
  }
  return 1;
}

int CEditor::Load(const _EDT_FILE& file) {
  SongFileReader* reader = GetSongFileReader();
  return reader ? Load(file, *reader) : 0;
}

// Replaces the song with the one in the file. The maps have to exist before BlkSize, which looks
// up bar lines, and system exclusive packets are joined last. No default time signature or tempo
// event is added here; with none on the master track the maps keep the single entry they start
// with.
int CEditor::Load(const _EDT_FILE& file, SongFileReader& reader) {
  blk_name_counter_ = 0;
  ClearSong();
  if (!InitTrk()) return 0;
  // The counter is not reset here, so the difference across the read shows whether this file made
  // continuation events.
  const std::uint64_t f7Before = GetF7EvntCount();
  if (!reader.Read(*this, file)) return 0;
  if (!InitMeasInfo() || !InitTimeInfo()) return 0;
  if (!BlkSize(file.kind)) return 0;
  // Most songs hold no continuation packet: the walk over every event is then saved.
  if (GetF7EvntCount() == f7Before) return 1;
  return PackSysex();
}

// ---- Tracks -----------------------------------------------------------------------------------

TrkPos CEditor::GetTrkPos(int index) const {
  return index >= 0 && index < kTrkMax ? TrkPos(table_[index]) : TrkPos();
}

CTrk* CEditor::GetTrk(int index) const { return index >= 0 && index < kTrkMax ? table_[index] : nullptr; }

int CEditor::GetIndexTrk(TrkPos pos) const {
  if (!pos) return -1;
  for (int i = 0; i < kTrkMax; ++i)
    if (table_[i] == pos.Element()) return i;
  return -1;
}

// The new track joins trks_ only; it has no index until UpdateTrkArray or SetTrkArray enters it in
// table_.
TrkPos CEditor::NewAddTailTrk() {
  CTrk* t = new (std::nothrow) CTrk(this);
  return t ? trks_.AddTail(t) : TrkPos();
}

TrkPos CEditor::InsertAfterTrk(TrkPos pos) {
  CTrk* t = new (std::nothrow) CTrk(this);
  return t ? trks_.InsertAfter(pos, t) : TrkPos();
}

int CEditor::SetTrkArray(int index, TrkPos pos) {
  if (index < 0 || index >= kTrkMax) return 0;
  table_[index] = pos.Element();
  return 1;
}

void CEditor::UpdateTrkArray() {
  table_.fill(nullptr);
  int i = 0;
  for (TrkPos p = trks_.GetHeadPos(); p && i < kTrkMax; ++i) table_[i] = trks_.GetNext(p);
}

int CEditor::GetTrkInfo(int index, _EDT_TRKINFO& info) const { return GetTrkInfo(GetTrkPos(index), info); }

int CEditor::GetTrkInfo(TrkPos pos, _EDT_TRKINFO& info) const {
  if (!pos) return 0;
  pos.Element()->GetInfo(info);
  return 1;
}

// Shows the pattern of the track setters: a missing track or a refused value returns 0 before the
// hint and the modified mark, so listeners hear only of changes that were accepted.
int CEditor::SetTrkType(TrkPos pos, std::uint8_t type) {
  if (!pos || !pos.Element()->SetType(type)) return 0;
  HintTrkInfo(pos);
  SetModify();
  return 1;
}

int CEditor::SetTrkPort(TrkPos pos, std::uint8_t port) {
  if (!pos || !pos.Element()->SetPort(port)) return 0;
  HintTrkPort(pos);
  SetModify();
  return 1;
}

int CEditor::SetTrkCh(TrkPos pos, std::uint8_t ch) {
  if (!pos || !pos.Element()->SetCh(ch)) return 0;
  HintTrkCh(pos);
  SetModify();
  return 1;
}

int CEditor::SetTrkTranspose(TrkPos pos, int semitones) {
  if (!pos || !pos.Element()->SetTranspose(semitones)) return 0;
  HintTrkInfo(pos);
  SetModify();
  return 1;
}

int CEditor::SetTrkTransEnable(TrkPos pos, int on) {
  if (!pos) return 0;
  pos.Element()->SetTransEnable(on);
  HintTrkInfo(pos);
  SetModify();
  return 1;
}

int CEditor::SetTrkRec(TrkPos pos, int on) {
  if (!pos) return 0;
  pos.Element()->SetRec(on);
  HintTrkInfo(pos);
  SetModify();
  return 1;
}

int CEditor::SetTrkName(TrkPos pos, const std::string& name) {
  if (!pos) return 0;
  pos.Element()->SetName(name);
  HintTrkInfo(pos);
  SetModify();
  return 1;
}

int CEditor::SetTrkArrange(TrkPos pos, TrkPos after) {
  // Moving a track behind itself is refused because the anchor would no longer be in the list once
  // the track is removed.
  if (!pos || pos == after) return 0;
  CTrk* t = trks_.RemoveAt(pos);
  if (after) trks_.InsertAfter(after, t); else trks_.AddHead(t);
  // Indexes shift with the order: moving the first of A, B, C after C gives B, C, A. The table is
  // updated before the hint, so the sequencer and the owner see the new indexes.
  UpdateTrkArray();
  HintTrkArrange(pos, after);
  SetModify();
  return 1;
}

// ---- Blocks -----------------------------------------------------------------------------------

BlkPos CEditor::NewBlk(int index, std::uint32_t top) {
  CTrk* t = GetTrk(index);
  if (!t) return {};
  CRealBlk* real = NewAddTailRealBlk();
  if (!real) return {};
  BlkPos pos = t->NewAdd(top, real, CBlk::kTypeReal);
  // The list is already in real_, so it is deleted again when no block could be made; otherwise it
  // would stay in the song with nothing showing it.
  if (!pos) DelRealBlk(FindRealBlk(real));
  return pos;
}

BlkPos CEditor::GetHeadBlkPos(TrkPos trk) const { return trk ? trk.Element()->GetHeadPos() : BlkPos(); }
BlkPos CEditor::GetTailBlkPos(TrkPos trk) const { return trk ? trk.Element()->GetTailPos() : BlkPos(); }

BlkPos CEditor::GetBlkPos(TrkPos trk, std::uint32_t index) const {
  return trk ? trk.Element()->GetPos(index) : BlkPos();
}

int CEditor::GetBlkTime(TrkPos, BlkPos blk, std::uint32_t& top, std::uint32_t& end) const {
  if (!blk) return 0;
  blk.Element()->GetTime(top, end);
  return 1;
}

std::uint32_t CEditor::GetBlkTimeTop(TrkPos, BlkPos blk) const { return blk ? blk.Element()->GetTimeTop() : 0; }
std::uint32_t CEditor::GetBlkTimeEnd(TrkPos, BlkPos blk) const { return blk ? blk.Element()->GetTimeEnd() : 0; }
std::uint8_t CEditor::GetBlkType(TrkPos, BlkPos blk) const { return blk ? blk.Element()->GetType() : 0; }

std::string CEditor::GetBlkName(TrkPos, BlkPos blk) const {
  if (!blk || blk.Element()->GetName().empty()) return "Untitled";
  return blk.Element()->GetName();
}

// Gives Block0, Block1 and so on; InitEditor and Load start the count again at 0.
std::string CEditor::NewBlkName() { return "Block" + std::to_string(blk_name_counter_++); }

CBlk* CEditor::GetMstrBlk() const { return table_[0] ? table_[0]->GetHead() : nullptr; }

CRealBlk* CEditor::GetMstrRealBlk() const {
  CBlk* b = GetMstrBlk();
  return b ? b->GetRealBlk() : nullptr;
}

CRealBlk* CEditor::NewAddTailRealBlk() {
  CRealBlk* real = new (std::nothrow) CRealBlk;
  if (real) real_.AddTail(real);
  return real;
}

// ---- Events -----------------------------------------------------------------------------------

EvntPos CEditor::GetHeadEvntPos(TrkPos, BlkPos blk) const { return blk ? blk.Element()->GetHeadPos() : EvntPos(); }
EvntPos CEditor::GetTailEvntPos(TrkPos, BlkPos blk) const { return blk ? blk.Element()->GetTailPos() : EvntPos(); }

CEvnt* CEditor::GetNextEvnt(TrkPos, BlkPos blk, EvntPos& pos) const {
  return blk ? blk.Element()->GetNext(pos) : nullptr;
}

CEvnt* CEditor::GetPrevEvnt(TrkPos, BlkPos blk, EvntPos& pos) const {
  return blk ? blk.Element()->GetPrev(pos) : nullptr;
}

int CEditor::GetNextEvnt(TrkPos trk, BlkPos blk, EvntPos& pos, _EDT_EVNT& e) const {
  CEvnt* ev = GetNextEvnt(trk, blk, pos);
  if (!ev) return 0;
  ev->Get(e);
  return 1;
}

int CEditor::GetPrevEvnt(TrkPos trk, BlkPos blk, EvntPos& pos, _EDT_EVNT& e) const {
  CEvnt* ev = GetPrevEvnt(trk, blk, pos);
  if (!ev) return 0;
  ev->Get(e);
  return 1;
}

int CEditor::GetEvnt(EvntPos pos, _EDT_EVNT& e) { return CRealBlk::GetEvnt(pos, e) ? 1 : 0; }

EvntPos CEditor::GetEvntTimePos(TrkPos, BlkPos blk, std::uint32_t time) const {
  return blk ? blk.Element()->GetTimePos(time) : EvntPos();
}

CEvnt* CEditor::GetHeadEvnt(TrkPos, BlkPos blk) const {
  return blk && blk.Element()->GetRealBlk() ? blk.Element()->GetRealBlk()->GetHeadEvnt() : nullptr;
}

CEvnt* CEditor::GetTailEvnt(TrkPos, BlkPos blk) const {
  return blk && blk.Element()->GetRealBlk() ? blk.Element()->GetRealBlk()->GetTailEvnt() : nullptr;
}

CEvnt* CEditor::NewAddTail(int trk, std::uint32_t blk) {
  CBlk* b = GetBlk(trk, blk);
  return b ? b->NewAddTail() : nullptr;
}

namespace {

// One event read at the cursor for a block starting at `top` (cur.Tick >= top); the cursor
// advances only when the event was made.
CEvnt* ReadForBlock(_EDT_SMF& cur, std::uint32_t top) {
  CEvnt* e = CRealBlk::New();
  if (!e) return nullptr;
  // Works on a copy with a block-relative tick, so the caller's cursor keeps its song tick and, on
  // failure, its offset.
  _EDT_SMF local = cur;
  local.Tick = cur.Tick - top;
  if (!e->Set(local)) {
    delete e;
    return nullptr;
  }
  if ((e->GetStatus() >> 4) == 0x9) e->SetGateTime(cur.Tick);
  cur.Offset = local.Offset;
  return e;
}

}  // namespace

int CEditor::NewAddTailEvnt(int trk, std::uint32_t blk, _EDT_SMF& cur) {
  CBlk* b = GetBlk(trk, blk);
  // The tick test keeps the unsigned subtraction in ReadForBlock from wrapping below zero.
  if (!b || !b->GetRealBlk() || cur.Tick < b->GetTimeTop()) return 0;
  CEvnt* e = ReadForBlock(cur, b->GetTimeTop());
  if (!e) return 0;
  b->GetRealBlk()->AddTail(e);
  // Appending relies on events coming in time order, and the end follows each one. A block at 1920
  // reading tick 2400 stores the event at 480 and ends at 2400.
  b->SetTimeEnd(cur.Tick);
  return 1;
}

int CEditor::NewSortEvnt(int trk, std::uint32_t blk, _EDT_SMF& cur) {
  CBlk* b = GetBlk(trk, blk);
  if (!b || !b->GetRealBlk() || cur.Tick < b->GetTimeTop()) return 0;
  CEvnt* e = ReadForBlock(cur, b->GetTimeTop());
  if (!e) return 0;
  b->GetRealBlk()->Add(e->GetTime(), e);
  // Events may arrive out of order here, so the end only grows and an early event cannot shorten
  // the block.
  b->SetTimeEndCmp(cur.Tick);
  return 1;
}

// Puts the event on the master list but leaves the measure map as it is; HintTsChng rebuilds that.
// AddTempo and HintTimeChng share the work in the same way for the tempo map.
int CEditor::AddTs(std::uint32_t time, const std::uint8_t bytes[4]) {
  CRealBlk* m = GetMstrRealBlk();
  return m && m->AddTs(time, bytes) ? 1 : 0;
}

int CEditor::AddTempo(std::uint32_t time, const std::uint8_t bytes[3]) {
  CRealBlk* m = GetMstrRealBlk();
  return m && m->AddTempo(time, bytes) ? 1 : 0;
}

// ---- Block operations -------------------------------------------------------------------------

int CEditor::SrchSrcBlk(const CRealBlk* real, TrkPos& trk, BlkPos& blk) const {
  // Ghosts of the list are passed over, so the result is its home block. GetNext moves the loop
  // position on, which is why the current one is saved first. On 0 the two outputs keep their old
  // values.
  for (TrkPos tp = trks_.GetHeadPos(); tp;) {
    TrkPos here = tp;
    CTrk* t = trks_.GetNext(tp);
    for (BlkPos bp = t->GetHeadPos(); bp;) {
      BlkPos at = bp;
      CBlk* b = t->GetNext(bp);
      if (b->GetType() == CBlk::kTypeReal && b->GetRealBlk() == real) {
        trk = here;
        blk = at;
        return 1;
      }
    }
  }
  return 0;
}

BlkPos CEditor::BlkGhost(TrkPos srcTrk, BlkPos srcBlk, TrkPos dstTrk, std::uint32_t time) {
  CTrk* src = srcTrk.Element();
  CTrk* dst = dstTrk.Element();
  CBlk* b = srcBlk.Element();
  if (!src || !dst || !b || !b->GetRealBlk()) return {};
  // The master list is not shared: neither track may be track 0, and the home lookup below also
  // refuses a list whose home block is there.
  if (GetIndexTrk(srcTrk) == 0 || GetIndexTrk(dstTrk) == 0) return {};
  if (b->GetType() != CBlk::kTypeReal && b->GetType() != CBlk::kTypeGhost) return {};
  TrkPos homeTrk;
  BlkPos homeBlk;
  if (SrchSrcBlk(b->GetRealBlk(), homeTrk, homeBlk) && GetIndexTrk(homeTrk) == 0) return {};
  if (src->GetType() != dst->GetType() && !dst->SetType(src->GetType())) return {};

  // The refusals all come before this point, so each StopSeq is followed by PlaySeq. An early
  // return added below would leave playback stopped.
  StopSeq();
  const std::uint32_t length = b->GetTimeEnd() - b->GetTimeTop();
  // The ghost shares the source's list and copies no events. It keeps the source's length, so 960
  // ticks placed at 3840 end at 4800. A ghost of "Block0" is named "*Block0", and a ghost of that
  // one "**Block0".
  BlkPos pos = dst->NewAdd(time, time + length, b->GetRealBlk(), CBlk::kTypeGhost, "*" + b->GetName());
  if (pos) {
    HintBlkNew(dstTrk, pos);
    SetModify();
  }
  PlaySeq();
  return pos;
}

// Every other block that shows the same list (home or ghost) takes the new length, so that the
// ghost invariant holds whichever of them the event was changed through.
int CEditor::ChkBlkReSize(TrkPos trk, BlkPos blk, EvntPos evnt) {
  CBlk* b = blk.Element();
  CEvnt* e = evnt.Element();
  if (!b || !e) return 0;
  // Summed in 64 bits because three 32-bit values can exceed the range. For a block at 1920 with
  // an event at 480 and gate time 960 the reach is 3360. If the block ended at 2880, its length
  // becomes 1440, and a ghost starting at 7680 then ends at 9120.
  const std::uint64_t reach = std::uint64_t{b->GetTimeTop()} + e->GetTime() + e->GetGateTime();
  if (reach <= b->GetTimeEnd()) return 1;
  const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(reach, UINT32_MAX));
  b->SetTimeEnd(end);
  HintBlkChng(trk, blk);
  const std::uint32_t length = end - b->GetTimeTop();
  for (TrkPos tp = trks_.GetHeadPos(); tp;) {
    TrkPos here = tp;
    CTrk* t = trks_.GetNext(tp);
    for (BlkPos bp = t->GetHeadPos(); bp;) {
      BlkPos at = bp;
      CBlk* other = t->GetNext(bp);
      if (other == b || other->GetRealBlk() != b->GetRealBlk()) continue;
      if (other->GetType() != CBlk::kTypeGhost && other->GetType() != CBlk::kTypeReal) continue;
      other->SetTimeEnd(other->GetTimeTop() + length);
      HintBlkChng(here, at);
    }
  }
  return 1;
}

// ---- Maps -------------------------------------------------------------------------------------

int CEditor::InitMeasInfo() {
  RemoveMeasInfo();
  CMeasInfo* first = new (std::nothrow) CMeasInfo;
  if (!first) return 0;
  meas_.AddTail(first);
  CRealBlk* mstr = GetMstrRealBlk();
  if (!mstr) return 1;
  static constexpr std::uint8_t kMissing[4] = {0, 0, 24, 8};
  for (EvntPos p = mstr->GetHeadPos(); p;) {
    const CEvnt* e = mstr->GetNext(p);
    if (e->GetStatus() != 0xFF || e->GetMetaType() != 0x58) continue;
    std::uint8_t data[4];
    MetaBytes(*e, data, kMissing);
    const std::uint32_t t = e->GetTime();
    CMeasInfo* c = meas_.GetTail();
    // A signature at the start of the newest measure replaces that measure's values, so of several
    // events at one tick the last one counts.
    if (t == c->time) {
      if (!c->SetTs(t, data)) return 0;
      continue;
    }
    if (t < c->time) continue;
    const std::uint32_t d = t - c->time;
    // Only a signature on a bar line counts: with measures of 1920 ticks, one at 2000 leaves a
    // remainder of 80 and is skipped.
    if (d % c->measClock != 0) continue;
    // Measures between two signatures are written out one by one. From 0 to 5760 in steps of 1920
    // that is 3 - 1 = 2 copies, at 1920 and 3840, and the new signature's measure follows at 5760.
    const std::uint32_t copies = d / c->measClock - 1;
    if (copies >= kMeasInfoMax - meas_.GetCount()) {
      ShowMessage(914, MsgIcon::Stop);
      return 0;
    }
    for (std::uint32_t i = 1; i <= copies; ++i) {
      CMeasInfo* m = new (std::nothrow) CMeasInfo(*c);
      if (!m) return 0;
      m->time = c->time + i * c->measClock;
      meas_.AddTail(m);
    }
    CMeasInfo* next = new (std::nothrow) CMeasInfo(*c);
    if (!next) return 0;
    meas_.AddTail(next);
    if (!next->SetTs(t, data)) return 0;
  }
  // A file can make a million measures; bar alignment and the views look them up often.
  try {
    // The index holds pointers into meas_, so it is valid only for this build of the list. It
    // merely speeds up lookups, so running out of memory for it is not a failure.
    meas_index_.reserve(meas_.GetCount());
    for (const CMeasInfo* m = meas_.GetHead(); m; m = OwnedList<CMeasInfo>::Next(m)) meas_index_.push_back(m);
  } catch (const std::bad_alloc&) {
    meas_index_.clear();  // lookups walk the list instead
  }
  return 1;
}

const CMeasInfo* CEditor::MeasAt(std::uint32_t i) const {
  return meas_index_.size() == meas_.GetCount() ? meas_index_[i] : meas_.FindIndex(i).Element();
}

int CEditor::InitTimeInfo() {
  RemoveTimeInfo();
  CTimeInfo* first = new (std::nothrow) CTimeInfo;
  if (!first) return 0;
  time_.AddTail(first);
  CRealBlk* mstr = GetMstrRealBlk();
  if (!mstr) return 1;
  static constexpr std::uint8_t kMissing[3] = {0, 0, 0};
  // Carries the fraction of a millisecond, in units of 1/480000, from one tempo change to the
  // next, so that rounding does not add up over many changes.
  std::uint64_t rest = 0;
  for (EvntPos p = mstr->GetHeadPos(); p;) {
    const CEvnt* e = mstr->GetNext(p);
    if (e->GetStatus() != 0xFF || e->GetMetaType() != 0x51) continue;
    std::uint8_t data[3];
    MetaBytes(*e, data, kMissing);
    const std::uint32_t v = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
    CTimeInfo* c = time_.GetTail();
    // A tempo of zero cannot be turned back from milliseconds into ticks, so it fails the whole
    // map. An event without data bytes does the same, as the fill turns it into zero.
    if (v == 0 || c->tempo == 0) return 0;
    const std::uint32_t t = e->GetTime();
    if (t == c->time) {
      c->tempo = v;
      continue;
    }
    if (t < c->time) continue;
    CTimeInfo* next = new (std::nothrow) CTimeInfo;
    if (!next) return 0;
    // Tempo is in microseconds per quarter note of 480 ticks, hence the divisor 480 * 1000. At
    // 500000, 480 ticks give 500 ms; a single tick gives 1 ms and leaves a rest of 20000.
    const std::uint64_t product = std::uint64_t{t - c->time} * c->tempo + rest;
    next->time = t;
    next->msec = static_cast<std::uint32_t>(std::min<std::uint64_t>(c->msec + product / 480000, UINT32_MAX));
    rest = product % 480000;
    next->tempo = v;
    time_.AddTail(next);
  }
  return 1;
}

int CEditor::GetNextMeasInfo(MeasInfoPos& pos, _EDT_MEASINFO& m) const {
  const CMeasInfo* info = meas_.GetNext(pos);
  if (!info) return 0;
  info->Get(m);
  return 1;
}

// k counts from 1; 0 and numbers past the end give the last measure.
int CEditor::GetMeasInfo(std::uint32_t k, _EDT_MEASINFO& m) const {
  const std::uint32_t n = meas_.GetCount();
  if (n == 0) return 0;
  const CMeasInfo* info = k >= 1 && k <= n ? MeasAt(k - 1) : meas_.GetTail();
  info->Get(m);
  return 1;
}

// Gives measure and beat counted from 1 and clock from 0. With 4/4 measures of 1920 ticks, tick
// 2500 lies 580 into the second measure, which is 2:2:100.
void CEditor::TimeToMeas(std::uint32_t t, _EDT_MEAS& m) const {
  auto inside = [&](const CMeasInfo* info, std::uint32_t number) {
    if (info->time > t || t - info->time >= info->measClock) return false;
    m.meas = number;
    m.beat = (t - info->time) / info->beatClock + 1;
    m.clock = (t - info->time) % info->beatClock;
    return true;
  };
  std::uint32_t n = 0;
  if (meas_index_.size() == meas_.GetCount()) {
    // Measures follow one another in time: only the last one starting at or before t can hold it.
    auto it = std::upper_bound(meas_index_.begin(), meas_index_.end(), t,
                               [](std::uint32_t tick, const CMeasInfo* info) { return tick < info->time; });
    // upper_bound gives the first measure starting after t, so the one before it is the candidate,
    // and the distance of `it` from the beginning is that measure's number counted from 1.
    if (it != meas_index_.begin() && inside(*(it - 1), static_cast<std::uint32_t>(it - meas_index_.begin()))) return;
    n = meas_.GetCount();
  } else {
    for (const CMeasInfo* info = meas_.GetHead(); info; info = OwnedList<CMeasInfo>::Next(info))
      if (inside(info, ++n)) return;
  }
  const CMeasInfo* last = meas_.GetTail();
  if (!last) {
    m.meas = t / 1920 + 1;
    m.beat = t % 1920 / 480 + 1;
    m.clock = t % 480;
    return;
  }
  // Past the last measure its signature is taken to go on. If measure 3 starts at 3840 in 4/4,
  // tick 8000 is 4160 further: two measures and 320 ticks, so 5:1:320.
  const std::uint32_t d = t >= last->time ? t - last->time : 0;
  m.meas = n + d / last->measClock;
  m.beat = d % last->measClock / last->beatClock + 1;
  m.clock = d % last->beatClock;
}

// Takes measure and beat counted from 0, unlike the result of TimeToMeas, so 2:2:100 has to come
// in as 1, 1, 100 and gives 1920 + 480 + 100 = 2500.
std::uint32_t CEditor::MeasToTime(const _EDT_MEAS& m) const {
  const std::uint32_t n = meas_.GetCount();
  if (n == 0) return m.meas * 1920 + m.beat * 480 + m.clock;
  if (m.meas >= n) {
    const CMeasInfo* last = meas_.GetTail();
    return last->time + (m.meas - n + 1) * last->measClock + m.beat * last->beatClock + m.clock;
  }
  const CMeasInfo* info = MeasAt(m.meas);
  return info->time + m.beat * info->beatClock + m.clock;
}

// A very long song at a very slow tempo (or the reverse) leaves the 32-bit range: the result
// stops at its top instead.
std::uint32_t CEditor::TimeToMsecond(std::uint32_t t) const {
  // The search runs from the end, so the first entry found at or before t is the tempo in force
  // there.
  for (const CTimeInfo* i = time_.GetTail(); i; i = OwnedList<CTimeInfo>::Prev(i)) {
    if (i->time <= t)
      return SaturateU32(i->msec + static_cast<double>(t - i->time) * i->tempo / 480000.0);
  }
  return 0;
}

std::uint32_t CEditor::MsecondToTime(std::uint32_t ms) const {
  for (const CTimeInfo* i = time_.GetTail(); i; i = OwnedList<CTimeInfo>::Prev(i)) {
    if (i->msec <= ms) {
      if (i->tempo == 0) return i->time;
      // Both directions cut off fractions, so a round trip can lose a tick: at tempo 500000, tick
      // 1 gives 1 ms, and 1 ms gives 0.96, which is tick 0.
      return SaturateU32(i->time + static_cast<double>(ms - i->msec) * 480000.0 / i->tempo);
    }
  }
  return 0;
}

int CEditor::GetHeadTimeInfo(_EDT_TIMEINFO& t) const {
  const CTimeInfo* head = time_.GetHead();
  if (!head) return 0;
  head->Get(t);
  return 1;
}

int CEditor::GetNextTimeInfo(TimeInfoPos& pos, _EDT_TIMEINFO& t) const {
  const CTimeInfo* info = time_.GetNext(pos);
  if (!info) return 0;
  info->Get(t);
  return 1;
}

// Format-1 tracks come out of the reader starting at tick 0; their first block is snapped to
// the bar lines around its events, keeping every event's song time.
int CEditor::BlkSize(std::uint8_t fileKind) {
  if (fileKind != _EDT_FILE::kSmf1) return 1;
  for (int i = 1; i < kTrkMax; ++i) {
    CTrk* t = table_[i];
    CBlk* b = t ? t->GetHead() : nullptr;
    if (!b || b->GetType() != CBlk::kTypeReal || !b->GetRealBlk() || b->GetRealBlk()->IsEmpty()) continue;
    CRealBlk* real = b->GetRealBlk();
    const std::uint32_t oldTop = b->GetTimeTop();
    _EDT_MEAS m;
    TimeToMeas(oldTop + real->GetHeadEvnt()->GetTime(), m);
    // The block starts at the bar line at or before its first event. MeasToTime counts from 0,
    // hence the - 1; the same number without it, used for the end, gives the following bar line.
    const std::uint32_t newTop = MeasToTime(m.meas ? m.meas - 1 : 0, 0, 0);
    TimeToMeas(b->GetTimeEnd(), m);
    const std::uint32_t newEnd = MeasToTime(m.meas, 0, 0);
    // With an old start of 0 and a new one of 1920, events move by -1920: one at 2000 is stored as
    // 80 and keeps its song tick 2000.
    if (newTop != oldTop) real->ShiftTimes(static_cast<std::int64_t>(oldTop) - newTop);
    b->Set(newTop, std::max(newEnd, newTop), real, b->GetType());
  }
  return 1;
}

int CEditor::PackSysex() {
  for (int i = 1; i < kTrkMax; ++i) {
    CTrk* t = table_[i];
    if (!t || t->GetType() != CTrk::kTypeMidi) continue;
    for (BlkPos bp = t->GetHeadPos(); bp;) {
      CBlk* b = t->GetNext(bp);
      CRealBlk* real = b->GetRealBlk();
      // Ghosts are skipped because their list is handled through its home block.
      if (b->GetType() != CBlk::kTypeReal || !real) continue;
      CEvnt* f0 = nullptr;
      for (EvntPos p = real->GetHeadPos(); p;) {
        EvntPos at = p;
        CEvnt* e = real->GetNext(p);
        if (e->GetStatus() == 0xF0) {
          f0 = e;
        } else if (e->GetStatus() == 0xF7) {
          if (f0 && f0->GetSzData() && e->GetSzData() && !f0->PackSysex(e->GetData(), e->GetSzData()))
            return 0;
          // The continuation is deleted even when no packet came before it. p has already moved
          // on, so deleting the event at `at` does not disturb the loop.
          real->Del(at);
        }
      }
    }
  }
  return 1;
}

// ---- Song length ------------------------------------------------------------------------------

std::uint32_t CEditor::GetTimeEndMstr() const {
  // The master is measured by its last event and not by the block's end, unlike the tracks in
  // GetTimeEndTrk.
  const CBlk* b = GetMstrBlk();
  const CEvnt* last = b && b->GetRealBlk() ? b->GetRealBlk()->GetTailEvnt() : nullptr;
  return last ? b->GetTimeTop() + last->GetTime() : 0;
}

std::uint32_t CEditor::GetTimeEndTrk() const {
  std::uint32_t end = 0;
  for (int i = 1; i < kTrkMax; ++i) {
    if (!table_[i]) continue;
    for (BlkPos p = table_[i]->GetHeadPos(); p;) end = std::max(end, table_[i]->GetNext(p)->GetTimeEnd());
  }
  return end;
}

std::uint32_t CEditor::GetTimeEnd() const {
  return std::max({GetTimeEndMstr(), GetTimeEndTrk(), GetTimeEndStyle()});
}

// ---- Chord lookup -----------------------------------------------------------------------------

bool CEditor::GetChord(std::uint32_t time, EvntPos& pos, CBlk*& blk, CEvnt*& evnt) const {
  // On success `pos` is the first event later than `time`, or none, and not the chord's own
  // position, so GetNextChord can go on from it. The scan stops at the first later event, relying
  // on the list's time order. On failure `pos` is empty.
  pos = EvntPos();
  const CTrk* t = trks_.GetHead();
  CBlk* b = t ? t->GetHead() : nullptr;
  if (!b || !b->GetRealBlk()) return false;
  CEvnt* candidate = nullptr;
  EvntPos p = b->GetHeadPos();
  while (p) {
    CEvnt* e = p.Element();
    if (e->GetTime() > time) break;
    if (IsChordEvnt(*e)) candidate = e;
    b->GetNext(p);
  }
  if (!candidate) return false;
  blk = b;
  evnt = candidate;
  pos = p;
  return true;
}

bool CEditor::GetNextChord(EvntPos& pos, CBlk* blk, CEvnt*& evnt) const {
  if (!blk || !blk->GetRealBlk()) return false;
  while (pos) {
    CEvnt* e = blk->GetNext(pos);
    if (IsChordEvnt(*e)) {
      evnt = e;
      return true;
    }
  }
  return false;
}

// ---- Playback interlock -----------------------------------------------------------------------

void CEditor::StopSeq() {
  // Returns only once the player reports that it has stopped, so the caller can then change
  // blocks. resume_ is set only if playback was running; when nothing plays it keeps its value.
  SeqLink& link = GetSeqLink();
  if (!link.PlayStatus()) return;
  link.PlayStop();
  while (link.PlayStatus()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  resume_ = 1;
}

void CEditor::PlaySeq() {
  SeqLink& link = GetSeqLink();
  if (!link.PlayStatus() && resume_) {
    // Playback goes on from its last play time only if StopSeq was what stopped it. The flag is
    // cleared in either case, so pairs of the two calls cannot be nested: the inner PlaySeq
    // already restarts.
    link.Locate(link.GetPlayTime(), true, true);
    link.PlayStart();
  }
  resume_ = 0;
}

// ---- Modified state ---------------------------------------------------------------------------

void CEditor::SetModify() {
  if (owner_) owner_->SetModifiedFlag(true);
  modify_lock_ = 1;
}

// ---- Solo and mute ----------------------------------------------------------------------------

int CEditor::SetTrkSolo(TrkPos pos, int on) {
  // Changes the flag and sends a hint, without a modified mark; the sequencer's switches are left
  // to SetTrkOnOff. SetTrkMute works alike.
  if (!pos) return 0;
  pos.Element()->SetSolo(on);
  HintTrkSolo(pos);
  return 1;
}

int CEditor::SetTrkMute(TrkPos pos, int on) {
  if (!pos) return 0;
  pos.Element()->SetMute(on);
  HintTrkMute(pos);
  return 1;
}

int CEditor::IsSoloExist() const {
  for (int i = 1; i < kTrkMax; ++i)
    if (table_[i] && table_[i]->GetSolo()) return 1;
  return 0;
}

void CEditor::SwitchTrk(int index, bool on) {
  SeqLink& link = GetSeqLink();
  if (link.GetTrackSwitch(index) == on) return;
  link.SetTrackSwitch(index, on);
  // Indexes from kTrkMax up are style parts and have no entry in table_, so the range test has to
  // come first.
  if (index < kTrkMax && table_[index] && table_[index]->GetType() == CTrk::kTypeWave)
    link.WaveTrackVolume(index, !on);
}

// Makes this the only soloed track: style part solos are cleared and the other tracks are switched
// off at once, without going through SetTrkOnOff. Mute flags are left alone. The master and tracks
// without an index are refused.
int CEditor::SetSoloOn(TrkPos pos) {
  const int index = GetIndexTrk(pos);
  if (index < 1) return 0;
  pos.Element()->SetSolo(1);
  SwitchTrk(index, true);
  for (StylePart& part : style_parts_) part.solo = 0;
  for (int i = 1; i < kTrkMax; ++i) {
    if (i == index || !table_[i]) continue;
    SwitchTrk(i, false);
    table_[i]->SetSolo(0);
  }
  return 1;
}

int CEditor::SetSoloOff(TrkPos pos) {
  if (!pos) return 0;
  pos.Element()->SetSolo(0);
  return 1;
}

void CEditor::SetTrkSoloMute() {
  SetTrkOnOff();
  HintSoloMute();
}

void CEditor::SetTrkOnOff() {
  // One solo anywhere makes solo decide for all, and mute is then ignored: a track 3 that is both
  // soloed and muted is on, and an unmuted track 5 is off. Without a solo, mute decides.
  bool anySolo = IsSoloExist();
  for (const StylePart& part : style_parts_) anySolo = anySolo || part.solo;
  for (int i = 1; i < kTrkMax; ++i) {
    if (!table_[i]) continue;
    SwitchTrk(i, anySolo ? table_[i]->GetSolo() != 0 : !table_[i]->GetMute());
  }
  for (int part = 8; part < kStylePartMax; ++part) {
    const StylePart& p = style_parts_[part];
    SwitchTrk(kTrkMax + part, anySolo ? p.solo != 0 : !p.mute);
  }
}

// Sets the solo or mute flag of the MIDI tracks (and style parts 8-15) on (port, ch) to `value`;
// with `othersToo` the flag of every other one is set to !value. True when anything changed.
bool CEditor::ApplyChFlag(std::uint8_t port, std::uint8_t ch, bool solo, bool value, bool othersToo) {
  bool changed = false;
  auto apply = [&](bool match, int current, auto&& set) {
    if (!match && !othersToo) return;
    // Flags are compared as true or false, so `changed` is set only by a real difference. To solo
    // port 0, channel 3 with `othersToo`, matches get 1 and the others 0.
    const bool want = match ? value : !value;
    if ((current != 0) != want) {
      set(want ? 1 : 0);
      changed = true;
    }
  };
  for (int i = 1; i < kTrkMax; ++i) {
    CTrk* t = table_[i];
    if (!t || t->GetType() != CTrk::kTypeMidi) continue;
    const bool match = t->GetPort() == port && t->GetCh() == ch;
    if (solo)
      apply(match, t->GetSolo(), [t](int v) { t->SetSolo(v); });
    else
      apply(match, t->GetMute(), [t](int v) { t->SetMute(v); });
  }
  for (int i = 8; i < kStylePartMax; ++i) {
    StylePart& p = style_parts_[i];
    const bool match = p.port == port && p.ch == ch;
    int& flag = solo ? p.solo : p.mute;
    apply(match, flag, [&flag](int v) { flag = v; });
  }
  return changed;
}

// Solo is exclusive by channel here, while SetChSoloOff clears only the matching flags. Switches
// and hint follow only when a flag changed; the result is 1 either way.
int CEditor::SetChSoloOn(std::uint8_t port, std::uint8_t ch) {
  if (ApplyChFlag(port, ch, true, true, true)) {
    SetTrkOnOff();
    HintChSolo(port, ch);
  }
  return 1;
}

int CEditor::SetChSoloOff(std::uint8_t port, std::uint8_t ch) {
  if (ApplyChFlag(port, ch, true, false, false)) {
    SetTrkOnOff();
    HintChSolo(port, ch);
  }
  return 1;
}

int CEditor::SetChMuteOn(std::uint8_t port, std::uint8_t ch) {
  if (ApplyChFlag(port, ch, false, true, false)) {
    SetTrkOnOff();
    HintChMute(port, ch);
  }
  return 1;
}

int CEditor::SetChMuteOff(std::uint8_t port, std::uint8_t ch) {
  if (ApplyChFlag(port, ch, false, false, false)) {
    SetTrkOnOff();
    HintChMute(port, ch);
  }
  return 1;
}

void CEditor::InitStylePart() {
  for (int i = 0; i < kStylePartMax; ++i) style_parts_[i] = StylePart{0, static_cast<std::uint8_t>(i), 1, 0, 0};
}

// ---- Change hints -----------------------------------------------------------------------------

void CEditor::Notify(HintKind kind) {
  // The kind is stored before the owner is called, because the owner can read the hint back
  // through GetHint during the call.
  hint_.kind = kind;
  if (owner_) owner_->OnSongHint(kind);
}

void CEditor::HintEvntChng(TrkPos trk, BlkPos blk, EvntPos evnt) {
  // Each hint starts from an empty record, so no position from an earlier one is left in fields
  // this one does not set.
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk, hint_.evnt = evnt;
  Notify(HintKind::kEvntChng);
}

void CEditor::SeqBlockChanged(TrkPos trk, BlkPos blk) const {
  const int index = GetIndexTrk(trk);
  if (index >= 0 && blk) GetSeqLink().BlockChanged(index, blk.Element());
}

void CEditor::HintBlkNew(TrkPos trk, BlkPos blk) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk;
  SeqBlockChanged(trk, blk);
  Notify(HintKind::kBlkNew);
}

void CEditor::HintBlkChng(TrkPos trk, BlkPos blk) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk;
  Notify(HintKind::kBlkChng);
}

void CEditor::HintBlkMove(TrkPos trk, BlkPos blk, TrkPos oldTrk, BlkPos oldBlk) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk, hint_.trk2 = oldTrk, hint_.blk2 = oldBlk;
  SeqBlockChanged(trk, blk);
  // The old place is reported only if it differs, so the same block is not reported twice.
  if (oldTrk != trk || oldBlk != blk) SeqBlockChanged(oldTrk, oldBlk);
  Notify(HintKind::kBlkMove);
}

void CEditor::HintBlkDiv(TrkPos trk, BlkPos blk, BlkPos newBlk) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk, hint_.trk2 = trk, hint_.blk2 = newBlk;
  SeqBlockChanged(trk, blk);
  SeqBlockChanged(trk, newBlk);
  Notify(HintKind::kBlkDiv);
}

void CEditor::HintBlkMerge(TrkPos trk, BlkPos blk, TrkPos mergedTrk, BlkPos mergedBlk) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk, hint_.trk2 = mergedTrk, hint_.blk2 = mergedBlk;
  SeqBlockChanged(trk, blk);
  SeqBlockChanged(mergedTrk, mergedBlk);
  Notify(HintKind::kBlkMerge);
}

void CEditor::HintBlkReal(TrkPos trk, BlkPos blk) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk;
  SeqBlockChanged(trk, blk);
  Notify(HintKind::kBlkReal);
}

void CEditor::HintBlkDel(TrkPos trk, BlkPos blk) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk;
  SeqBlockChanged(trk, blk);
  Notify(HintKind::kBlkDel);
}

void CEditor::HintLocationChng(TrkPos trk, BlkPos blk, EvntPos evnt, std::uint32_t oldTime) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.blk = blk, hint_.evnt = evnt, hint_.time = oldTime;
  Notify(HintKind::kLocationChng);
}

void CEditor::HintTrkInfo(TrkPos trk) {
  hint_ = EditorHint{};
  hint_.trk = trk;
  Notify(HintKind::kTrkInfo);
}

void CEditor::HintTrkPort(TrkPos trk) {
  hint_ = EditorHint{};
  hint_.trk = trk;
  const int index = GetIndexTrk(trk);
  if (index >= 0) GetSeqLink().TrackPortChanged(index, trk.Element()->GetPort());
  Notify(HintKind::kTrkPort);
}

void CEditor::HintTrkCh(TrkPos trk) {
  hint_ = EditorHint{};
  hint_.trk = trk;
  const int index = GetIndexTrk(trk);
  if (index >= 0) GetSeqLink().TrackChannelChanged(index, trk.Element()->GetCh());
  // The owner sees a channel change as track info; only the sequencer is told of the channel
  // itself.
  Notify(HintKind::kTrkInfo);
}

void CEditor::HintTrkSolo(TrkPos trk) {
  hint_ = EditorHint{};
  hint_.trk = trk;
  Notify(HintKind::kTrkSolo);
}

void CEditor::HintTrkMute(TrkPos trk) {
  hint_ = EditorHint{};
  hint_.trk = trk;
  Notify(HintKind::kTrkMute);
}

void CEditor::HintSoloMute() {
  hint_ = EditorHint{};
  Notify(HintKind::kSoloMute);
}

void CEditor::HintChSolo(std::uint8_t port, std::uint8_t ch) {
  hint_ = EditorHint{};
  hint_.port = port, hint_.ch = ch;
  Notify(HintKind::kChSolo);
}

void CEditor::HintChMute(std::uint8_t port, std::uint8_t ch) {
  hint_ = EditorHint{};
  hint_.port = port, hint_.ch = ch;
  Notify(HintKind::kChMute);
}

void CEditor::HintTrkArrange(TrkPos trk, TrkPos after) {
  hint_ = EditorHint{};
  hint_.trk = trk, hint_.trk2 = after;
  GetSeqLink().TracksArranged();
  Notify(HintKind::kTrkArrange);
}

void CEditor::HintTsChng() {
  // The map is rebuilt before the owner is told, so bar lookups made in its handler already use
  // the new signatures. HintMeasChng and HintTimeChng keep the same order.
  InitMeasInfo();
  hint_ = EditorHint{};
  Notify(HintKind::kTsChng);
}

void CEditor::HintMeasChng() {
  InitMeasInfo();
  hint_ = EditorHint{};
  Notify(HintKind::kMeasChng);
}

void CEditor::HintTimeChng() {
  InitTimeInfo();
  hint_ = EditorHint{};
  Notify(HintKind::kTimeChng);
}

HintKind CEditor::GetHint(TrkPos& trk, BlkPos& blk, EvntPos& evnt) const {
  trk = hint_.trk, blk = hint_.blk, evnt = hint_.evnt;
  return hint_.kind;
}

void CEditor::GetHintBlkMove(TrkPos& trk, BlkPos& blk, TrkPos& oldTrk, BlkPos& oldBlk) const {
  // Divide and merge hints fill the same second pair, so after those it holds the new or the
  // merged block.
  trk = hint_.trk, blk = hint_.blk, oldTrk = hint_.trk2, oldBlk = hint_.blk2;
}

// ---- Progress ---------------------------------------------------------------------------------

void CEditor::SetPrgDlg() {
  if (owner_) owner_->ShowProgress();
}

void CEditor::SetPrgDlgText(int stringId) {
  if (owner_) owner_->SetProgressText(stringId);
}

void CEditor::SetPrgDlgRange(std::uint32_t lo, std::uint32_t hi) {
  if (owner_) owner_->SetProgressRange(lo, hi);
}

void CEditor::SetPrgDlgPos(std::uint32_t pos) {
  if (owner_) owner_->SetProgressPos(pos);
}

void CEditor::EndPrgDlg() {
  if (owner_) owner_->EndProgress();
}

void CEditor::SetPrgDlgSpd() { SetPrgDlg(); }

// Fixes the range at 0 to 100, so positions given to SetPrgDlgPosSpd are percentages.
void CEditor::SetPrgDlgRangeSpd() { SetPrgDlgRange(0, 100); }

void CEditor::SetPrgDlgPosSpd(std::uint32_t pos) { SetPrgDlgPos(pos); }

}  // namespace frettle
