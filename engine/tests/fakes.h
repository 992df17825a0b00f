/*
 * Lets tests load a song and follow what it tells its links without a file or playback. LoadWith
 * wraps a fill function in a FunctionReader and hands it to CEditor::Load; the fill can build
 * tracks with NewTrackBlock and events with the Add helpers. RecordingSeqLink and RecordingOwner
 * turn many of the calls they receive into short strings, so that a test can compare order and
 * arguments at once.
 */
#pragma once
// Test doubles for the song's links: a reader that runs a function, a sequencer that records
// and a document that records.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/editor.h"
#include "engine/seq_link.h"
#include "engine/song_owner.h"
#include "engine/song_reader.h"

namespace frettle::test {

class FunctionReader : public SongFileReader {
 public:
  explicit FunctionReader(std::function<int(CEditor&, const _EDT_FILE&)> fn) : fn_(std::move(fn)) {}
  int Read(CEditor& song, const _EDT_FILE& file) override { return fn_(song, file); }

 private:
  std::function<int(CEditor&, const _EDT_FILE&)> fn_;
};

class RecordingSeqLink : public SeqLink {
 public:
  // While playing, PlayStatus keeps reading 1 for `stopLag` polls after PlayStop.
  int playing = 0;
  int stopLag = 0;
  std::uint32_t playTime = 0;
  std::map<int, bool> switches;  // absent: on
  std::vector<std::string> calls;

  int PlayStatus() override {
    // The lag is used up by polling: with stopLag 2 the first two polls after PlayStop return 1
    // and the third returns 0. PlayStart does not restore it, so a later stop needs a new value to
    // lag again.
    if (playing && stopRequested_ && stopLag-- <= 0) playing = 0;
    ++polls;
    return playing;
  }
  // Leaves playing alone; it drops to 0 in PlayStatus, so a caller has to poll to see the stop.
  void PlayStop() override { calls.push_back("stop"), stopRequested_ = true; }
  void PlayStart() override { calls.push_back("start"), playing = 1, stopRequested_ = false; }
  std::uint32_t GetPlayTime() override { return playTime; }
  void Locate(std::uint32_t tick, bool chase, bool position) override {
    calls.push_back("locate " + std::to_string(tick) + (chase ? " chase" : "") + (position ? " position" : ""));
  }
  void SetTrackSwitch(int track, bool on) override {
    switches[track] = on;
    calls.push_back("switch " + std::to_string(track) + (on ? " on" : " off"));
  }
  bool GetTrackSwitch(int track) override {
    // find leaves the map as it was; operator[] would insert false for an unknown track and so
    // turn it off.
    auto it = switches.find(track);
    return it == switches.end() || it->second;
  }
  void WaveTrackVolume(int track, bool muted) override {
    calls.push_back("wave " + std::to_string(track) + (muted ? " muted" : " sounding"));
  }
  // Stores the bare pointer without owning the block, so it must not be followed once the block is
  // deleted.
  void BlockChanged(int track, CBlk* block) override { changedBlocks.emplace_back(track, block); }
  void TrackPortChanged(int track, int port) override {
    calls.push_back("port " + std::to_string(track) + " " + std::to_string(port));
  }
  void TrackChannelChanged(int track, int channel) override {
    calls.push_back("channel " + std::to_string(track) + " " + std::to_string(channel));
  }
  void TracksArranged() override { calls.push_back("arranged"); }
  bool On(int track) { return GetTrackSwitch(track); }

  std::vector<std::pair<int, CBlk*>> changedBlocks;

  int polls = 0;

 private:
  bool stopRequested_ = false;
};

class RecordingOwner : public SongOwner {
 public:
  bool modified = false;
  std::vector<std::string> progress;
  std::vector<HintKind> hints;

  void SetModifiedFlag(bool m) override { modified = m; }
  void ShowProgress() override { progress.push_back("show"); }
  void SetProgressText(int id) override { progress.push_back("text " + std::to_string(id)); }
  void SetProgressRange(std::uint32_t lo, std::uint32_t hi) override {
    progress.push_back("range " + std::to_string(lo) + " " + std::to_string(hi));
  }
  void SetProgressPos(std::uint32_t pos) override { progress.push_back("pos " + std::to_string(pos)); }
  void EndProgress() override { progress.push_back("end"); }
  void OnSongHint(HintKind kind) override { hints.push_back(kind); }
};

// Meta event helpers for readers written in tests.
inline CEvnt* AddMeta(CRealBlk* rb, std::uint32_t time, std::uint8_t type, std::vector<std::uint8_t> bytes) {
  // Appends without looking at time, so calls have to come in time order if the list is to be
  // sorted. The returned event still belongs to the list.
  CEvnt* e = rb->NewAddTail();
  e->SetMeta(time, type, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  return e;
}

// power is the exponent of the denominator, as in standard MIDI files: 6/8 is num 6, power 3.
inline CEvnt* AddTs(CRealBlk* rb, std::uint32_t time, std::uint8_t num, std::uint8_t power) {
  return AddMeta(rb, time, 0x58, {num, power, 24, 8});
}

// Stores the low 24 bits, high byte first: 500000 is 0x07A120 and becomes 07 A1 20.
inline CEvnt* AddTempo(CRealBlk* rb, std::uint32_t time, std::uint32_t usec) {
  return AddMeta(rb, time, 0x51,
                 {static_cast<std::uint8_t>(usec >> 16), static_cast<std::uint8_t>(usec >> 8),
                  static_cast<std::uint8_t>(usec)});
}

// ch is ORed into the status, so it must be 0 to 15; a larger value could spill into the message
// kind.
inline CEvnt* AddNote(CRealBlk* rb, std::uint32_t time, std::uint8_t key, std::uint32_t gate, std::uint8_t ch = 0) {
  CEvnt* e = rb->NewAddTail();
  e->SetStatus(static_cast<std::uint8_t>(0x90 | ch));
  e->SetPost1(key);
  e->SetPost2(100);
  e->SetTime(time);
  e->SetGateTime(gate);
  return e;
}

// Builds seven bytes with the 43 7B 01 prefix, the form that IsChordEvnt accepts.
inline CEvnt* AddChord(CRealBlk* rb, std::uint32_t time, std::uint8_t root, std::uint8_t type) {
  return AddMeta(rb, time, 0x7F, {0x43, 0x7B, 0x01, root, type, 0x7F, 0x00});
}

// A block with a new event list appended to track `index` (as the file reader does).
inline CRealBlk* NewTrackBlock(CEditor& song, int index, std::uint32_t top = 0) {
  // The track must already exist. Each call adds one more block to it and returns that block's own
  // list for the caller to fill.
  CRealBlk* rb = song.NewAddTailRealBlk();
  CTrk* t = song.GetTrk(index);
  t->SetType(CTrk::kTypeMidi);
  CBlk* b = t->Get(t->NewAddTail());
  b->Set(top, rb, CBlk::kTypeReal);
  return rb;
}

// Loads a song whose content `fill` builds on the master event list and the song.
inline int LoadWith(CEditor& song, std::uint8_t kind, std::function<void(CEditor&, CRealBlk*)> fill) {
  FunctionReader reader([&](CEditor& s, const _EDT_FILE&) {
    fill(s, s.GetMstrRealBlk());
    return 1;
  });
  _EDT_FILE file;
  file.kind = kind;
  return song.Load(file, reader);
}

}  // namespace frettle::test
