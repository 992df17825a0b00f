// frettle-cli devices, play and render: the output devices, live playback through the
// sequencer with a terminal play-along (chord changes and lyric syllables as they are reached),
// and the same playback on the manual clock rendered into a WAV file.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chords/vocabulary.h"
#include "cli/commands.h"
#include "cli/song_load.h"
#include "files/doc.h"
#include "platform/text.h"
#include "playback/core/playback_core.h"
#include "playback/devices/recorder_device.h"
#include "playback/devices/system_devices.h"
#include "playback/links.h"
#include "playback/sequencer.h"

namespace frettle::cli {
namespace {

using playback::Nanos;
using playback::kNanosPerMilli;

constexpr const char* kPlayUsage =
    "play FILE [--device N|NAME|none] [--from TICK | --from-measure M] [--loop A:B] [--relative-tempo PERMILLE] "
    "[--transpose N] [--mute TRACK]... [--metronome] [--record OUT.jsonl] [--duration SECONDS] [--soundfont SF2]";
constexpr const char* kRenderUsage =
    "render FILE OUT.wav [--from TICK | --from-measure M] [--loop A:B --duration SECONDS] [--relative-tempo PERMILLE] "
    "[--transpose N] [--mute TRACK]... [--metronome] [--record OUT.jsonl] [--soundfont SF2] [--quiet]";
constexpr const char* kDevicesUsage = "devices [--probe]";

// The signal handler can do little more than set a flag, so it stores here and the loop in Run
// polls the value between steps and leaves in the normal way.
std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) { g_interrupted.store(true); }

// Optional members keep "not given" apart from a real zero: "--from 0" still counts as given and
// so clashes with --from-measure. ParseOptions has checked the ranges by the time Run reads them.
struct PlayOptions {
  std::string file;
  std::string wav;
  std::optional<std::string> device;
  std::optional<std::uint32_t> from_tick;
  std::optional<std::uint32_t> from_measure;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  int relative_tempo = 0;
  int transpose = 0;
  std::vector<int> mute;
  bool metronome = false;
  std::string record;
  double duration = 0;  // seconds; 0: until the song ends
  std::string soundfont;
  bool quiet = false;
};

// The whole text has to be a decimal number within lo and hi: "12x" fails because strtol stops at
// the x. On failure out keeps its old value. errno is cleared first because strtol sets it on
// overflow but does not reset it on success.
bool ParseInt(const std::string& text, long lo, long hi, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Returns -1 to go on, otherwise the exit code.
int ParseOptions(const char* command, const char* usage, const Args& args, bool render, PlayOptions& o) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (a == "--help" || a == "-h") {
      std::printf("Usage: frettle-cli %s\n", usage);
      return 0;
    }
    // Whatever does not begin with "--" is taken as a file name, so files and options may be mixed
    // in any order; the count is checked after the loop.
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
      files.push_back(a);
      continue;
    }
    std::string value;
    bool has_value = false;
    // Splitting at the first '=' lets the value itself contain one: "--record=a=b" gives the value
    // "a=b". From here on a holds the bare option name, which the comparisons and messages below
    // rely on.
    if (const auto eq = a.find('='); eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      has_value = true;
    }
    // Fetches the value from after the '=' or else from the next argument, moving i past it. The
    // next argument is taken as it stands, even with a leading dash, so that "--transpose -3"
    // works. Options without a value must not call it, or they would swallow the following word.
    auto take = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    auto bad = [&](const std::string& why) { return UsageError(command, "option '" + a + "' " + why); };
    long n = 0;
    if (a == "--metronome") {
      o.metronome = true;
    } else if (a == "--quiet" && render) {
      o.quiet = true;
    } else if (a == "--device" && !render) {
      if (!take()) return bad("needs a value");
      o.device = value;
    } else if (a == "--from") {
      // The upper bound keeps ticks within a signed 32-bit range, so the cast to uint32_t loses
      // nothing.
      if (!take() || !ParseInt(value, 0, 0x7FFFFFFF, n)) return bad("needs a tick (0 or more)");
      o.from_tick = static_cast<std::uint32_t>(n);
    } else if (a == "--from-measure") {
      if (!take() || !ParseInt(value, 1, 1000000, n)) return bad("needs a measure number (1 or more)");
      o.from_measure = static_cast<std::uint32_t>(n);
    } else if (a == "--loop") {
      long lo = 0, hi = 0;
      // A missing value and a value without a colon both end up as npos and share one message.
      const auto colon = take() ? value.find(':') : std::string::npos;
      // The loop must span at least two ticks: "480:481" is refused and "480:482" accepted.
      if (colon == std::string::npos || !ParseInt(value.substr(0, colon), 0, 0x7FFFFFFF, lo) ||
          !ParseInt(value.substr(colon + 1), 0, 0x7FFFFFFF, hi) || hi <= lo + 1) {
        return bad("needs A:B, two ticks with B > A + 1");
      }
      o.loop = {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)};
    } else if (a == "--relative-tempo") {
      if (!take() || !ParseInt(value, -900, 3000, n)) return bad("needs a per-mille offset from -900 to 3000");
      o.relative_tempo = static_cast<int>(n);
    } else if (a == "--transpose") {
      if (!take() || !ParseInt(value, -24, 24, n)) return bad("needs semitones from -24 to 24");
      o.transpose = static_cast<int>(n);
    } else if (a == "--mute") {
      if (!take() || !ParseInt(value, 1, 100, n)) return bad("needs a track number from 1 to 100");
      o.mute.push_back(static_cast<int>(n));
    } else if (a == "--record") {
      if (!take() || value.empty()) return bad("needs a file name");
      o.record = value;
    } else if (a == "--duration") {
      // The smallest accepted value is 1, which leaves 0 free to mean "no limit" in Run.
      if (!take() || !ParseInt(value, 1, 86400, n)) return bad("needs seconds from 1 to 86400");
      o.duration = static_cast<double>(n);
    } else if (a == "--soundfont") {
      if (!take() || value.empty()) return bad("needs a file name");
      o.soundfont = value;
    } else {
      return UsageError(command, "unknown option '" + a + "'");
    }
  }
  const std::size_t want = render ? 2 : 1;
  if (files.size() != want) return UsageError(command, render ? "needs FILE and OUT.wav" : "needs one FILE");
  o.file = files[0];
  if (render) o.wav = files[1];
  if (o.from_tick && o.from_measure) return UsageError(command, "give --from or --from-measure, not both");
  // A loop can keep the play position from ever passing the song's end, and a render would then
  // write audio until interrupted; the time limit gives it an end.
  if (render && o.loop && o.duration == 0) return UsageError(command, "a looping render needs --duration SECONDS");
  return -1;
}

// Which entry of the device list --device names: a number, a name (exact, then part of one,
// ignoring case) or "none".
std::optional<int> ResolveDevice(const playback::OutputDeviceList& list, const std::string& name) {
  // The index one past the last device stands for "no device", here and in Run.
  if (name == "none" || name == playback::kNoDeviceName) return list.Count();
  long n = 0;
  // Count() itself is within the range: with three devices, 0 to 2 pick one and 3 means none.
  // Numbers are tried before names, so a device whose whole name is such a number cannot be chosen
  // by that name.
  if (ParseInt(name, 0, list.Count(), n)) return static_cast<int>(n);
  auto lower = [](std::string s) {
    // std::tolower is undefined for negative values, and the bytes of a non-ASCII name may be
    // negative as plain char, hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // Exact names get a full pass of their own before partial ones; otherwise "Synth" could pick an
  // earlier "Synth 2". Among partial matches the first in list order wins.
  for (int i = 0; i < list.Count(); ++i)
    if (list.Name(i) == name) return i;
  for (int i = 0; i < list.Count(); ++i)
    if (lower(list.Name(i)).find(lower(name)) != std::string::npos) return i;
  return std::nullopt;
}

// The sung text of a lyric event (Shift-JIS), without the karaoke markup: line and page marks
// dropped, readings in ( ) or [ ] left out, "^" a blank, "\" quoting the next byte.
std::string LyricText(const std::uint8_t* p, std::uint32_t n, bool& reading) {
  // For example, "sky(sora)^" gives "sky": the bracket switches reading on, "sora" is passed over,
  // the closing bracket switches it off, and the blank from "^" is trimmed at the end. The flag
  // belongs to the caller, so a reading may open in one event and close in a later one.
  std::string out;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t b = p[i];
    // Lead bytes are 0x81 to 0x9F and 0xE0 upwards; 0xA1 to 0xDF are single-byte katakana. Pairs
    // must be handled before the switch, since a second byte can equal a markup character: 0x95
    // 0x5C is one character, not a backslash. A lead byte at the very end has no partner and falls
    // through to the switch.
    if (b >= 0x81 && b != 0xA0 && (b < 0xA1 || b > 0xDF) && i + 1 < n) {  // a double-byte character
      if (!reading) out.append({static_cast<char>(b), static_cast<char>(p[i + 1])});
      ++i;
      continue;
    }
    switch (b) {
      case '\r': case '\n': case '%': case '/': case '<': case '>': break;
      case '(': case '[': reading = true; break;
      case ')': case ']': reading = false; break;
      case '^': if (!reading) out += ' '; break;
      case '\\':
        // The quoted byte is copied without being looked at, so "\(" prints a bracket and does not
        // open a reading. A backslash at the very end adds nothing.
        if (i + 1 < n && !reading) out += static_cast<char>(p[i + 1]);
        ++i;
        break;
      default:
        // Control bytes that are not named above are dropped as well.
        if (!reading && b >= 0x20) out += static_cast<char>(b);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The terminal play-along: chord changes and lyric syllables of the song in tick order, printed
// as the play position reaches them; a jump back (a loop wrap) starts again from there.
class PlayAlong {
 public:
  // Everything is collected and sorted up front, so Reached only has to move an index forward. The
  // song is kept by reference and must outlive the object.
  PlayAlong(const CEditor& song, int transpose) : song_(song) {
    if (const CRealBlk* master = song.GetMstrRealBlk()) {
      for (EvntPos p = master->GetHeadPos(); p;) {
        const CEvnt& e = *master->GetNext(p);
        if (!IsChordEvnt(e)) continue;
        const std::uint8_t* d = e.GetData();
        const chords::ChordData chord{d[3], d[4], d[5], d[6]};
        // The chord name is built with the same transposition the sequencer gets, so the printed
        // chords match what sounds.
        Add(e.GetTime(), "chord", chords::GetChordName(chord, transpose, 0).name);
      }
    }
    bool reading = false;  // inside a (reading), which carries over to the next event
    for (int t = 0; t < kTrkMax; ++t) {
      const CTrk* trk = song.GetTrk(t);
      if (!trk) continue;
      for (BlkPos bp = trk->GetHeadPos(); bp;) {
        const CBlk* blk = trk->GetNext(bp);
        for (EvntPos ep = blk->GetHeadPos(); ep;) {
          const CEvnt& e = *blk->GetNext(ep);
          // Status 0xFF with type 0x05 is the lyric meta event of standard MIDI files.
          if (e.GetStatus() != 0xFF || e.GetMetaType() != 0x05 || e.GetSzData() == 0) continue;
          const std::string text = SjisToUtf8(LyricText(e.GetData(), e.GetSzData(), reading));
          // Event times inside a track block count from the block's start, so the block's time is
          // added: an event at 120 in a block at 1920 lands on 2040. Events with nothing left but
          // blanks once the markup is gone are not listed.
          if (text.find_first_not_of(' ') != std::string::npos) Add(blk->GetTimeTop() + e.GetTime(), "lyric", text);
        }
      }
    }
    // The sort must be stable: chords were added first and so stay ahead of lyrics on the same
    // tick, and syllables sharing a tick keep their order.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.tick < b.tick; });
  }

  void Reached(std::uint32_t tick) {
    // A tick lower than the last one means playback jumped back. The index is found afresh from
    // the start, stopping at the first item not before tick, so one exactly on tick is still
    // printed below.
    if (tick < last_) {
      next_ = 0;
      while (next_ < items_.size() && items_[next_].tick < tick) ++next_;
    }
    last_ = tick;
    // One call may print several items, because the position can pass more than one between two
    // polls.
    while (next_ < items_.size() && items_[next_].tick <= tick) {
      const Item& it = items_[next_++];
      _EDT_MEAS m;
      song_.TimeToMeas(it.tick, m);
      std::printf("%8u  %4u:%u  %s  %s\n", it.tick, m.meas, m.beat, it.kind, it.text.c_str());
    }
    // Without the flush, lines would sit in the buffer when stdout is a pipe and appear long after
    // the music.
    std::fflush(stdout);
  }
  // Drops items before the starting tick without printing them; otherwise the first Reached call
  // of a playback begun mid-song would print everything up to there. It moves forward only, so it
  // belongs before the first Reached.
  void SkipBefore(std::uint32_t tick) {
    while (next_ < items_.size() && items_[next_].tick < tick) ++next_;
    last_ = tick;
  }

 private:
  struct Item {
    std::uint32_t tick;
    // Points to a string literal, so nothing has to own or free it.
    const char* kind;
    std::string text;
  };
  void Add(std::uint32_t tick, const char* kind, std::string text) { items_.push_back({tick, kind, std::move(text)}); }

  const CEditor& song_;
  std::vector<Item> items_;
  std::size_t next_ = 0;
  std::uint32_t last_ = 0;
};

// Holds the signal handlers for the length of the playback and puts the previous ones back on
// destruction. Run creates it after loading, so until then Ctrl-C keeps whatever action it had
// before.
class InterruptGuard {
 public:
  InterruptGuard() {
    // Cleared before the handlers go in; clearing afterwards could lose an interrupt that had just
    // arrived.
    g_interrupted.store(false);
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
  }
  ~InterruptGuard() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

// Opened sequencer, closed on every way out.
struct SequencerSession {
  // In Run this object is declared after the clock and the device lists, so it is destroyed before
  // them and seqClose still finds them alive. Keep that order of declarations.
  ~SequencerSession() { seqClose(); }
};

// Play and render share one path: choose clock and device, open the sequencer, load the song, set
// the playback state, then step and poll until the end, the time limit or an interrupt. They
// differ in who moves time on: the render advances a manual clock itself, while play sleeps beside
// the sequencer.
int Run(const PlayOptions& o, bool render) {
  const char* command = render ? "render" : "play";
  playback::SynthOptions synth;
  synth.soundfont = o.soundfont;

  playback::ManualClock manual;
  std::unique_ptr<playback::SynthRenderer> renderer;
  playback::BorrowedDeviceList render_list;
  std::unique_ptr<playback::SystemDeviceList> system_list;
  SeqEnvironment env;
  int out_device = 0;
  if (render) {
    std::string error;
    renderer = playback::SynthRenderer::Open(o.wav, synth, manual.Now(), &error);
    if (!renderer) {
      std::fprintf(stderr, "frettle-cli: %s\n", error.c_str());
      return 1;
    }
    render_list.Add(playback::kBuiltInSynthName, renderer.get());
    env.clock = &manual;
    env.devices = &render_list;
  } else {
    system_list = std::make_unique<playback::SystemDeviceList>(synth);
    const std::optional<int> index = ResolveDevice(*system_list, o.device.value_or("0"));
    // Dereferencing o.device is sound here: the default "0" resolves even with an empty list, so a
    // failed lookup implies that a name was given.
    if (!index) return UsageError(command, "no output device '" + *o.device + "' (see 'frettle-cli devices')");
    out_device = *index;
    env.devices = system_list.get();
  }

  if (!seqOpen(env)) return 1;
  SequencerSession session;
  const int failed = seqApplyStartupSettings(SeqStartupSettings{out_device});
  // A device that does not open is not fatal: the error is reported and the play-along still runs.
  if (failed && system_list && !system_list->last_error().empty()) {
    std::fprintf(stderr, "frettle-cli: %s: %s; playing on without it\n", system_list->Name(out_device).c_str(),
                 system_list->last_error().c_str());
  }
  std::unique_ptr<playback::RecorderDevice> recorder;
  if (!o.record.empty()) {
    recorder = playback::RecorderDevice::Open(o.record, 0);
    if (!recorder) {
      std::fprintf(stderr, "frettle-cli: cannot create %s\n", o.record.c_str());
      return 1;
    }
    seqSetPortMonitor(0, recorder.get());
  }

  CK7WDoc doc;
  doc.SetPlaybackLink(&seqSongLink());
  if (!LoadSong(doc, o.file, false)) return 1;
  CEditor& song = doc.GetSong();

  seqSetRelativeTempo(o.relative_tempo);
  seqSetTranspose(o.transpose);
  // The mute flags are all set first, and SetTrkOnOff then runs once for the whole batch.
  for (int t : o.mute) song.SetTrkMute(t, 1);
  if (!o.mute.empty()) song.SetTrkOnOff();
  seqSetMetronome(o.metronome);

  std::uint32_t from = o.from_tick.value_or(0);
  // Measures are typed from 1 but MeasToTime counts from 0, so measure 1 becomes 0.
  if (o.from_measure) from = song.MeasToTime(*o.from_measure - 1, 0, 0);
  const std::uint32_t end = song.GetTimeEnd();
  seqLocate(from, true, true);
  if (o.loop) {
    seqSetLoopStart(o.loop->first);
    seqSetLoopEnd(o.loop->second);
  } else {
    // With no loop asked for, both ends go to the same tick, which leaves an empty range.
    seqSetLoopStart(from);
    seqSetLoopEnd(from);
  }

  PlayAlong along(song, o.transpose);
  along.SkipBefore(from);
  const bool print = !render || !o.quiet;
  if (!render) {
    std::fprintf(stderr, "frettle-cli: playing %s on %s from tick %u (measure %s), Ctrl-C stops\n", o.file.c_str(),
                 out_device < system_list->Count() ? system_list->Name(out_device).c_str() : playback::kNoDeviceName,
                 from, MeasureText(song, from).c_str());
  }

  InterruptGuard guard;
  // The time limit is measured on the clock that drives playback, so "--duration 5" in a render
  // means five seconds of audio, however quickly they are made.
  playback::Clock& clock = render ? static_cast<playback::Clock&>(manual) : seqCore()->clock();
  const Nanos started = clock.Now();
  const auto wall_start = std::chrono::steady_clock::now();
  // Five seconds become 5,000,000,000 nanoseconds; 0 switches the test in the loop off.
  const Nanos limit = o.duration > 0 ? static_cast<Nanos>(o.duration * 1e9) : 0;
  seqPlayStart();
  for (;;) {
    if (render) {
      // Each round moves the manual clock on by 100 ms with no sleep, which is how a render can
      // outrun real time. The stop conditions are looked at once per round, so playback may run
      // past them by up to about one step.
      seqRunFor(100 * kNanosPerMilli);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the chord view's polling timer
    }
    const std::uint32_t t = seqGetPlayTime();
    // Printing comes before the stop test so that items reached in the last step still appear; the
    // position is capped at the song's end.
    if (print) along.Reached(std::min(t, end));
    if (t > end || g_interrupted.load() || (limit && clock.Now() - started >= limit)) break;
  }
  // Stopping is not immediate, so the status is polled until it clears, and the position is read
  // after that.
  seqPlayStop();
  while (smcPlayStatus()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::uint32_t stopped_at = seqGetPlayTime();
  seqWaitSent();  // the silencing reaches the device and the recorder
  // Nothing else moves the manual clock, so the render steps it 10 ms further after the stop.
  if (render) seqRunFor(10 * kNanosPerMilli);
  // The monitor is detached before the flush and before the recorder is destroyed, because the
  // sequencer stays open until session goes, which is later.
  seqSetPortMonitor(0, nullptr);
  if (recorder) recorder->Flush();

  if (render) {
    const Nanos audio_end = manual.Now();
    const bool ok = renderer->Finish(audio_end);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    // The length comes from the frames in the renderer: 96000 frames at 48000 per second are 2.00
    // s.
    const double seconds = static_cast<double>(renderer->frames()) / renderer->sample_rate();
    std::fprintf(stderr, "frettle-cli: rendered %.2f s of audio to %s in %.2f s (%.1f times real time)\n", seconds,
                 o.wav.c_str(), wall, wall > 0 ? seconds / wall : 0.0);
    if (!ok) {
      std::fprintf(stderr, "frettle-cli: writing %s failed\n", o.wav.c_str());
      return 1;
    }
  } else {
    std::fprintf(stderr, "frettle-cli: stopped at tick %u (measure %s)%s\n", stopped_at,
                 MeasureText(song, stopped_at).c_str(), g_interrupted.load() ? ", interrupted" : "");
  }
  // Lost messages make the recording incomplete but do not change the exit code.
  if (recorder && recorder->Dropped()) {
    std::fprintf(stderr, "frettle-cli: the recorder lost %llu messages\n",
                 static_cast<unsigned long long>(recorder->Dropped()));
  }
  return 0;
}

}  // namespace

int RunDevices(const Args& args) {
  bool probe = false;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::printf("Usage: frettle-cli %s\n", kDevicesUsage);
      return 0;
    }
    if (a != "--probe") return UsageError("devices", "unknown argument '" + a + "'");
    probe = true;
  }
  playback::SystemDeviceList list;
  // The loop runs one past the last device on purpose: that extra line is the "no device" entry,
  // and the printed numbers are the ones --device accepts.
  for (int i = 0; i <= list.Count(); ++i) std::printf("%d  %s\n", i, list.Name(i).c_str());
  if (!probe) return 0;
  // Whether the built-in synthesizer can reach an audio output here.
  if (list.Open(0)) {
    std::printf("audio output: available\n");
    return 0;
  }
  // The exit code 1 lets a script tell from the probe whether there is an audio output.
  std::printf("audio output: none (%s)\n", list.last_error().c_str());
  return 1;
}

int RunPlay(const Args& args) {
  PlayOptions o;
  // Any result from 0 up ends the command, including the 0 that --help returns; -1 alone goes on
  // to Run.
  if (const int rc = ParseOptions("play", kPlayUsage, args, false, o); rc >= 0) return rc;
  return Run(o, false);
}

int RunRender(const Args& args) {
  PlayOptions o;
  if (const int rc = ParseOptions("render", kRenderUsage, args, true, o); rc >= 0) return rc;
  return Run(o, true);
}

}  // namespace frettle::cli
