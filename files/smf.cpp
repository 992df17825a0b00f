/*
 * Recognises Standard MIDI Files by their chunk layout and turns their track chunks into blocks of
 * events in the song. CheckFileFormat records the layout, and Load picks a reader by it.
 * LoadTrkEvents then walks a chunk, moving offset_ and tick_ forward and passing events on by
 * status. Slot 0 stands for the master block and slots 1-16 for the channels, whose blocks are
 * made on first use. Note-ons wait in queues until a note-off or the end of the chunk gives their
 * length. Tempo and time signature events from later format-1 chunks are merged into the master
 * block last.
 */
#include "files/smf.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/message.h"

namespace frettle {
namespace {

constexpr std::uint64_t kSongTicksPerQuarter = 480;
constexpr std::uint64_t kMaxTick = 0xFFFFFFFFu;
constexpr int kTrkLimit = 101;  // track indices 1-100 hold MIDI data
// One note queue per channel and key, numbered channel * 128 + key: channel 1 (counted from 0),
// key 60 is queue 188.
constexpr int kKeys = 16 * 128;

// Reads four bytes without a check; callers first make sure that they lie within the image.
bool IsId(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }
std::uint32_t U32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::uint32_t ClampU32(std::uint64_t v) { return v > kMaxTick ? static_cast<std::uint32_t>(kMaxTick) : static_cast<std::uint32_t>(v); }

}  // namespace

// The kind stays kNone until the layout has been confirmed, so an early return means that the file
// is not accepted.
void CheckFileFormat(const std::uint8_t* image, std::uint32_t size, _EDT_FILE& file) {
  file.kind = _EDT_FILE::kNone;
  file.image = image;
  file.imageSize = size;
  if (!image) return;
  // The sum is made in 64 bits, so a chunk length near 0xFFFFFFFF cannot wrap round and pass.
  auto has = [size](std::uint64_t offset, std::uint64_t n) { return offset + n <= size; };

  if (has(0, 4) && IsId(image, "K7WH")) return;  // native song files are refused
  if (!has(0, 14) || !IsId(image, "MThd")) return;
  // The header length at offset 4 is not used: the first chunk is expected at offset 14.
  const std::uint16_t format = U16(image + 8);
  const std::uint16_t tracks = U16(image + 10);
  const std::uint16_t division = U16(image + 12);

  if (format == 0 && tracks == 1) {
    if (!has(14, 8) || !IsId(image + 14, "MTrk")) return;
    // Set before looking for further chunks, so that the returns below leave a plain format-0 file
    // when VNIH or VNKM is absent.
    file.kind = _EDT_FILE::kSmf0;
    file.trkCount = 1;
    file.division = division;
    file.mtrkOffset = 14;
    file.mtrkLength = U32(image + 18);
    // The next chunk starts after the 8-byte chunk header and the data: with a track length of
    // 100, at 14 + 8 + 100 = 122.
    const std::uint64_t vnih = 14 + 8 + std::uint64_t{file.mtrkLength};
    if (!has(vnih, 8) || !IsId(image + vnih, "VNIH")) return;
    const std::uint32_t vnihLength = U32(image + vnih + 4);
    const std::uint64_t vnkm = vnih + 8 + vnihLength;
    if (!has(vnkm, 8) || !IsId(image + vnkm, "VNKM")) return;
    file.kind = _EDT_FILE::kVn;
    file.vnihOffset = static_cast<std::uint32_t>(vnih);
    file.vnihLength = vnihLength;
    file.vnkmOffset = static_cast<std::uint32_t>(vnkm);
    file.vnkmLength = U32(image + vnkm + 4);
    return;
  }

  if (format == 1 && tracks != 0) {
    std::uint64_t offset = 14;
    std::uint32_t firstLength = 0;
    // Only the chunk headers have to lie within the image. The last chunk's data may reach past
    // its end, which shows when the events are read.
    for (std::uint32_t i = 0; i < tracks; ++i) {
      if (!has(offset, 8) || !IsId(image + offset, "MTrk")) return;
      const std::uint32_t length = U32(image + offset + 4);
      if (i == 0) firstLength = length;
      offset += 8 + std::uint64_t{length};
    }
    file.kind = _EDT_FILE::kSmf1;
    file.trkCount = tracks;
    file.division = division;
    file.mtrkOffset = 14;
    file.mtrkLength = firstLength;
  }
}

// ---- Reading primitives (all bounded by the image) ----

bool CSmf::ReadByte(std::uint8_t& b) {
  if (offset_ >= size_) return false;
  b = image_[offset_++];
  return true;
}

// Seven bits per byte, highest first, with bit 7 set on all but the last: 0x83 0x60 is 3 * 128 +
// 96 = 480.
bool CSmf::ReadVarLenQnt(std::uint32_t& value) {
  value = 0;
  std::uint8_t b;
  do {
    if (!ReadByte(b)) return false;
    value = (value << 7) | (b & 0x7Fu);
  } while (b & 0x80);
  return true;
}

bool CSmf::ReadLen(std::uint32_t& value) {
  if (std::uint64_t{offset_} + 4 > size_) return false;
  value = U32(image_ + offset_);
  offset_ += 4;
  return true;
}

bool CSmf::Skip(std::uint32_t length) {
  if (std::uint64_t{offset_} + length > size_) return false;
  offset_ += length;
  return true;
}

// Converts file ticks to song ticks and carries the remainder on, so rounding does not build up.
// With division 960, two deltas of 1 lead to tick 0, remainder 480, then to tick 1, remainder 0.
// The division must not be 0, which Load checks. False means that the time no longer fits in 32
// bits.
bool CSmf::AddDelta(std::uint32_t delta) {
  const std::uint64_t q = std::uint64_t{delta} * kSongTicksPerQuarter + remainder_;
  tick_ += q / file_.division;
  remainder_ = q % file_.division;
  return tick_ <= kMaxTick;
}

void CSmf::StartChunk() {
  tick_ = 0;
  remainder_ = 0;
}

void CSmf::FormatError() {
  // One message per load, however many places report an error; Load resets the flag.
  if (shown912_) return;
  shown912_ = true;
  ShowMessage(912, MsgIcon::Stop);
}

// ---- Load ----

int CSmf::Load(CEditor& song, const _EDT_FILE& file) {
  song_ = &song;
  file_ = file;
  image_ = file.image;
  size_ = image_ ? file.imageSize : 0;
  offset_ = 0;
  running_ = 0;
  shown912_ = false;
  nextTrk_ = 1;
  chunkSlot_ = 0;
  // All state from an earlier load is reset, so the same object can load again.
  for (Slot& s : slots_) s = Slot{};
  for (int& t : slotTrk_) t = 0;
  openNotes_.clear();
  // -1 marks an empty queue, since 0 is a valid index into openNotes_.
  openHead_.assign(kKeys, -1);
  openTail_.assign(kKeys, -1);
  freeNote_ = -1;
  openCount_ = 0;
  conductor_.clear();
  if (!image_) return 0;

  int ok = 0;
  switch (file.kind) {
    case _EDT_FILE::kSmf0:
    case _EDT_FILE::kSmf1:
    case _EDT_FILE::kVn:
      if (file.division == 0) {  // no tick conversion possible
        FormatError();
        break;
      }
      ok = file.kind == _EDT_FILE::kSmf0 ? LoadSmf0() : file.kind == _EDT_FILE::kSmf1 ? LoadSmf1() : LoadVn();
      break;
    default:
      break;
  }
  for (Conductor& c : conductor_) delete c.evnt;  // left over only when the load failed
  conductor_.clear();
  openNotes_.clear();
  return ok;
}

bool CSmf::StartMaster() {
  CBlk* master = song_->GetMstrBlk();
  if (!master || !master->GetRealBlk()) return false;
  slots_[0].blk = master;
  slots_[0].list = master->GetRealBlk();
  // Makes NewBlk return at once for slot 0, which has a block already and no channel that a track
  // could be given.
  slots_[0].needNewBlk = false;
  return true;
}

int CSmf::LoadSmf0() {
  if (!StartMaster()) return 0;
  offset_ = file_.mtrkOffset + 8;
  const std::uint64_t end = std::uint64_t{offset_} + file_.mtrkLength;
  chunkEnd_ = end;
  song_->SetPrgDlg();
  song_->SetPrgDlgText(932);
  song_->SetPrgDlgRange(0, ClampU32(end));
  StartChunk();
  // There is a single chunk, so any outcome but kOk, a plain failure included, ends the load.
  if (LoadTrkEvents(end, false, true) != Outcome::kOk) {
    FormatError();
    return 0;
  }
  CloseAllNotes();
  return 1;
}

int CSmf::LoadSmf1() {
  if (!StartMaster()) return 0;
  song_->SetPrgDlg();
  song_->SetPrgDlgText(933);
  song_->SetPrgDlgRange(0, file_.trkCount);
  slotTrk_[0] = 0;
  nextTrk_ = 1;
  offset_ = 14;
  for (std::uint32_t i = 0; i < file_.trkCount; ++i) {
    song_->SetPrgDlgPos(i);
    std::uint32_t length = 0;
    if (!Skip(4) || !ReadLen(length)) {
      FormatError();
      return 0;
    }
    chunkEnd_ = std::uint64_t{offset_} + length;
    // Every chunk gets tracks of its own: a channel used in two chunks ends up on two tracks. Slot
    // 0 is left out, as the master block serves the whole file.
    for (int s = 1; s <= 16; ++s) slots_[s].needNewBlk = true;
    chunkSlot_ = 0;
    StartChunk();
    Outcome outcome = LoadTrkEvents(chunkEnd_, true, i == 0);
    if (outcome == Outcome::kFailed) {
      // While tracks are still free, the failure has some other cause, such as lack of memory or
      // an unsupported status, and the load ends.
      if (nextTrk_ < kTrkLimit) return 0;
      outcome = SkipTrkEvents(chunkEnd_);  // the track table is full: drop the rest of the chunk
    }
    if (outcome == Outcome::kFatal) {
      FormatError();
      return 0;
    }
    // Must come before StartChunk resets the tick for the next chunk, because notes still open end
    // at the current one.
    CloseAllNotes();
    if (chunkEnd_ > size_) {
      if (i + 1 < file_.trkCount) {
        FormatError();
        return 0;
      }
      break;
    }
    // Continues at the end the header declares, wherever reading stopped, so that events dropped
    // from a chunk do not shift the next one.
    offset_ = static_cast<std::uint32_t>(chunkEnd_);
  }
  // Has to wait until the first chunk's events are in the master list, since the others are sorted
  // in among them.
  MergeConductorEvents();
  return 1;
}

CSmf::Outcome CSmf::LoadTrkEvents(std::uint64_t end, bool format1, bool firstChunk) {
  std::uint32_t count = 0;
  while (offset_ < end) {
    // Format 0 reports its byte position once every 256 events; format 1 reports whole chunks in
    // LoadSmf1 instead.
    if (!format1 && (count++ & 0xFF) == 0) song_->SetPrgDlgPos(offset_);
    std::uint32_t delta;
    // The time moves on before the event is handled, so the handlers take tick_ as the event's own
    // time.
    if (!ReadVarLenQnt(delta) || !AddDelta(delta)) return Outcome::kFatal;
    std::uint8_t status;
    if (!ReadByte(status)) return Outcome::kFatal;
    if (status < 0x80) {
      status = running_;  // a data byte under running status: read it again as data
      --offset_;
    } else if (status < 0xF0) {
      // Only channel statuses are remembered. After 90 3C 40, the bytes 00 3E 40 are a delta of 0
      // and another note-on for key 3E; a meta or exclusive event in between does not change that.
      running_ = status;
    }
    const Outcome outcome = LoadEvnt(status, format1, firstChunk);
    if (outcome != Outcome::kOk) return outcome;
  }
  return Outcome::kOk;
}

CSmf::Outcome CSmf::LoadEvnt(std::uint8_t status, bool format1, bool firstChunk) {
  if (status == 0xFF) return LoadMeta(format1, firstChunk);
  if (status == 0xF0 || status == 0xF7) return LoadSys(status, format1);
  if (status >= 0x80 && status < 0xF0) return LoadChannel(status);
  // 0xF1-0xFE, or a data byte with no running status yet: the notes still sounding end here.
  if (openCount_ > 0) {
    CloseAllNotes();
    FormatError();
  }
  return Outcome::kFailed;
}

CSmf::Outcome CSmf::LoadMeta(bool format1, bool firstChunk) {
  std::uint8_t type;
  std::uint32_t length;
  if (!ReadByte(type) || !ReadVarLenQnt(length)) return Outcome::kFatal;
  const std::uint32_t data = offset_;
  // Moves past the data before anything can return kFailed, so that SkipTrkEvents and the
  // look-ahead of Get1stCh start at the next event.
  if (!Skip(length)) return Outcome::kFatal;
  // Not stored, and it does not stop the reading; the chunk's length does that.
  if (type == 0x2F) return Outcome::kOk;  // end of track

  int slot;
  if (!format1) {
    // In a single-chunk file lyrics go to the track of slot 1 and the other meta events to the
    // master block.
    slot = type == 0x05 ? 1 : 0;
  } else if (firstChunk) {
    slot = 0;
  } else {
    if (type == 0x51 || type == 0x58) {
      // Conductor events of a later chunk belong to the master block, in time order.
      CEvnt* e = CRealBlk::New();
      if (!e) return Outcome::kFailed;
      if (!e->SetMeta(static_cast<std::uint32_t>(tick_), type, length, image_, data)) {
        delete e;
        return Outcome::kFailed;
      }
      // conductor_ owns the event until the merge puts it into the master list; if the load fails
      // before that, Load deletes it.
      conductor_.push_back({static_cast<std::uint32_t>(tick_), e});
      return Outcome::kOk;
    }
    slot = SlotForMetaOrSys();
    // Stored as the track's name only, not as an event. If several such texts stand at tick 0, the
    // last one stays.
    if ((type == 0x03 || type == 0x01) && tick_ == 0) {
      // The chunk's name names the chunk's own track, which is made here if need be.
      if (!NewBlk(slot, true)) return Outcome::kFailed;
      song_->GetTrk(slotTrk_[slot])
          ->SetName(std::string(reinterpret_cast<const char*>(image_ + data), length));
      return Outcome::kOk;
    }
  }
  if (!NewBlk(slot, format1)) return Outcome::kFailed;
  Slot& s = slots_[slot];
  const auto tick = static_cast<std::uint32_t>(tick_);
  s.blk->SetTimeEndCmp(tick);  // never shortens a block below a sounding note
  CEvnt* e = s.list->NewAddTail();
  if (!e || !e->SetMeta(tick, type, length, image_, data)) return Outcome::kFailed;
  return Outcome::kOk;
}

CSmf::Outcome CSmf::LoadSys(std::uint8_t status, bool format1) {
  std::uint32_t length;
  if (!ReadVarLenQnt(length)) return Outcome::kFatal;
  const std::uint32_t data = offset_;
  if (!Skip(length)) return Outcome::kFatal;
  // An exclusive event has no channel: format 0 puts it in slot 1, format 1 in the chunk's current
  // slot or, before there is one, that of the first channel found ahead.
  const int slot = format1 ? SlotForMetaOrSys() : 1;
  if (!NewBlk(slot, format1)) return Outcome::kFailed;
  Slot& s = slots_[slot];
  const auto tick = static_cast<std::uint32_t>(tick_);
  s.blk->SetTimeEndCmp(tick);
  CEvnt* e = s.list->NewAddTail();
  if (!e || !e->SetSys(tick, length, image_, data, status)) return Outcome::kFailed;
  return Outcome::kOk;
}

CSmf::Outcome CSmf::LoadChannel(std::uint8_t status) {
  const std::uint8_t kind = status >> 4;
  const auto channel = static_cast<std::uint8_t>(status & 0x0F);
  std::uint8_t d1 = 0, d2 = 0;
  if (!ReadByte(d1)) return Outcome::kFatal;
  // Program change (0xC) and channel pressure (0xD) have a single data byte; reading a second
  // would swallow the next delta.
  if (kind != 0xC && kind != 0xD && !ReadByte(d2)) return Outcome::kFatal;
  // A note-on with velocity 0 counts as a note-off. Neither is stored or makes a block; they only
  // give the open note its length.
  if (kind == 0x8 || (kind == 0x9 && d2 == 0)) {
    CloseNote(channel, d1);
    return Outcome::kOk;
  }
  const int slot = channel + 1;
  if (!NewBlk(slot, file_.kind == _EDT_FILE::kSmf1)) return Outcome::kFailed;
  Slot& s = slots_[slot];
  CEvnt* e = s.list->NewAddTail();
  if (!e) return Outcome::kFailed;
  const auto tick = static_cast<std::uint32_t>(tick_);
  e->SetStatus(status);
  e->SetPost1(d1);
  e->SetTime(tick);
  if (kind == 0x9) {
    e->SetPost2(d2);
    // The block is not extended here, as the note's end is still unknown; EndNote does that.
    if (!OpenNoteOn(e, channel, d1)) return Outcome::kFailed;
  } else {
    if (kind != 0xC && kind != 0xD) e->SetPost2(d2);
    s.blk->SetTimeEndCmp(tick);
  }
  return Outcome::kOk;
}

// Reads on without storing anything, for a chunk that needs more tracks than there are. Time and
// note-offs are still followed, so that notes already stored get their proper length.
CSmf::Outcome CSmf::SkipTrkEvents(std::uint64_t end) {
  while (offset_ < end) {
    std::uint32_t delta;
    if (!ReadVarLenQnt(delta) || !AddDelta(delta)) return Outcome::kFatal;
    std::uint8_t status;
    if (!ReadByte(status)) return Outcome::kFatal;
    if (status < 0x80) {
      status = running_;
      --offset_;
    } else if (status < 0xF0) {
      running_ = status;
    }
    std::uint32_t length;
    std::uint8_t b1, b2 = 0;
    if (status == 0xFF) {
      if (!ReadByte(b1) || !ReadVarLenQnt(length) || !Skip(length)) return Outcome::kFatal;
    } else if (status == 0xF0 || status == 0xF7) {
      if (!ReadVarLenQnt(length) || !Skip(length)) return Outcome::kFatal;
    } else if (status >= 0x80 && status < 0xF0) {
      const std::uint8_t kind = status >> 4;
      if (!ReadByte(b1)) return Outcome::kFatal;
      if (kind != 0xC && kind != 0xD && !ReadByte(b2)) return Outcome::kFatal;
      if (kind == 0x8 || (kind == 0x9 && b2 == 0)) CloseNote(status & 0x0F, b1);
    } else {
      if (openCount_ > 0) {
        CloseAllNotes();
        FormatError();
      }
      return Outcome::kOk;  // nothing more to find in this chunk
    }
  }
  return Outcome::kOk;
}

// ---- Slots and blocks ----

int CSmf::SlotForMetaOrSys() const { return chunkSlot_ != 0 ? chunkSlot_ : Get1stCh(offset_); }

// Looks ahead for the first channel event and returns its slot, so 0x93 gives 4; if none is found,
// the result is 1. It works on copies of the offset and running status, leaving the real reading
// position alone.
int CSmf::Get1stCh(std::uint32_t from) const {
  std::uint64_t off = from;
  std::uint8_t running = running_;
  auto byte = [&](std::uint8_t& b) {
    if (off >= size_) return false;
    b = image_[off++];
    return true;
  };
  auto varLen = [&](std::uint32_t& v) {
    v = 0;
    std::uint8_t b;
    do {
      if (!byte(b)) return false;
      v = (v << 7) | (b & 0x7Fu);
    } while (b & 0x80);
    return true;
  };
  while (off < chunkEnd_) {
    std::uint32_t value;
    std::uint8_t status;
    if (!varLen(value) || !byte(status)) return 1;
    if (status < 0x80) {
      if (running == 0) return 1;
      status = running;
    } else if (status < 0xF0) {
      running = status;
    }
    if (status >= 0x80 && status < 0xF0) return (status & 0x0F) + 1;
    if (status == 0xFF) {
      std::uint8_t type;
      if (!byte(type) || !varLen(value)) return 1;
      // The offset has 64 bits, so a length that leads past the image does not wrap; the search
      // then just finds nothing.
      off += value;
    } else if (status == 0xF0 || status == 0xF7) {
      if (!varLen(value)) return 1;
      off += value;
    } else {
      return 1;
    }
  }
  return 1;
}

bool CSmf::NewBlk(int slot, bool format1) {
  Slot& s = slots_[slot];
  if (!s.needNewBlk) return true;
  // Without format1 the slot number is also the track index, so a channel has a fixed track.
  // Format 1 takes the next unused track instead.
  int index = slot;
  if (format1) {
    if (nextTrk_ >= kTrkLimit) return false;
    index = nextTrk_;
  }
  CTrk* trk = song_->GetTrk(index);
  if (!trk) return false;
  trk->SetType(CTrk::kTypeMidi);
  trk->SetCh(static_cast<std::uint8_t>(slot - 1));
  if (format1) trk->SetTransEnable(slot - 1 != 9);  // no transposition for the drum channel
  CRealBlk* list = song_->NewAddTailRealBlk();
  if (!list) return false;
  const BlkPos pos = trk->NewAddTail();
  if (!pos) return false;
  CBlk* blk = trk->Get(pos);
  blk->Set(0, list, CBlk::kTypeReal);
  // The slot and the counters change only after every step has succeeded, so a failure neither
  // uses up a track number nor leaves a slot half set.
  s.blk = blk;
  s.list = list;
  s.needNewBlk = false;
  if (format1) {
    slotTrk_[slot] = index;
    ++nextTrk_;
    // Later meta and exclusive events of the chunk follow the track made last.
    chunkSlot_ = slot;
  }
  return true;
}

// ---- Note pairing ----
//
// The look-ahead rule ends a note-on at the first later note-off of its channel and key that no
// earlier note-on has taken. Taking note-ons in file order, that is the oldest open note-on of
// the channel and key at each note-off, so one queue per channel and key gives the same gate
// times in one pass. A note with no note-off lasts to the end of its chunk (or up to an
// unsupported status, where the look-ahead stops).

std::uint32_t CSmf::GateFrom(const OpenNote& note) const {
  // With F the file's ticks, F x 480 = song tick x division + remainder at every event, so
  // floor((F_off - F_on) x 480 / division) needs only the song ticks and the two remainders.
  std::uint64_t gate = tick_ - note.evnt->GetTime();
  // With division 960, a note from file tick 1 (tick 0, remainder 480) to 2 (tick 1, remainder 0)
  // gives 1 - 1 = 0, the floor of 480 / 960. Time never runs backwards within a chunk, so equal
  // ticks cannot come with a smaller remainder and the gate cannot drop below zero.
  if (remainder_ < note.remainder) --gate;
  // A note lasts at least one tick, so the 0 above becomes 1.
  return gate == 0 ? 1 : ClampU32(gate);
}

bool CSmf::OpenNoteOn(CEvnt* evnt, std::uint8_t channel, std::uint8_t key) {
  // The mask keeps the index in range when the data byte has bit 7 set; CloseNote masks in the
  // same way, so both reach the same queue.
  const int k = channel * 128 + (key & 0x7F);
  std::int32_t index;
  if (freeNote_ >= 0) {
    // Entries of ended notes form a free list through next and are used again before the vector
    // grows.
    index = freeNote_;
    freeNote_ = openNotes_[static_cast<std::size_t>(index)].next;
  } else {
    if (openNotes_.size() >= 0x7FFFFFFF) return false;
    if (openNotes_.empty()) {
      // Every note-on takes at least three bytes: room for all that the chunk can still hold
      // costs only address space until used, and never a copy.
      const std::uint64_t end = std::min<std::uint64_t>(chunkEnd_, size_);
      const std::uint64_t bytes = end > offset_ ? end - offset_ : 0;
      openNotes_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes / 3 + 16, 0x7FFFFFFF)));
    }
    index = static_cast<std::int32_t>(openNotes_.size());
    openNotes_.push_back({});
  }
  OpenNote& n = openNotes_[static_cast<std::size_t>(index)];
  // The remainder is less than the 16-bit division, so it fits in 16 bits.
  n = {evnt, -1, static_cast<std::uint16_t>(remainder_), static_cast<std::uint16_t>(k)};
  if (openTail_[k] >= 0) {
    openNotes_[static_cast<std::size_t>(openTail_[k])].next = index;
  } else {
    openHead_[k] = index;
  }
  openTail_[k] = index;
  ++openCount_;
  return true;
}

void CSmf::EndNote(OpenNote& n) {
  const std::uint32_t gate = GateFrom(n);
  n.evnt->SetGateTime(gate);
  // Bits 7 and up of the queue number hold the channel: 188 gives channel 1, slot 2. The slot
  // still holds the block with the note-on, because notes are closed before the next chunk asks
  // for new blocks.
  CBlk* blk = slots_[(n.key >> 7) + 1].blk;
  blk->SetTimeEndCmp(ClampU32(std::uint64_t{blk->GetTimeTop()} + n.evnt->GetTime() + gate));
}

void CSmf::CloseNote(std::uint8_t channel, std::uint8_t key) {
  const int k = channel * 128 + (key & 0x7F);
  const std::int32_t index = openHead_[k];
  // A note-off without an open note is ignored.
  if (index < 0) return;
  OpenNote& n = openNotes_[static_cast<std::size_t>(index)];
  EndNote(n);
  // The successor must be read before next is reused to link the entry into the free list.
  openHead_[k] = n.next;
  if (n.next < 0) openTail_[k] = -1;
  // The null event marks the entry as free, which is how CloseAllNotes tells it from an open note.
  n.evnt = nullptr;
  n.next = freeNote_;
  freeNote_ = index;
  --openCount_;
}

void CSmf::CloseAllNotes() {
  if (openCount_ > 0) {
    for (OpenNote& n : openNotes_) {
      if (!n.evnt) continue;
      EndNote(n);
      // Only queues with open notes need resetting; the others were set to -1 when their last note
      // ended.
      openHead_[n.key] = -1;
      openTail_[n.key] = -1;
    }
  }
  openNotes_.clear();
  freeNote_ = -1;
  openCount_ = 0;
}

// ---- Format-1 conductor events ----

void CSmf::MergeConductorEvents() {
  if (conductor_.empty()) return;
  // The sort is stable, so events at the same tick stay in chunk order, and ascending ticks are
  // what MergeCursor needs.
  std::stable_sort(conductor_.begin(), conductor_.end(),
                   [](const Conductor& a, const Conductor& b) { return a.tick < b.tick; });
  CRealBlk* list = slots_[0].list;
  MergeCursor cursor(*list);
  for (Conductor& c : conductor_) {
    cursor.Insert(c.tick, c.evnt);
    slots_[0].blk->SetTimeEndCmp(c.tick);
    c.evnt = nullptr;
  }
  conductor_.clear();
}

CSmf::MergeCursor::MergeCursor(CRealBlk& list) : list_(list), next_(list.GetHeadPos()) {}

// The cursor only moves forward, so calls must come with non-decreasing times, and a whole merge
// passes over the list once. With events at 0, 480 and 960, one for 480 goes in before 960; the
// cursor stays there, so a second one for 480 follows the first.
void CSmf::MergeCursor::Insert(std::uint32_t time, CEvnt* e) {
  // After every event whose time is not greater than `time`; `next_` none means the tail.
  while (next_ && CRealBlk::Get(next_)->GetTime() <= time) list_.GetNext(next_);
  if (next_) {
    list_.InsertBefore(next_, e);
  } else {
    list_.AddTail(e);
  }
}

}  // namespace frettle
