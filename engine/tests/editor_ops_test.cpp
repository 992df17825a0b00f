/*
 * Drives the song's editing operations and checks both the song's state and what reaches the
 * outside. The fixture puts a recording sequencer link, owner and message sink around a CEditor; a
 * test calls the song and then compares the recorded calls, hints and flags. Solo and mute,
 * playback stop and resume, hints, ghost blocks and chord lookup are covered this way. GhostTest
 * and ChordTest extend the fixture with a source block and a prepared master list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/editor.h"
#include "engine/tests/fakes.h"
#include "platform/message.h"

namespace frettle {
namespace {

using test::AddChord;
using test::AddMeta;
using test::AddNote;
using Calls = std::vector<std::string>;

// The order of the members matters. The sink and the link are installed before the song is built,
// and since members are destroyed in reverse, the song goes first while its owner and the link
// still exist.
class OpsTest : public testing::Test {
 protected:
  RecordingMessageSink messages;
  ScopedMessageSink scoped{&messages};
  test::RecordingSeqLink seq;
  ScopedSeqLink scopedSeq{&seq};
  test::RecordingOwner owner;
  CEditor song{&owner};

  // Reads the switches held by the fake link, not the song's flags, so the result is what the
  // sequencer was told.
  std::vector<int> SoundingTracks() {
    std::vector<int> on;
    // Song tracks 0-100 and the switched style parts 8-15 (core tracks 109-116).
    for (int i = 0; i <= 116; ++i)
      if ((i <= 100 || i >= 109) && seq.On(i)) on.push_back(i);
    return on;
  }
};

// ---- Solo and mute ----

TEST_F(OpsTest, MuteAndSoloDecideTheSwitchesAndOnlyChangesAreSent) {
  song.SetTrkMute(2, 1);
  song.SetTrkMute(5, 1);
  EXPECT_EQ(song.GetHint().kind, HintKind::kTrkMute);
  // SetTrkSoloMute works out the switch of each track from its solo and mute flags. It sends just
  // the differences from the link's present state and leaves its own hint as the latest one.
  song.SetTrkSoloMute();
  EXPECT_EQ(seq.calls, (Calls{"switch 2 off", "switch 5 off"}));
  EXPECT_EQ(song.GetHint().kind, HintKind::kSoloMute);

  seq.calls.clear();
  song.SetTrkSoloMute();  // nothing changed: nothing sent
  EXPECT_TRUE(seq.calls.empty());

  song.SetTrkSolo(5, 1);  // a muted track sounds when soloed
  song.SetTrkSoloMute();
  // As soon as one track is soloed, the unsoloed ones go silent, style parts included, and the
  // mute of track 5 no longer counts.
  std::vector<int> expected = {0, 5};  // track 0 is never switched
  EXPECT_EQ(SoundingTracks(), expected);

  // With the last solo gone the mutes decide again, so tracks 2 and 5 are silent and the rest
  // sound.
  song.SetTrkSolo(5, 0);
  song.SetTrkSoloMute();
  std::vector<int> all;
  for (int i = 0; i <= 116; ++i)
    if ((i <= 100 || i >= 109) && i != 2 && i != 5) all.push_back(i);
  EXPECT_EQ(SoundingTracks(), all);
  // With position 0, rfind matches only at the start of the string, so this shows that no call
  // switched track 0.
  for (const std::string& c : seq.calls) EXPECT_NE(c.rfind("switch 0 ", 0), 0u) << c;
}

TEST_F(OpsTest, SoloOnIsExclusive) {
  song.SetTrkSolo(4, 1);
  song.SetTrkSolo(7, 1);
  // SetTrkSolo lets several tracks be soloed together, as 4 and 7 are here. SetSoloOn clears the
  // others first, and applies the switches without a separate call to SetTrkSoloMute.
  ASSERT_TRUE(song.SetSoloOn(5));
  EXPECT_EQ(song.GetTrk(5)->GetSolo(), 1);
  EXPECT_EQ(song.GetTrk(4)->GetSolo(), 0);
  EXPECT_EQ(song.GetTrk(7)->GetSolo(), 0);
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(seq.On(i), i == 5) << i;
  // The master track cannot be soloed.
  EXPECT_FALSE(song.SetSoloOn(0));
  ASSERT_TRUE(song.SetSoloOff(5));
  EXPECT_EQ(song.IsSoloExist(), 0);
}

TEST_F(OpsTest, ChannelSoloAndMuteReachMidiTracksAndStyleParts) {
  song.GetTrk(26)->SetType(CTrk::kTypeMidi);  // channel 9 as well
  song.GetTrk(42)->SetType(CTrk::kTypeWave);  // channel 9, but no MIDI track
  // Channels repeat every 16 tracks as (index - 1) % 16, so tracks 10, 26 and 42 share channel 9.
  // Of these only 10 and 26 are MIDI tracks and sound; the style part on the channel is soloed
  // with them.
  ASSERT_TRUE(song.SetChSoloOn(0, 9));
  EXPECT_EQ(song.GetHint().kind, HintKind::kChSolo);
  // Both start with values other than the expected ones, so the comparison shows that GetHintCh
  // wrote them.
  std::uint8_t port = 1, ch = 0;
  song.GetHintCh(port, ch);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(ch, 9);
  EXPECT_EQ(song.GetStylePart(9).solo, 1);
  EXPECT_EQ(song.GetStylePart(8).solo, 0);
  EXPECT_EQ(SoundingTracks(), (std::vector<int>{0, 10, 26, 110}));  // style part 9 = core track 110

  ASSERT_TRUE(song.SetChSoloOff(0, 9));
  EXPECT_EQ(song.IsSoloExist(), 0);
  EXPECT_EQ(song.GetStylePart(9).solo, 0);

  // Channel 0 belongs to tracks 1 and 17, among others. The mute also reaches the sequencer at
  // once, with no further call by the test.
  ASSERT_TRUE(song.SetChMuteOn(0, 0));
  EXPECT_EQ(song.GetTrk(1)->GetMute(), 1);
  EXPECT_EQ(song.GetTrk(17)->GetMute(), 0);  // channel 0 but no data type
  EXPECT_EQ(song.GetTrk(2)->GetMute(), 0);   // other channels untouched
  EXPECT_FALSE(seq.On(1));
  EXPECT_TRUE(seq.On(2));

  owner.hints.clear();
  ASSERT_TRUE(song.SetChMuteOn(0, 0));  // no change: no follow-up
  EXPECT_TRUE(owner.hints.empty());
  // A real change gives the owner exactly one hint, the channel one; the switches that follow it
  // add no kSoloMute hint.
  ASSERT_TRUE(song.SetChMuteOff(0, 0));
  EXPECT_TRUE(seq.On(1));
  EXPECT_EQ(owner.hints, (std::vector<HintKind>{HintKind::kChMute}));
}

TEST_F(OpsTest, WaveTrackFollowsItsSwitch) {
  song.GetTrk(20)->SetType(CTrk::kTypeWave);
  song.SetTrkMute(20, 1);
  song.SetTrkSoloMute();
  // A wave track needs two calls: its core switch, then the volume of its wave, in that order.
  EXPECT_EQ(seq.calls, (Calls{"switch 20 off", "wave 20 muted"}));
  song.SetTrkMute(20, 0);
  song.SetTrkSoloMute();
  EXPECT_EQ(seq.calls, (Calls{"switch 20 off", "wave 20 muted", "switch 20 on", "wave 20 sounding"}));
}

// ---- Playback interlock ----

TEST_F(OpsTest, StopAndResumeAroundAnEdit) {
  // With nothing playing, StopSeq notes nothing to resume, so the matching PlaySeq stays silent
  // too.
  song.StopSeq();
  song.PlaySeq();
  EXPECT_TRUE(seq.calls.empty());  // nothing was playing

  seq.playing = 1;
  // The fake core goes on reporting play for a while after the stop. StopSeq has to wait this out,
  // or the edit would begin while the core still plays.
  seq.stopLag = 3;
  seq.playTime = 960;
  song.StopSeq();
  EXPECT_EQ(seq.playing, 0);
  EXPECT_GE(seq.polls, 4);  // polled until the core read stopped
  EXPECT_EQ(song.GetResumeFlag(), 1);
  // PlaySeq returns to the tick where playback was stopped, with chase and position, before it
  // starts. The resume flag is cleared, so a second PlaySeq would not start again.
  song.PlaySeq();
  EXPECT_EQ(seq.calls, (Calls{"stop", "locate 960 chase position", "start"}));
  EXPECT_EQ(song.GetResumeFlag(), 0);

  // Someone restarted playback in between: no second start, the flag still clears.
  seq.calls.clear();
  song.StopSeq();
  seq.PlayStart();
  // Drops the recorded stop and start, so that anything in the list afterwards comes from PlaySeq.
  seq.calls.clear();
  song.PlaySeq();
  EXPECT_TRUE(seq.calls.empty());
  EXPECT_EQ(song.GetResumeFlag(), 0);
}

// ---- Modified state, hints, progress ----

TEST_F(OpsTest, TrackSettersMarkTheSongAndRecordHints) {
  EXPECT_FALSE(owner.modified);
  EXPECT_EQ(song.GetModifyLock(), 0);
  // A refused value must not mark the song as modified.
  EXPECT_FALSE(song.SetTrkCh(3, 16));
  EXPECT_FALSE(owner.modified);
  ASSERT_TRUE(song.SetTrkName(3, "\x83\x78\x81\x5B\x83\x58"));  // Shift-JIS bytes kept as they are
  EXPECT_TRUE(owner.modified);
  EXPECT_EQ(song.GetModifyLock(), 1);
  TrkPos trk;
  BlkPos blk;
  EvntPos evnt;
  EXPECT_EQ(song.GetHint(trk, blk, evnt), HintKind::kTrkInfo);
  EXPECT_EQ(trk, song.GetTrkPos(3));
  _EDT_TRKINFO info;
  song.GetTrkInfo(3, info);
  EXPECT_EQ(info.name, "\x83\x78\x81\x5B\x83\x58");

  ASSERT_TRUE(song.SetTrkPort(4, 1));
  EXPECT_EQ(song.GetHint().kind, HintKind::kTrkPort);
  ASSERT_TRUE(song.SetTrkTranspose(4, -12));
  EXPECT_EQ(song.GetTrk(4)->GetTranspose(), -12);
  EXPECT_TRUE(song.SetTrkType(4, CTrk::kTypeWave));
  EXPECT_FALSE(song.SetTrkType(0, CTrk::kTypeWave));  // the master track has its block
  song.SetModifyLock(0);
  EXPECT_EQ(song.GetModifyLock(), 0);
}

TEST_F(OpsTest, ProgressIsForwardedToTheOwner) {
  song.SetPrgDlg();
  song.SetPrgDlgText(932);
  song.SetPrgDlgRange(0, 4000);
  song.SetPrgDlgPos(256);
  // The Spd pair works on a fixed range of 0 to 100, which is why the range call takes no
  // arguments.
  song.SetPrgDlgRangeSpd();
  song.SetPrgDlgPosSpd(50);
  song.EndPrgDlg();
  EXPECT_EQ(owner.progress, (Calls{"show", "text 932", "range 0 4000", "pos 256", "range 0 100", "pos 50", "end"}));
  CEditor orphan;  // without an owner every call is harmless
  orphan.SetPrgDlg();
  orphan.SetModify();
  EXPECT_EQ(orphan.GetModifyLock(), 1);
}

TEST_F(OpsTest, TrackArrangeRebuildsTheTable) {
  CTrk* five = song.GetTrk(5);
  CTrk* one = song.GetTrk(1);
  // The first track is placed directly behind the second: 5 goes to index 2, and the old tracks 2
  // to 4 move up to 3 to 5. The CTrk objects stay the same, so pointers remain good while indexes
  // do not.
  ASSERT_TRUE(song.SetTrkArrange(song.GetTrkPos(5), song.GetTrkPos(1)));
  EXPECT_EQ(song.GetTrk(2), five);
  EXPECT_EQ(song.GetTrk(1), one);
  EXPECT_EQ(song.GetIndexTrk(TrkPos(five)), 2);
  EXPECT_EQ(song.GetHint().kind, HintKind::kTrkArrange);
  // An empty second position means the very front, ahead of even the master track.
  ASSERT_TRUE(song.SetTrkArrange(TrkPos(five), TrkPos()));
  EXPECT_EQ(song.GetTrk(0), five);
}

// ---- What the sequencer is told ----

TEST_F(OpsTest, TrackChangesReachTheSequencer) {
  ASSERT_TRUE(song.SetTrkPort(4, 1));
  ASSERT_TRUE(song.SetTrkCh(3, 5));
  EXPECT_EQ(song.GetHint().kind, HintKind::kTrkInfo);  // a channel is track information to views
  EXPECT_FALSE(song.SetTrkCh(3, 16));                  // refused: nothing sent
  ASSERT_TRUE(song.SetTrkName(3, "Bass"));             // no sequencer business
  ASSERT_TRUE(song.SetTrkArrange(song.GetTrkPos(5), song.GetTrkPos(1)));
  // The refused channel and the new name leave no trace here; only port, channel and order concern
  // the sequencer.
  EXPECT_EQ(seq.calls, (Calls{"port 4 1", "channel 3 5", "arranged"}));
  // After the move the sequencer hears the track's new index.
  seq.calls.clear();
  ASSERT_TRUE(song.SetTrkCh(2, 7));  // the old track 5
  EXPECT_EQ(seq.calls, (Calls{"channel 2 7"}));
}

TEST_F(OpsTest, BlockHintsReachTheSequencer) {
  using Changed = std::vector<std::pair<int, CBlk*>>;
  BlkPos a = song.NewBlk(2, 0);
  BlkPos b = song.NewBlk(2, 1920);
  BlkPos c = song.NewBlk(7, 0);
  ASSERT_TRUE(a && b && c);
  const TrkPos two = song.GetTrkPos(2);
  const TrkPos seven = song.GetTrkPos(7);
  // The kind is what the owner must hear, once. The pairs of track index and block are what the
  // sequencer must hear, in that order.
  struct Case {
    const char* name;
    std::function<void()> hint;
    HintKind kind;
    Changed changed;
  };
  // A move reports the old place before the new one, but a move in place is reported once. A plain
  // resize and a track that is not in the table still reach the owner, though not the sequencer.
  const Case cases[] = {
      {"new", [&] { song.HintBlkNew(two, a); }, HintKind::kBlkNew, {{2, a.Element()}}},
      {"move to another track", [&] { song.HintBlkMove(seven, c, two, b); }, HintKind::kBlkMove,
       {{7, c.Element()}, {2, b.Element()}}},
      {"move in place", [&] { song.HintBlkMove(two, a, two, a); }, HintKind::kBlkMove, {{2, a.Element()}}},
      {"divide", [&] { song.HintBlkDiv(two, a, b); }, HintKind::kBlkDiv, {{2, a.Element()}, {2, b.Element()}}},
      {"merge", [&] { song.HintBlkMerge(two, a, two, b); }, HintKind::kBlkMerge,
       {{2, a.Element()}, {2, b.Element()}}},
      {"make real", [&] { song.HintBlkReal(seven, c); }, HintKind::kBlkReal, {{7, c.Element()}}},
      {"delete", [&] { song.HintBlkDel(seven, c); }, HintKind::kBlkDel, {{7, c.Element()}}},
      {"resize only", [&] { song.HintBlkChng(two, a); }, HintKind::kBlkChng, {}},
      {"track not in the table", [&] { song.HintBlkNew(TrkPos(), a); }, HintKind::kBlkNew, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    seq.changedBlocks.clear();
    owner.hints.clear();
    k.hint();
    EXPECT_EQ(seq.changedBlocks, k.changed);
    EXPECT_EQ(owner.hints, std::vector<HintKind>{k.kind});
  }
  // A ghost made by the song is announced as a new block.
  seq.changedBlocks.clear();
  // BlkGhost gives the hint itself, so its caller need not call HintBlkNew.
  BlkPos g = song.BlkGhost(two, a, seven, 3840);
  ASSERT_TRUE(g);
  EXPECT_EQ(seq.changedBlocks, (Changed{{7, g.Element()}}));
}

TEST_F(OpsTest, HintsAreReadBack) {
  BlkPos a = song.NewBlk(2, 0);
  BlkPos b = song.NewBlk(2, 1920);
  CRealBlk* rb = a.Element()->GetRealBlk();
  CEvnt* e = AddNote(rb, 960, 60, 10);
  const TrkPos two = song.GetTrkPos(2);
  const TrkPos three = song.GetTrkPos(3);
  TrkPos trk, trk2;
  BlkPos blk, blk2;
  EvntPos evnt;
  std::uint32_t time = 0;

  song.HintLocationChng(two, a, rb->Find(e), 480);
  EXPECT_EQ(song.GetHint().kind, HintKind::kLocationChng);
  song.GetHintLocationChng(trk, blk, evnt, time);
  EXPECT_EQ(trk, two);
  EXPECT_EQ(blk, a);
  EXPECT_EQ(evnt.Element(), e);
  EXPECT_EQ(time, 480u);

  song.HintBlkDiv(two, a, b);
  EXPECT_EQ(song.GetHint().kind, HintKind::kBlkDiv);
  song.GetHintBlkDiv(trk, blk, blk2);
  EXPECT_EQ(trk, two);
  EXPECT_EQ(blk, a);
  EXPECT_EQ(blk2, b);

  song.HintBlkMerge(two, a, three, b);
  EXPECT_EQ(song.GetHint().kind, HintKind::kBlkMerge);
  song.GetHintBlkMerge(trk, blk, trk2, blk2);
  EXPECT_EQ(trk, two);
  EXPECT_EQ(blk, a);
  EXPECT_EQ(trk2, three);
  EXPECT_EQ(blk2, b);
  // At this point evnt still holds the note read back from the location hint, so an empty result
  // shows that GetHint overwrote it.
  song.GetHint(trk, blk, evnt);
  EXPECT_FALSE(evnt);  // each hint clears the slots it does not use
}

// ---- Ghost blocks ----

class GhostTest : public OpsTest {
 protected:
  // Gives track 1 a block named Intro from 0 to 1920 with one note, as the source the ghost tests
  // copy from.
  void SetUp() override {
    srcTrk = song.GetTrkPos(1);
    src = song.NewBlk(1, 0);
    ASSERT_TRUE(src);
    src.Element()->SetName("Intro");
    src.Element()->SetTimeEnd(1920);
    AddNote(src.Element()->GetRealBlk(), 0, 60, 480);
  }
  TrkPos srcTrk;
  BlkPos src;
};

TEST_F(GhostTest, GhostShowsTheSameListAndKeepsItsOwnName) {
  BlkPos g = song.BlkGhost(srcTrk, src, song.GetTrkPos(2), 3840);
  ASSERT_TRUE(g);
  CBlk* ghost = g.Element();
  EXPECT_EQ(ghost->GetType(), CBlk::kTypeGhost);
  EXPECT_EQ(ghost->GetRealBlk(), src.Element()->GetRealBlk());
  EXPECT_EQ(ghost->GetName(), "*Intro");
  // The length is taken from the source, so the ghost placed at 3840 ends at 5760, which is also
  // the end of the song checked below.
  EXPECT_EQ(ghost->GetTimeEnd() - ghost->GetTimeTop(), 1920u);
  EXPECT_EQ(song.GetHint().kind, HintKind::kBlkNew);
  EXPECT_TRUE(owner.modified);
  // The starred name is made once, when the ghost is created; a later rename of the source does
  // not reach it.
  src.Element()->SetName("Verse");
  EXPECT_EQ(ghost->GetName(), "*Intro");
  EXPECT_TRUE(song.GetTrk(2)->IsGhostExist(src.Element()->GetRealBlk()));
  // Track 1 shows the same list, but through its home block, which does not count as a ghost.
  EXPECT_FALSE(song.GetTrk(1)->IsGhostExist(src.Element()->GetRealBlk()));
  TrkPos homeTrk;
  BlkPos home;
  // Finds the way back from a shared list to the block that is its home, skipping the ghost.
  ASSERT_TRUE(song.SrchSrcBlk(ghost->GetRealBlk(), homeTrk, home));
  EXPECT_EQ(home, src);
  EXPECT_EQ(song.GetTimeEnd(), 5760u);
}

TEST_F(GhostTest, RefusedCasesAndTypeAdoption) {
  BlkPos mstr = song.GetHeadBlkPos(song.GetTrkPos(0));
  // The master track can be neither the source nor the target of a ghost.
  EXPECT_FALSE(song.BlkGhost(song.GetTrkPos(0), mstr, song.GetTrkPos(2), 0));
  EXPECT_FALSE(song.BlkGhost(srcTrk, src, song.GetTrkPos(0), 0));
  song.GetTrk(20)->SetType(CTrk::kTypeWave);
  song.GetTrk(20)->NewAddTail();
  EXPECT_FALSE(song.BlkGhost(srcTrk, src, song.GetTrkPos(20), 0));  // other type, not empty
  CBlk* unbuilt = song.GetTrk(3)->Get(song.GetTrk(3)->NewAddTail());
  // Giving the block a list does not make it real: its type is still 0, so it cannot serve as a
  // source.
  unbuilt->SetRealBlk(src.Element()->GetRealBlk());
  EXPECT_FALSE(song.BlkGhost(song.GetTrkPos(3), BlkPos(unbuilt), song.GetTrkPos(4), 0));  // type 0

  ASSERT_EQ(song.GetTrk(30)->GetType(), CTrk::kTypeNone);
  // A track without a type takes on that of the source, here MIDI, where the wave track above was
  // refused.
  EXPECT_TRUE(song.BlkGhost(srcTrk, src, song.GetTrkPos(30), 0));
  EXPECT_EQ(song.GetTrk(30)->GetType(), CTrk::kTypeMidi);
}

TEST_F(GhostTest, GrowingABlockGrowsEveryBlockOfItsList) {
  BlkPos g = song.BlkGhost(srcTrk, src, song.GetTrkPos(2), 3840);
  CRealBlk* rb = src.Element()->GetRealBlk();
  CEvnt* inside = AddNote(rb, 100, 62, 100);
  // The note ends at 100 + 100 = 200, inside the block. The call still succeeds, as there is
  // nothing to grow.
  EXPECT_TRUE(song.ChkBlkReSize(srcTrk, src, rb->Find(inside)));
  EXPECT_EQ(src.Element()->GetTimeEnd(), 1920u);  // still inside: unchanged

  CEvnt* late = AddNote(rb, 1900, 64, 200);
  // The gate time counts: 1900 + 200 = 2100 in list time. Each block showing the list grows by its
  // own top, so the ghost ends at 3840 + 2100 = 5940.
  ASSERT_TRUE(song.ChkBlkReSize(srcTrk, src, rb->Find(late)));
  EXPECT_EQ(src.Element()->GetTimeEnd(), 2100u);
  EXPECT_EQ(g.Element()->GetTimeEnd(), 3840u + 2100u);

  // Changed through the ghost: the home block follows as well.
  CEvnt* later = AddNote(rb, 2500, 65, 0);
  ASSERT_TRUE(song.ChkBlkReSize(song.GetTrkPos(2), g, rb->Find(later)));
  EXPECT_EQ(g.Element()->GetTimeEnd(), 3840u + 2500u);
  EXPECT_EQ(src.Element()->GetTimeEnd(), 2500u);
  EXPECT_EQ(song.GetHint().kind, HintKind::kBlkChng);
}

// ---- Chord lookup ----

class ChordTest : public OpsTest {
 protected:
  // Replaces the default master events. Two chords share tick 1920, and a tempo and a shorter meta
  // event of the same type lie between chords, so that the search has to pass over them.
  void SetUp() override {
    CRealBlk* m = song.GetMstrRealBlk();
    m->Remove();
    AddChord(m, 0, 1, 0);
    AddChord(m, 1920, 2, 0);
    AddChord(m, 1920, 3, 0);
    AddMeta(m, 2000, 0x51, {0x07, 0xA1, 0x20});
    AddMeta(m, 2500, 0x7F, {0x43, 0x7B, 0x01, 9, 0, 0x7F, 0, 0});  // length 8: no chord
    AddChord(m, 3000, 4, 0);
  }
  // The tests tell chords apart by this one data byte, which AddChord fills from its third
  // argument.
  static int Root(const CEvnt* e) { return e->GetData()[3]; }
};

TEST_F(ChordTest, ChordInForceAndTheOnesAfterIt) {
  struct Case {
    std::uint32_t tick;
    int root;
    std::vector<int> next;
  };
  // At 1920 the later of the two chords, 3, is in force, and 2 no longer appears among the
  // following ones. From an earlier tick both are still to come.
  const Case cases[] = {
      {0, 1, {2, 3, 4}}, {1919, 1, {2, 3, 4}}, {1920, 3, {4}}, {2999, 3, {4}}, {3000, 4, {}}, {99999, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick);
    EvntPos pos;
    CBlk* blk = nullptr;
    CEvnt* chord = nullptr;
    ASSERT_TRUE(song.GetChord(c.tick, pos, blk, chord));
    EXPECT_EQ(blk, song.GetMstrBlk());
    EXPECT_EQ(Root(chord), c.root);
    // GetNextChord goes on from the position and block that GetChord left, so the two must be
    // called in this order. After the last chord the position is empty.
    std::vector<int> next;
    while (song.GetNextChord(pos, blk, chord)) next.push_back(Root(chord));
    EXPECT_EQ(next, c.next);
    EXPECT_FALSE(pos);
  }
}

TEST_F(ChordTest, NoChordBeforeTheFirstOne) {
  CRealBlk* m = song.GetMstrRealBlk();
  m->Remove();
  AddChord(m, 960, 1, 0);
  // Starts with a valid position, so that the check below proves that a failed search clears it.
  EvntPos pos = m->GetHeadPos();
  CBlk* blk = nullptr;
  CEvnt* chord = nullptr;
  EXPECT_FALSE(song.GetChord(0, pos, blk, chord));
  EXPECT_FALSE(pos);  // cleared first
  EXPECT_TRUE(song.GetChord(960, pos, blk, chord));
  EXPECT_FALSE(song.GetNextChord(pos, nullptr, chord));
}

}  // namespace
}  // namespace frettle
