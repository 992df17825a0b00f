#pragma once
// What the song needs from the sequencer control, without depending on playback.
//
// The playback library implements SeqLink and installs it with SetSeqLink once the sequencer is
// open; until then the default link reports "stopped", every track switch on, and ignores
// commands. Core track numbers: 0-100 song tracks, 101 + part for the style parts.

#include <cstdint>

namespace frettle {

class CBlk;

class SeqLink {
 public:
  virtual ~SeqLink() = default;
  // smcPlayStatus: 1 while the core plays, 0 when stopped.
  virtual int PlayStatus() = 0;
  // seqPlayStop / seqPlayStart.
  virtual void PlayStop() = 0;
  virtual void PlayStart() = 0;
  // seqGetPlayTime: the song tick being played.
  virtual std::uint32_t GetPlayTime() = 0;
  // seqLocate(tick, chase all, send position).
  virtual void Locate(std::uint32_t tick, bool chaseAll, bool sendPosition) = 0;
  // seqSetTrackSwitch / its getter.
  virtual void SetTrackSwitch(int track, bool on) = 0;
  virtual bool GetTrackSwitch(int track) = 0;
  // Wave playback "track volume": silence (muted) or restore the wave owned by `track`.
  virtual void WaveTrackVolume(int track, bool muted) = 0;

  // Song changes that the sequencer follows; each defaults to nothing.
  // A block of `track` was created, moved (called for its old and its new place), divided,
  // merged, made real or deleted. After a deletion `block` is only an identity: never read it.
  virtual void BlockChanged(int track, CBlk* block) { (void)track, (void)block; }
  // Track `track` now plays on `port` / on MIDI channel `channel` (0-15).
  virtual void TrackPortChanged(int track, int port) { (void)track, (void)port; }
  virtual void TrackChannelChanged(int track, int channel) { (void)track, (void)channel; }
  // The track order changed: every track's settings are to be applied again.
  virtual void TracksArranged() {}
};

// Installs `link` process-wide (nullptr restores the default); returns the previous one
// (nullptr when it was the default).
SeqLink* SetSeqLink(SeqLink* link);
// The installed link (never null).
SeqLink& GetSeqLink();

// Installs a link for the lifetime of the object (tests).
class ScopedSeqLink {
 public:
  explicit ScopedSeqLink(SeqLink* link) : previous_(SetSeqLink(link)) {}
  ~ScopedSeqLink() { SetSeqLink(previous_); }
  ScopedSeqLink(const ScopedSeqLink&) = delete;
  ScopedSeqLink& operator=(const ScopedSeqLink&) = delete;

 private:
  SeqLink* previous_;
};

}  // namespace frettle
