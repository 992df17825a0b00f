#pragma once
// The song: a fixed table of 101 tracks (track 0 the master track, whose first block - the
// master block - holds tempo, time signature, key, chord and VN set-up events; tracks 1-100 the
// MIDI or wave data), the event lists, the measure and tempo maps, solo and mute, change hints.
//
// Ticks are 480 per quarter note; tempo is microseconds per quarter note. Operations return int
// as a boolean (non-zero success) or a position (none on failure); nothing throws.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/blk.h"
#include "engine/evnt.h"
#include "engine/list.h"
#include "engine/maps.h"
#include "engine/song_owner.h"
#include "engine/song_reader.h"
#include "engine/trk.h"

namespace frettle {

inline constexpr int kTrkMax = 101;       // tracks 0-100
inline constexpr int kStylePartMax = 16;

// Kinds of change recorded in the hint slots.
enum class HintKind : int {
  kNone = 0,
  kEvntChng,      // trk, blk, evnt
  kBlkNew,        // trk, blk
  kBlkChng,       // trk, blk (resized)
  kBlkMove,       // trk, blk; trk2, blk2 the old place
  kTrkInfo,       // trk (type, channel, transpose, name, rec, trans enable)
  kTrkPort,       // trk
  kTrkSolo,       // trk
  kTrkMute,       // trk
  kSoloMute,      // solo/mute switches were applied
  kChSolo,        // port, ch
  kChMute,        // port, ch
  kTrkArrange,    // trk moved; trk2 the track it now follows (none: head)
  kTsChng,        // measure map rebuilt
  kMeasChng,      // measure map rebuilt
  kTimeChng,      // tempo map rebuilt
  kBlkDiv,        // trk, blk the first part; blk2 the new second part (same track)
  kBlkMerge,      // trk, blk the merged block; trk2, blk2 the block merged into it (gone)
  kBlkReal,       // trk, blk: a ghost block was made real
  kBlkDel,        // trk, blk: the block left the track (the position is only an identity)
  kLocationChng,  // trk, blk, evnt: the event moved; time its previous song tick
};

// The last change notification.
struct EditorHint {
  HintKind kind = HintKind::kNone;
  TrkPos trk;
  BlkPos blk;
  EvntPos evnt;
  TrkPos trk2;
  BlkPos blk2;
  std::uint32_t time = 0;
  std::uint8_t port = 0;
  std::uint8_t ch = 0;
};

// One of the 16 style parts (no style blocks are ever loaded; parts keep these settings).
struct StylePart {
  std::uint8_t port = 0;
  std::uint8_t ch = 0;
  int transEnable = 1;
  int solo = 0;
  int mute = 0;
};

class CEditor {
 public:
  // Runs InitEditor; shows message 905 when that fails.
  explicit CEditor(SongOwner* owner = nullptr);
  CEditor(const CEditor&) = delete;
  CEditor& operator=(const CEditor&) = delete;
  virtual ~CEditor();

  SongOwner* GetOwner() const { return owner_; }
  void SetOwner(SongOwner* owner) { owner_ = owner; }

  // ---- Initialisation and loading ----
  // An empty song: 101 tracks, master block with 4/4 and 500000 us at tick 0, maps built.
  int InitEditor();
  // Creates tracks 0-100 and the master block; message 914 and false without memory.
  int InitTrk();
  // Replaces the song with the file, read by the installed SongFileReader (or `reader`), then
  // builds the maps, aligns format-1 blocks to bars and packs exclusive continuations.
  int Load(const _EDT_FILE& file);
  int Load(const _EDT_FILE& file, SongFileReader& reader);
  void RemoveMeasInfo() {
    meas_index_.clear();
    meas_.RemoveAll();
  }
  void RemoveTimeInfo() { time_.RemoveAll(); }
  void RemoveTrk();
  void RemoveRealBlk();

  // ---- Tracks ----
  TrkPos GetHeadTrkPos() const { return trks_.GetHeadPos(); }
  TrkPos GetTailTrkPos() const { return trks_.GetTailPos(); }
  // Position of track `index` (0-100), none outside.
  TrkPos GetTrkPos(int index) const;
  CTrk* GetNextTrk(TrkPos& pos) const { return trks_.GetNext(pos); }
  CTrk* GetPrevTrk(TrkPos& pos) const { return trks_.GetPrev(pos); }
  static CTrk* GetTrk(TrkPos pos) { return pos.Element(); }
  // Track `index`, nullptr outside 0-100.
  CTrk* GetTrk(int index) const;
  // Index of the track at `pos` in the table, -1 when absent.
  int GetIndexTrk(TrkPos pos) const;
  int GetTrkCount() const { return static_cast<int>(trks_.GetCount()); }
  // Appends a new track to the list (not entered in the table); none without memory.
  TrkPos NewAddTailTrk();
  TrkPos InsertAfterTrk(TrkPos pos);
  // Enters the track at `pos` under `index`.
  int SetTrkArray(int index, TrkPos pos);
  // Rebuilds the table from the list order.
  void UpdateTrkArray();
  int GetTrkInfo(int index, _EDT_TRKINFO& info) const;
  int GetTrkInfo(TrkPos pos, _EDT_TRKINFO& info) const;
  // Attribute setters: set through CTrk, record a hint, mark the song modified.
  int SetTrkType(int index, std::uint8_t type) { return SetTrkType(GetTrkPos(index), type); }
  int SetTrkType(TrkPos pos, std::uint8_t type);
  int SetTrkPort(int index, std::uint8_t port) { return SetTrkPort(GetTrkPos(index), port); }
  int SetTrkPort(TrkPos pos, std::uint8_t port);
  int SetTrkCh(int index, std::uint8_t ch) { return SetTrkCh(GetTrkPos(index), ch); }
  int SetTrkCh(TrkPos pos, std::uint8_t ch);
  int SetTrkTranspose(int index, int semitones) { return SetTrkTranspose(GetTrkPos(index), semitones); }
  int SetTrkTranspose(TrkPos pos, int semitones);
  int SetTrkTransEnable(int index, int on) { return SetTrkTransEnable(GetTrkPos(index), on); }
  int SetTrkTransEnable(TrkPos pos, int on);
  int SetTrkRec(int index, int on) { return SetTrkRec(GetTrkPos(index), on); }
  int SetTrkRec(TrkPos pos, int on);
  int SetTrkName(int index, const std::string& name) { return SetTrkName(GetTrkPos(index), name); }
  int SetTrkName(TrkPos pos, const std::string& name);
  // Moves the track at `pos` to stand right after `after` (none: at the head), then rebuilds
  // the table.
  int SetTrkArrange(TrkPos pos, TrkPos after);

  // ---- Blocks ----
  // A real block with a new event list on track `index` at `top`; none for index >= 101.
  BlkPos NewBlk(int index, std::uint32_t top);
  BlkPos GetHeadBlkPos(TrkPos trk) const;
  BlkPos GetTailBlkPos(TrkPos trk) const;
  BlkPos GetBlkPos(TrkPos trk, std::uint32_t index) const;
  BlkPos GetBlkPos(int trk, std::uint32_t index) const { return GetBlkPos(GetTrkPos(trk), index); }
  static CBlk* GetBlk(BlkPos pos) { return pos.Element(); }
  CBlk* GetBlk(int trk, std::uint32_t index) const { return GetBlkPos(trk, index).Element(); }
  int GetBlkTime(TrkPos trk, BlkPos blk, std::uint32_t& top, std::uint32_t& end) const;
  std::uint32_t GetBlkTimeTop(TrkPos trk, BlkPos blk) const;
  std::uint32_t GetBlkTimeEnd(TrkPos trk, BlkPos blk) const;
  std::uint8_t GetBlkType(TrkPos trk, BlkPos blk) const;
  // The block's name, "Untitled" when it is empty.
  std::string GetBlkName(TrkPos trk, BlkPos blk) const;
  // The next automatic block name ("Block%lu"); advances the counter.
  std::string NewBlkName();
  std::uint32_t GetBlkNameCounter() const { return blk_name_counter_; }

  // The master block (first block of track 0) and its event list; nullptr when absent.
  CBlk* GetMstrBlk() const;
  CRealBlk* GetMstrRealBlk() const;

  // ---- Real blocks (every event list of the song) ----
  // A new empty event list owned by the song; nullptr without memory.
  CRealBlk* NewAddTailRealBlk();
  std::uint32_t GetRealBlkCount() const { return real_.GetCount(); }
  RealBlkPos GetHeadRealBlkPos() const { return real_.GetHeadPos(); }
  CRealBlk* GetNextRealBlk(RealBlkPos& pos) const { return real_.GetNext(pos); }
  RealBlkPos FindRealBlk(const CRealBlk* real) const { return real_.Find(real); }
  RealBlkPos FindIndexRealBlk(std::uint32_t index) const { return real_.FindIndex(index); }
  long GetIndexRealBlk(const CRealBlk* real) const { return real_.IndexOf(real_.Find(real)); }
  // Deletes the list and its events (blocks still showing it must be gone first).
  void DelRealBlk(RealBlkPos pos) { real_.Del(pos); }

  // ---- Events (addressed by track and block position) ----
  EvntPos GetHeadEvntPos(TrkPos trk, BlkPos blk) const;
  EvntPos GetTailEvntPos(TrkPos trk, BlkPos blk) const;
  CEvnt* GetNextEvnt(TrkPos trk, BlkPos blk, EvntPos& pos) const;
  CEvnt* GetPrevEvnt(TrkPos trk, BlkPos blk, EvntPos& pos) const;
  int GetNextEvnt(TrkPos trk, BlkPos blk, EvntPos& pos, _EDT_EVNT& e) const;
  int GetPrevEvnt(TrkPos trk, BlkPos blk, EvntPos& pos, _EDT_EVNT& e) const;
  static CEvnt* GetEvnt(EvntPos pos) { return pos.Element(); }
  static int GetEvnt(EvntPos pos, _EDT_EVNT& e);
  // First event at or after song tick `time` in the block.
  EvntPos GetEvntTimePos(TrkPos trk, BlkPos blk, std::uint32_t time) const;
  CEvnt* GetHeadEvnt(TrkPos trk, BlkPos blk) const;
  CEvnt* GetTailEvnt(TrkPos trk, BlkPos blk) const;
  // Appends an empty event to block `blk` of track `trk`; nullptr on failure.
  CEvnt* NewAddTail(int trk, std::uint32_t blk);
  // Read one event at the cursor into block `blk` of track `trk`: append it (the block's end is
  // set to the cursor's tick) / insert it in order (the block grows to the tick). The cursor's
  // tick is a song tick: the event's Time is relative to the block's top, and a tick before the
  // top is refused with the cursor and the block unchanged. A note-on's GateTime is the cursor's
  // tick, for the caller to turn into a duration.
  int NewAddTailEvnt(int trk, std::uint32_t blk, _EDT_SMF& cur);
  int NewSortEvnt(int trk, std::uint32_t blk, _EDT_SMF& cur);
  // Ordered insertion into the master block.
  int AddTs(std::uint32_t time, const std::uint8_t bytes[4]);
  int AddTempo(std::uint32_t time, const std::uint8_t bytes[3]);

  // ---- Block operations of the song ----
  // Ghost of (srcTrk, srcBlk) on dstTrk at `time`; refused for track 0 or a source that is no
  // real or ghost block; a destination of another type must be empty and takes the source type.
  BlkPos BlkGhost(TrkPos srcTrk, BlkPos srcBlk, TrkPos dstTrk, std::uint32_t time);
  // The type-1 block that shows `real`, and its track; false when there is none.
  int SrchSrcBlk(const CRealBlk* real, TrkPos& trk, BlkPos& blk) const;
  // Grows the block (and every ghost of its list) to hold the event's end.
  int ChkBlkReSize(TrkPos trk, BlkPos blk, EvntPos evnt);

  // ---- Maps ----
  int InitMeasInfo();
  int InitTimeInfo();
  MeasInfoPos GetHeadMeasInfoPos() const { return meas_.GetHeadPos(); }
  int GetNextMeasInfo(MeasInfoPos& pos, _EDT_MEASINFO& m) const;
  std::uint32_t GetMeasInfoCount() const { return meas_.GetCount(); }
  // The k-th measure information (from 1); the last for k outside 1 ... count.
  int GetMeasInfo(std::uint32_t k, _EDT_MEASINFO& m) const;
  static std::uint32_t GetMeasClock(std::uint8_t numerator, std::uint8_t power) {
    return (static_cast<std::uint32_t>(numerator) * 1920u) >> power;
  }
  void TimeToMeas(std::uint32_t time, _EDT_MEAS& m) const;
  std::uint32_t MeasToTime(const _EDT_MEAS& m) const;
  std::uint32_t MeasToTime(std::uint32_t meas, std::uint32_t beat, std::uint32_t clock) const {
    return MeasToTime(_EDT_MEAS{meas, beat, clock});
  }
  std::uint32_t TimeToMsecond(std::uint32_t time) const;
  std::uint32_t MsecondToTime(std::uint32_t msec) const;
  int GetHeadTimeInfo(_EDT_TIMEINFO& t) const;
  TimeInfoPos GetHeadTimeInfoPos() const { return time_.GetHeadPos(); }
  int GetNextTimeInfo(TimeInfoPos& pos, _EDT_TIMEINFO& t) const;
  std::uint32_t GetTimeInfoCount() const { return time_.GetCount(); }

  // Realigns each track's first block to bar lines (kind 2 only).
  int BlkSize(std::uint8_t fileKind);
  // Joins F7 packets into the preceding F0 event of their block (tracks 1 on).
  int PackSysex();

  // ---- Song length (ticks) ----
  std::uint32_t GetTimeEndMstr() const;
  std::uint32_t GetTimeEndTrk() const;
  std::uint32_t GetTimeEndStyle() const { return 0; }
  std::uint32_t GetTimeEnd() const;

  // ---- Chord lookup (master block only) ----
  // The chord in force at `time`. `pos` is the event where the walk stopped (none at the end),
  // `blk` the master block, `evnt` the chord event.
  bool GetChord(std::uint32_t time, EvntPos& pos, CBlk*& blk, CEvnt*& evnt) const;
  // The next chord event from `pos` on (which advances past it).
  bool GetNextChord(EvntPos& pos, CBlk* blk, CEvnt*& evnt) const;

  // ---- Playback interlock ----
  void StopSeq();
  void PlaySeq();
  int GetResumeFlag() const { return resume_; }

  // ---- Modified state ----
  void SetModify();
  void SetModifyLock(int on) { modify_lock_ = on ? 1 : 0; }
  int GetModifyLock() const { return modify_lock_; }

  // ---- Solo and mute ----
  int SetTrkSolo(int index, int on) { return SetTrkSolo(GetTrkPos(index), on); }
  int SetTrkSolo(TrkPos pos, int on);
  int SetTrkMute(TrkPos pos, int on);
  int SetTrkMute(int index, int on) { return SetTrkMute(GetTrkPos(index), on); }
  int IsSoloExist() const;
  // Exclusive track solo: this track on and soloed, every other track off and un-soloed.
  int SetSoloOn(TrkPos pos);
  int SetSoloOn(int index) { return SetSoloOn(GetTrkPos(index)); }
  int SetSoloOff(TrkPos pos);
  int SetSoloOff(int index) { return SetSoloOff(GetTrkPos(index)); }
  // Applies the solo/mute rule and records the solo/mute hint.
  void SetTrkSoloMute();
  // Applies the solo/mute rule to the core's track switches (and the style parts).
  void SetTrkOnOff();
  int SetChSoloOn(std::uint8_t port, std::uint8_t ch);
  int SetChSoloOff(std::uint8_t port, std::uint8_t ch);
  int SetChMuteOn(std::uint8_t port, std::uint8_t ch);
  int SetChMuteOff(std::uint8_t port, std::uint8_t ch);
  const StylePart& GetStylePart(int part) const { return style_parts_[part & 15]; }
  void InitStylePart();

  // ---- Change hints ----
  void HintEvntChng(TrkPos trk, BlkPos blk, EvntPos evnt);
  void HintBlkNew(TrkPos trk, BlkPos blk);
  void HintBlkChng(TrkPos trk, BlkPos blk);
  void HintBlkMove(TrkPos trk, BlkPos blk, TrkPos oldTrk, BlkPos oldBlk);
  void HintBlkDiv(TrkPos trk, BlkPos blk, BlkPos newBlk);
  void HintBlkMerge(TrkPos trk, BlkPos blk, TrkPos mergedTrk, BlkPos mergedBlk);
  void HintBlkReal(TrkPos trk, BlkPos blk);
  // Call once the block has left the track.
  void HintBlkDel(TrkPos trk, BlkPos blk);
  void HintLocationChng(TrkPos trk, BlkPos blk, EvntPos evnt, std::uint32_t oldTime);
  void HintTrkInfo(TrkPos trk);
  void HintTrkPort(TrkPos trk);
  // The track's channel changed: recorded as track information (kTrkInfo).
  void HintTrkCh(TrkPos trk);
  void HintTrkSolo(TrkPos trk);
  void HintTrkMute(TrkPos trk);
  void HintSoloMute();
  void HintChSolo(std::uint8_t port, std::uint8_t ch);
  void HintChMute(std::uint8_t port, std::uint8_t ch);
  void HintTrkArrange(TrkPos trk, TrkPos after);
  // These rebuild the measure map / tempo map before notifying.
  void HintTsChng();
  void HintMeasChng();
  void HintTimeChng();
  HintKind GetHint(TrkPos& trk, BlkPos& blk, EvntPos& evnt) const;
  const EditorHint& GetHint() const { return hint_; }
  void GetHintBlkMove(TrkPos& trk, BlkPos& blk, TrkPos& oldTrk, BlkPos& oldBlk) const;
  void GetHintCh(std::uint8_t& port, std::uint8_t& ch) const { port = hint_.port, ch = hint_.ch; }
  void GetHintTrkArrange(TrkPos& trk, TrkPos& after) const { trk = hint_.trk, after = hint_.trk2; }
  // The moved event and its previous song tick.
  void GetHintLocationChng(TrkPos& trk, BlkPos& blk, EvntPos& evnt, std::uint32_t& oldTime) const {
    trk = hint_.trk, blk = hint_.blk, evnt = hint_.evnt, oldTime = hint_.time;
  }
  // The divided block (now its first part) and the new second part.
  void GetHintBlkDiv(TrkPos& trk, BlkPos& blk, BlkPos& newBlk) const {
    trk = hint_.trk, blk = hint_.blk, newBlk = hint_.blk2;
  }
  // The merged block and the block merged into it (gone from its track).
  void GetHintBlkMerge(TrkPos& trk, BlkPos& blk, TrkPos& mergedTrk, BlkPos& mergedBlk) const {
    trk = hint_.trk, blk = hint_.blk, mergedTrk = hint_.trk2, mergedBlk = hint_.blk2;
  }

  // ---- Progress (forwarded to the owner) ----
  void SetPrgDlg();
  void SetPrgDlgText(int stringId);
  void SetPrgDlgRange(std::uint32_t lo, std::uint32_t hi);
  void SetPrgDlgPos(std::uint32_t pos);
  void EndPrgDlg();
  void SetPrgDlgSpd();
  void SetPrgDlgRangeSpd();
  void SetPrgDlgPosSpd(std::uint32_t pos);

 private:
  void ClearSong();
  void Notify(HintKind kind);
  void SwitchTrk(int index, bool on);
  // Tells the sequencer that a block of `trk` changed (nothing when the track is not in the table).
  void SeqBlockChanged(TrkPos trk, BlkPos blk) const;
  // The i-th measure information (from 0, i < count).
  const CMeasInfo* MeasAt(std::uint32_t i) const;
  bool ApplyChFlag(std::uint8_t port, std::uint8_t ch, bool solo, bool value, bool othersToo);

  EditorHint hint_;
  OwnedList<CMeasInfo> meas_;
  // The measure list in order, for lookups by tick or number (empty when it could not be had).
  std::vector<const CMeasInfo*> meas_index_;
  OwnedList<CTimeInfo> time_;
  OwnedList<CTrk> trks_;
  std::array<CTrk*, kTrkMax> table_{};
  OwnedList<CRealBlk> real_;
  std::array<StylePart, kStylePartMax> style_parts_{};
  int resume_ = 0;
  SongOwner* owner_ = nullptr;
  std::uint32_t blk_name_counter_ = 0;
  int modify_lock_ = 0;
};

}  // namespace frettle
