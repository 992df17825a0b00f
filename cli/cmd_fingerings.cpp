// frettle-cli fingerings: the built-in fingering tables.

#include <cstdio>
#include <string>

#include "chords/fingering_tables.h"
#include "chords/vocabulary.h"
#include "cli/commands.h"
#include "cli/json.h"

namespace frettle::cli {
namespace {

constexpr const char* kUsage = "fingerings --json";

void WriteFingering(JsonWriter& w, const chords::Fingering& f) {
  w.BeginObject().Key("frets").BeginArray();
  for (int fret : f.frets) w.Value(fret);
  w.EndArray().Key("fingers").BeginArray();
  for (std::uint8_t finger : f.fingers) w.Value(static_cast<int>(finger));
  w.EndArray().EndObject();
}

}  // namespace

// Every set, its 12 roots in pitch-class order C … B, each with its 35 rows by type code; frets
// 0 open, 127 not played.
int RunFingerings(const Args& args) {
  bool json = false;
  for (const auto& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: frettle-cli %s\n", kUsage);
      return 0;
    } else {
      return UsageError("fingerings", "unexpected argument '" + a + "'");
    }
  }
  if (!json) return UsageError("fingerings", "the tables are written as JSON: give --json");
  JsonWriter w;
  w.BeginObject();
  for (int si = 0; si < chords::kSetCount; ++si) {
    const auto set = static_cast<chords::FingeringSet>(si);
    w.Key(chords::SetName(set)).BeginArray();
    for (int root = 0; root < 12; ++root) {
      w.BeginArray();
      for (int type = 0; type < chords::kChordTypeCount; ++type) {
        WriteFingering(w, chords::RowToFingering(set, chords::BuiltInRow(set, root, type)));
      }
      w.EndArray();
    }
    w.EndArray();
  }
  w.EndObject();
  if (std::printf("%s\n", w.str().c_str()) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "frettle-cli: cannot write the output\n");
    return 1;
  }
  return 0;
}

}  // namespace frettle::cli
