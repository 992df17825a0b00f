// VN files: a format-0 MTrk chunk followed by the VNIH (information header) and VNKM (karaoke
// messages) chunks, each a run of meta events with its own time base.

#include "files/smf.h"

namespace frettle {

int CSmf::LoadVn() {
  if (!LoadSmf0()) return 0;
  // Lyrics need a home on track 1 even when channel 1 plays nothing.
  if (!NewBlk(1, false)) return 0;
  return LoadVnih() && LoadVnkm();
}

int CSmf::LoadVnih() { return LoadVnChunk(file_.vnihOffset, file_.vnihLength, 934); }

int CSmf::LoadVnkm() { return LoadVnChunk(file_.vnkmOffset, file_.vnkmLength, 935); }

int CSmf::LoadVnChunk(std::uint32_t chunkOffset, std::uint32_t chunkLength, int progressText) {
  offset_ = chunkOffset + 8;
  const std::uint64_t end = std::uint64_t{offset_} + chunkLength;
  StartChunk();
  song_->SetPrgDlgText(progressText);
  song_->SetPrgDlgRange(offset_, end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(end));
  MergeCursor master(*slots_[0].list);
  MergeCursor lyrics(*slots_[1].list);
  while (offset_ < end) {
    song_->SetPrgDlgPos(offset_);
    std::uint32_t delta;
    std::uint8_t status;
    if (!ReadVarLenQnt(delta) || !AddDelta(delta) || !ReadByte(status)) {
      FormatError();
      return 0;
    }
    if (status != 0xFF) return 0;  // VN chunks hold meta events only
    if (!LoadVnEvnt(master, lyrics)) return 0;
  }
  return 1;
}

int CSmf::LoadVnEvnt(MergeCursor& master, MergeCursor& lyrics) {
  std::uint8_t type;
  std::uint32_t length;
  if (!ReadByte(type) || !ReadVarLenQnt(length)) {
    FormatError();
    return 0;
  }
  const std::uint32_t data = offset_;
  if (!Skip(length)) {
    FormatError();
    return 0;
  }
  if (type == 0x2F) return 1;
  const auto tick = static_cast<std::uint32_t>(tick_);
  CEvnt* e = CRealBlk::New();
  if (!e) return 0;
  if (!e->SetMeta(tick, type, length, image_, data)) {
    delete e;
    return 0;
  }
  const int slot = type == 0x05 ? 1 : 0;
  (slot == 1 ? lyrics : master).Insert(tick, e);
  slots_[slot].blk->SetTimeEndCmp(tick);
  return 1;
}

}  // namespace frettle
