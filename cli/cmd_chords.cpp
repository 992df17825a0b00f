// frettle-cli chords: every chord event of the song's master block, named as the chord view
// names it under transposition, capo, chord form and instrument.

#include <cstdio>
#include <string>

#include "chords/chord_state.h"
#include "chords/vocabulary.h"
#include "cli/json.h"
#include "cli/song_load.h"
#include "files/doc.h"

namespace frettle::cli {
namespace {

constexpr const char* kUsage =
    "chords FILE [--json] [--transpose N] [--capo N] [--form low|high] [--instrument guitar|ukulele] [--progress]";

}  // namespace

int RunChords(const Args& args) {
  SongArgs parsed("chords", {"json", "progress"}, {"transpose", "capo", "form", "instrument"});
  if (const int rc = parsed.Parse(args, kUsage); rc >= 0) return rc;
  bool bad = false;
  const int transpose = parsed.IntValue("transpose", 0, -36, 36, bad);
  if (bad) return 2;
  const int capoGiven = parsed.IntValue("capo", -1, 0, 11, bad);
  if (bad) return 2;
  const std::string form = parsed.Value("form").value_or("low");
  if (form != "low" && form != "high") return UsageError("chords", "option '--form' is low or high");
  const std::string instrument = parsed.Value("instrument").value_or("guitar");
  if (instrument != "guitar" && instrument != "ukulele") {
    return UsageError("chords", "option '--instrument' is guitar or ukulele");
  }
  const bool json = parsed.Has("json");

  CK7WDoc doc;
  const bool loaded = LoadSong(doc, parsed.File(), parsed.Has("progress"));
  const CEditor& song = doc.GetSong();
  // Like the chord view after a load, the song's own capo unless another is asked for.
  const int capo = capoGiven >= 0 ? capoGiven : doc.Settings().capo;
  // The capo moves chord names only for the guitar's low chord form.
  const int capoShift = instrument == "guitar" && form == "low" ? capo : 0;

  // Fingerings as the view chooses them: the song's own while its shapes and instrument are
  // kept, the built-in tables otherwise.
  chords::ChordState state;
  state.capo = capo;
  state.form = form == "low" ? 0 : 1;
  state.instrument = instrument == "ukulele" ? chords::kUkulele : chords::kGuitar;
  state.transposition = transpose;
  state.song_instrument = doc.Settings().instrument;
  state.part_number = doc.Settings().guitarPart;
  state.string_count = doc.Settings().stringCount;
  // A capo other than the song's (moved by the transposition) moves the shapes off the song's.
  state.fingerings_from_tables = state.instrument == chords::kGuitar && state.form == 0 &&
                                 chords::ShapesMoved(doc.Settings().capo, capo, transpose);
  if (loaded) state.SetBlock(song.GetMstrRealBlk());

  JsonWriter w;
  std::string text;
  w.BeginObject().Key("chords").BeginArray();
  if (loaded) {
    CRealBlk* master = song.GetMstrRealBlk();
    for (EvntPos pos = master ? master->GetHeadPos() : EvntPos(); pos;) {
      const CEvnt& e = *master->GetNext(pos);
      if (!IsChordEvnt(e)) continue;
      const std::uint8_t* d = e.GetData();
      const chords::ChordData chord{d[3], d[4], d[5], d[6]};
      const chords::RootName name = chords::GetChordName(chord, transpose, capoShift);
      const int type = chords::ChordTypeCode(chord.type);
      const std::uint32_t ms = song.TimeToMsecond(e.GetTime());
      const chords::ChordFingering shape = state.FingeringOf(chord, e.GetTime());
      if (json) {
        w.BeginObject();
        w.Key("tick").Value(e.GetTime()).Key("ms").Value(ms).Key("name").Value(name.name);
        w.Key("root").Value(static_cast<int>(name.normalised)).Key("type").Value(type);
        w.Key("frets").BeginArray();
        for (int fret : shape.fingering.frets) w.Value(fret);
        w.EndArray().Key("fingers").BeginArray();
        for (std::uint8_t finger : shape.fingering.fingers) w.Value(static_cast<int>(finger));
        w.EndArray().Key("source").Value(chords::SourceName(shape.source));
        w.EndObject();
      } else {
        const auto set = chords::SelectSet(state.form, state.instrument);
        char line[192];
        std::snprintf(line, sizeof line, "%10u  %-10s %9u ms  %-12s %-17s %s\n", e.GetTime(),
                      MeasureText(song, e.GetTime()).c_str(), ms, name.name.c_str(),
                      chords::FretsText(set, shape.fingering).c_str(), chords::SourceName(shape.source));
        text += line;
      }
    }
  }
  w.EndArray().EndObject();
  bool ok = true;
  if (json) {
    ok = PrintLine(w.str());
  } else if (!text.empty()) {
    text.pop_back();
    ok = PrintLine(text);
  }
  if (!ok) {
    std::fprintf(stderr, "frettle-cli: cannot write the output\n");
    return 1;
  }
  return loaded ? 0 : 1;
}

}  // namespace frettle::cli
