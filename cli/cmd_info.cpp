// frettle-cli info: the per-song settings and the measure and tempo maps of a song file.

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chords/vocabulary.h"
#include "cli/json.h"
#include "cli/song_load.h"
#include "files/doc.h"

namespace frettle::cli {
namespace {

constexpr const char* kUsage = "info FILE [--json] [--ticks T1,T2,...] [--progress]";

const char* KindText(std::uint8_t kind) {
  switch (kind) {
    case 1: return "Standard MIDI File, format 0";
    case 2: return "Standard MIDI File, format 1";
    case 3: return "VN file";
    default: return "not a supported song file";
  }
}

bool ParseTicks(const std::string& text, std::vector<std::uint32_t>& ticks) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long v = std::strtoull(item.c_str(), nullptr, 10);
    if (errno != 0 || v > 0xFFFFFFFFull) return false;
    ticks.push_back(static_cast<std::uint32_t>(v));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// The largest block end over all tracks.
std::uint32_t EndTick(const CEditor& song) {
  std::uint32_t end = 0;
  for (TrkPos t = song.GetHeadTrkPos(); t;) {
    const CTrk* trk = song.GetNextTrk(t);
    for (BlkPos b = trk->GetHeadPos(); b;) end = std::max(end, trk->GetNext(b)->GetTimeEnd());
  }
  return end;
}

std::string MsText(std::uint32_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u:%02u.%03u", ms / 60000, ms / 1000 % 60, ms % 1000);
  return buf;
}

}  // namespace

int RunInfo(const Args& args) {
  SongArgs parsed("info", {"json", "progress"}, {"ticks"});
  if (const int rc = parsed.Parse(args, kUsage); rc >= 0) return rc;
  std::vector<std::uint32_t> ticks;
  if (const auto t = parsed.Value("ticks"); t && !ParseTicks(*t, ticks)) {
    return UsageError("info", "option '--ticks' needs ticks separated by commas, e.g. 0,1920");
  }
  const bool json = parsed.Has("json");

  CK7WDoc doc;
  const bool loaded = LoadSong(doc, parsed.File(), parsed.Has("progress"));
  const CEditor& song = doc.GetSong();
  const SongSettings& s = doc.Settings();
  const int minor = s.minor != 0 ? 1 : 0;
  const std::string keyName = chords::KeyName(s.keyIndex, minor != 0);
  const std::uint32_t endTick = EndTick(song);
  const std::uint32_t lengthMs = song.TimeToMsecond(endTick);
  const std::uint8_t kind = doc.GetFileInfo().kind;

  bool ok = true;
  if (json) {
    JsonWriter w;
    w.BeginObject();
    w.Key("kind").Value(static_cast<int>(kind));
    w.Key("loaded").Value(loaded);
    w.Key("capo").Value(static_cast<int>(s.capo));
    w.Key("keyIndex").Value(s.keyIndex);
    w.Key("minor").Value(minor);
    w.Key("keyName").Value(keyName);
    w.Key("guitar").BeginObject();
    w.Key("present").Value(s.guitarPresent);
    w.Key("flag").Value(static_cast<int>(s.guitarFlag));
    w.Key("part").Value(static_cast<int>(s.guitarPart));
    w.Key("instrument").Value(static_cast<int>(s.instrument));
    w.Key("strings").BeginArray();
    for (int k = 0; k < s.stringCount; ++k) w.Value(static_cast<int>(s.strings[k]));
    w.EndArray();
    w.EndObject();
    w.Key("lyricSetup").BeginArray().Value(s.lyricSetup[0]).Value(s.lyricSetup[1]).EndArray();
    w.Key("marks").BeginArray();
    for (const RehearsalMark& m : s.marks) {
      w.BeginObject().Key("name").Value(m.name).Key("tick").Value(m.tick).EndObject();
    }
    w.EndArray();
    w.Key("endTick").Value(endTick);
    w.Key("lengthMs").Value(lengthMs);
    w.Key("tempoMap").BeginArray();
    _EDT_TIMEINFO ti;
    for (TimeInfoPos p = song.GetHeadTimeInfoPos(); song.GetNextTimeInfo(p, ti);) {
      w.BeginArray().Value(ti.time).Value(ti.msec).Value(ti.tempo).EndArray();
    }
    w.EndArray();
    w.Key("measureMap").BeginArray();
    _EDT_MEASINFO mi;
    for (MeasInfoPos p = song.GetHeadMeasInfoPos(); song.GetNextMeasInfo(p, mi);) {
      w.BeginArray().Value(mi.time).Value(mi.measClock).Value(mi.beatClock);
      w.Value(static_cast<int>(mi.numerator)).Value(static_cast<int>(mi.denominator)).EndArray();
    }
    w.EndArray();
    if (!ticks.empty()) {
      w.Key("timeToMeas").BeginArray();
      for (std::uint32_t t : ticks) {
        _EDT_MEAS m;
        song.TimeToMeas(t, m);
        w.BeginArray().Value(t).Value(m.meas).Value(m.beat).Value(m.clock).EndArray();
      }
      w.EndArray();
    }
    w.EndObject();
    ok = PrintLine(w.str());
  } else if (loaded) {
    std::string out = "File:        " + parsed.File() + "\n";
    out += "Kind:        " + std::string(KindText(kind)) + " (" + std::to_string(kind) + ")\n";
    out += "Key:         " + keyName + " (index " + std::to_string(s.keyIndex) + (minor ? ", minor" : ", major") +
           "), capo " + std::to_string(s.capo) + "\n";
    if (s.guitarPresent) {
      out += "Guitar:      part ";
      out += std::to_string(s.guitarPart);
      out += ", instrument ";
      out += std::to_string(s.instrument);
      out += s.guitarFlag ? ", chord form selectable, strings" : ", chord form fixed, strings";
      for (int k = 0; k < s.stringCount; ++k) {
        out += ' ';
        out += std::to_string(s.strings[k]);
      }
      out += "\n";
    } else {
      out += "Guitar:      no guitar information\n";
    }
    out += "Lyric setup: " + std::to_string(s.lyricSetup[0]) + ", " + std::to_string(s.lyricSetup[1]) + "\n";
    out += "Length:      " + std::to_string(endTick) + " ticks, " + MsText(lengthMs) + "\n";
    if (!s.marks.empty()) {
      out += "Marks:\n";
      for (const RehearsalMark& m : s.marks) {
        out += "  " + m.name + std::string(m.name.size() < 10 ? 10 - m.name.size() : 1, ' ') + "tick " +
               std::to_string(m.tick) + "  measure " + MeasureText(song, m.tick) + "\n";
      }
    }
    out += "Tempo map (tick, ms, us per quarter, bpm):\n";
    _EDT_TIMEINFO ti;
    for (TimeInfoPos p = song.GetHeadTimeInfoPos(); song.GetNextTimeInfo(p, ti);) {
      char line[96];
      std::snprintf(line, sizeof line, "  %10u %10u %8u %7.2f\n", ti.time, ti.msec, ti.tempo,
                    ti.tempo ? 60000000.0 / ti.tempo : 0.0);
      out += line;
    }
    out += "Measure map (measure, tick, ticks per measure, signature):\n";
    _EDT_MEASINFO mi;
    std::uint32_t number = 1;
    for (MeasInfoPos p = song.GetHeadMeasInfoPos(); song.GetNextMeasInfo(p, mi); ++number) {
      char line[96];
      std::snprintf(line, sizeof line, "  %6u %10u %6u %u/%u\n", number, mi.time, mi.measClock,
                    static_cast<unsigned>(mi.numerator), 1u << (mi.denominator & 31));
      out += line;
    }
    for (std::uint32_t t : ticks) out += "Tick " + std::to_string(t) + ": measure " + MeasureText(song, t) + "\n";
    out.pop_back();
    ok = PrintLine(out);
  }
  if (!ok) {
    std::fprintf(stderr, "frettle-cli: cannot write the output\n");
    return 1;
  }
  return loaded ? 0 : 1;
}

}  // namespace frettle::cli
