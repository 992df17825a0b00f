// Every real MIDI file loads and agrees with an independent reader (midicsv): note count, tempo
// map and track names, after the conversions our loader makes (480 ticks per quarter note, a
// track per chunk and channel, conductor events of later chunks in the master block).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/doc.h"
#include "platform/message.h"

namespace frettle::test {
namespace {

// Runs midicsv on each file, predicts from its rows what the loader should build, then loads the
// same file through CK7WDoc and compares the two. RunMidicsv splits the output into rows, Expect
// replays them with the loader's rules for tracks, names and tempos, and the test walks the loaded
// song's tracks and tempo map. Ticks stay in the file's own division until Expect converts them.
// Track numbers must be handed out in exactly the loader's order, or names are compared against
// the wrong tracks.
struct CsvEvent {
  int track;  // midicsv's track number: 1 is the first chunk
  std::uint64_t tick;
  std::string type;
  std::string rest;
};

bool RunMidicsv(const std::string& path, std::vector<CsvEvent>& events, int& division) {
  // The quotes keep spaces in a file name from splitting it into several shell arguments.
  const std::string command = "midicsv '" + path + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  // A non-zero exit status rejects the output as a whole, even if some rows had arrived.
  if (pclose(pipe) != 0) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    CsvEvent e;
    // A row such as "2, 480, Note_on_c, 0, 60, 100" splits at its first three separators: track 2,
    // tick 480, the type, and "0, 60, 100" as the rest. Rows like Start_track have no third
    // separator and get an empty rest.
    std::size_t a = line.find(", "), b = line.find(", ", a + 2), c = line.find(", ", b + 2);
    if (a == std::string::npos || b == std::string::npos) continue;
    e.track = std::stoi(line.substr(0, a));
    e.tick = std::stoull(line.substr(a + 2, b - a - 2));
    e.type = line.substr(b + 2, c == std::string::npos ? std::string::npos : c - b - 2);
    e.rest = c == std::string::npos ? "" : line.substr(c + 2);
    // The division is the last field of the header row. Without such a row the caller's value
    // stays as it was.
    if (e.type == "Header") division = std::stoi(e.rest.substr(e.rest.rfind(", ") + 2));
    events.push_back(std::move(e));
  }
  return true;
}

// midicsv's quoted text: "" is a quote, \\ a backslash, \ooo an octal byte.
std::string Unquote(const std::string& quoted) {
  std::string out;
  // Starts after the opening quote and stops before the closing one, so an empty text gives an
  // empty string.
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '"' && quoted[i + 1] == '"') {
      out += '"';
      ++i;
    } else if (quoted[i] == '\\' && i + 1 < quoted.size() - 1 && quoted[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (quoted[i] == '\\' && i + 3 < quoted.size() - 1) {
      // The three digits are read in base 8: \344 becomes the byte 228.
      out += static_cast<char>(std::stoi(quoted.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += quoted[i];
    }
  }
  return out;
}

bool IsChannelType(const std::string& t) {
  // Each of these types has the channel as the first field of its rest, which Channel relies on.
  return t == "Note_on_c" || t == "Note_off_c" || t == "Control_c" || t == "Program_c" || t == "Pitch_bend_c" ||
         t == "Channel_aftertouch_c" || t == "Poly_aftertouch_c";
}

int Channel(const CsvEvent& e) { return std::stoi(e.rest.substr(0, e.rest.find(','))); }
// Meant for note rows, where the velocity is the last field.
int Velocity(const CsvEvent& e) { return std::stoi(e.rest.substr(e.rest.rfind(", ") + 2)); }

struct Expected {
  std::uint32_t notes = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tempos;  // tick, tempo, in master order
  std::map<int, std::string> names;                               // track index -> name
};

// What the loader should make of a format-1 file, worked out from midicsv's events.
Expected Expect(const std::vector<CsvEvent>& all, int division) {
  Expected x;
  // The ordered map visits chunks by number, which fixes the track numbering. Its pointers refer
  // into the caller's list, which must stay unchanged meanwhile.
  std::map<int, std::vector<const CsvEvent*>> chunks;
  for (const CsvEvent& e : all)
    if (e.track >= 1 && e.type != "Start_track" && e.type != "End_track") chunks[e.track].push_back(&e);
  std::vector<std::tuple<std::uint32_t, int, std::uint32_t>> laterTempos;  // tick, order, tempo
  int nextTrack = 1, order = 0;
  for (auto& [number, events] : chunks) {
    // Compared by number and not by position, so an empty first chunk doesn't turn the second into
    // the conductor chunk.
    const bool first = number == 1;
    std::map<int, int> slotTrack;  // this chunk's channel slots
    int current = 0;
    // Slots are channel + 1, leaving 0 for "none yet". The current slot moves only when a track is
    // created: after channels 0, 1 and 0 again it is still slot 2.
    auto ensure = [&](int slot) {
      if (!slotTrack.count(slot)) {
        slotTrack[slot] = nextTrack++;
        current = slot;
      }
      return slotTrack[slot];
    };
    auto firstChannelAfter = [&](std::size_t i) {
      for (std::size_t j = i + 1; j < events.size(); ++j)
        if (IsChannelType(events[j]->type)) return Channel(*events[j]) + 1;
      return 1;
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
      const CsvEvent& e = *events[i];
      // Converts the absolute tick, so rounding never adds up: at division 384, tick 4 becomes 5,
      // whereas four single ticks rounded down one by one would give 4.
      const auto tick = static_cast<std::uint32_t>(e.tick * 480 / division);
      if (IsChannelType(e.type)) {
        // A note-on with velocity 0 ends a note. Note ends neither count as notes nor create a
        // track, even on a channel not used before in the chunk.
        const bool ends = e.type == "Note_off_c" || (e.type == "Note_on_c" && Velocity(e) == 0);
        if (!ends) ensure(Channel(e) + 1);
        if (e.type == "Note_on_c" && !ends) ++x.notes;
        continue;
      }
      const bool sys = e.type.rfind("System_exclusive", 0) == 0;
      if (!sys && first) {
        if (e.type == "Tempo") x.tempos.emplace_back(tick, static_cast<std::uint32_t>(std::stoul(e.rest)));
        continue;
      }
      // Later tempos and time signatures belong to the master block. They must leave the loop
      // before ensure, or they would use up a track number and shift all tracks after them.
      if (e.type == "Tempo") {
        laterTempos.emplace_back(tick, order++, static_cast<std::uint32_t>(std::stoul(e.rest)));
        continue;
      }
      if (e.type == "Time_signature") continue;
      // Before any track exists in the chunk, an event joins the channel that comes next: a title
      // ahead of a first message on channel 3 goes to slot 4.
      const int slot = current ? current : firstChannelAfter(i);
      const int track = ensure(slot);
      // A later text at tick 0 replaces an earlier one, so the last one names the track.
      if ((e.type == "Title_t" || e.type == "Text_t") && tick == 0) x.names[track] = Unquote(e.rest);
    }
  }
  std::stable_sort(laterTempos.begin(), laterTempos.end());
  // Merge into the master order: after every master event at the same or an earlier tick.
  for (const auto& [tick, ord, tempo] : laterTempos) {
    // upper_bound places a tempo behind those already at its tick, which matters because the last
    // one at a tick takes effect.
    auto at = std::upper_bound(x.tempos.begin(), x.tempos.end(), tick,
                               [](std::uint32_t t, const auto& p) { return t < p.first; });
    x.tempos.insert(at, {tick, tempo});
  }
  return x;
}

TEST(RealFiles, AgreeWithAnIndependentReader) {
  if (std::system("midicsv --help >/dev/null 2>&1 </dev/null") == 127) GTEST_SKIP() << "midicsv is not installed";
  const std::filesystem::path folder = FRETTLE_SHARED_DIR "/midi/real";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".mid") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  // A fixed count keeps an incomplete folder from passing with fewer comparisons.
  ASSERT_EQ(files.size(), 31u);

  RecordingMessageSink sink;
  ScopedMessageSink scoped(&sink);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::vector<CsvEvent> csv;
    int division = 0;
    ASSERT_TRUE(RunMidicsv(path.string(), csv, division));
    // Expect divides by this value, which is still 0 if no header row was found.
    ASSERT_GT(division, 0);
    const Expected x = Expect(csv, division);

    CK7WDoc doc;
    ASSERT_TRUE(doc.Load(path.string()));
    const CEditor& song = doc.GetSong();

    std::uint32_t notes = 0;
    for (int t = 1; t < kTrkMax; ++t) {
      const CTrk* trk = song.GetTrk(t);
      for (BlkPos b = trk->GetHeadPos(); b;) {
        const CBlk* blk = trk->GetNext(b);
        // A note and its end are one event in the song, so counting note-ons counts whole notes.
        for (EvntPos p = blk->GetHeadPos(); p;) notes += (blk->GetNext(p)->GetStatus() >> 4) == 0x9;
      }
      const auto name = x.names.find(t);
      // Tracks without an expected name are checked too and must be unnamed.
      EXPECT_EQ(trk->GetName(), name == x.names.end() ? "" : name->second) << "track " << t;
    }
    EXPECT_EQ(notes, x.notes);

    // The tempo map: one entry per tick (the last tempo given at a tick holds), milliseconds
    // as the exact sum of the segments before.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map = {{0, 500000}};
    for (const auto& [tick, tempo] : x.tempos) {
      // A tempo at tick 0 overwrites the 500000 default in the same way. Tempos at 0, 960 and 960
      // therefore leave two entries.
      if (tick == map.back().first) map.back().second = tempo;
      else map.emplace_back(tick, tempo);
    }
    ASSERT_EQ(song.GetTimeInfoCount(), map.size());
    double ms = 0;
    _EDT_TIMEINFO ti;
    TimeInfoPos pos = song.GetHeadTimeInfoPos();
    for (std::size_t i = 0; i < map.size(); ++i) {
      ASSERT_TRUE(song.GetNextTimeInfo(pos, ti));
      // Tempo is microseconds per quarter note of 480 ticks, hence 480 * 1000. The segment runs at
      // the tempo before the change: 960 ticks at 500000 take 1000 ms.
      if (i > 0) ms += (map[i].first - map[i - 1].first) * static_cast<double>(map[i - 1].second) / 480000.0;
      EXPECT_EQ(ti.time, map[i].first);
      EXPECT_EQ(ti.tempo, map[i].second);
      EXPECT_NEAR(ti.msec, std::floor(ms), 1.0);
    }
  }
  EXPECT_TRUE(sink.Ids().empty());
}

}  // namespace
}  // namespace frettle::test
