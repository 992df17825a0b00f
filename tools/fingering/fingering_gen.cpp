// fingering-gen: builds the built-in fingering tables (chords/fingering_tables.inc).
//
//   fingering-gen --out FILE     write the tables
//   fingering-gen --check FILE   exit 1 when FILE differs from what would be written
//   fingering-gen --report       list every row with where it came from and its style cost
//   fingering-gen --candidates SET ROOT TYPE [N]
//                                the N (default 10) best shapes the search finds for one chord,
//                                e.g. --candidates guitar-low Gb 6
//
// Rows come, in this order of precedence, from the given shapes, the hand-set shapes
// (tools/fingering/shapes.cpp) and the search (tools/fingering/search.cpp, style.cpp).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "chords/fingering_rules.h"
#include "chords/vocabulary.h"
#include "tools/fingering/search.h"
#include "tools/fingering/shapes.h"

namespace frettle::fingering_gen {
namespace {

using chords::kChordTypeCount;
using chords::kSetCount;

// kNone marks a cell that nothing has filled yet. Place and Build rely on it to notice a row that
// is set twice, and Build to know which rows are left for the search.
enum class Source { kNone, kGiven, kHand, kSearch, kEmpty, kFallback };

const char* SourceName(Source s) {
  switch (s) {
    case Source::kGiven: return "given";
    case Source::kHand: return "hand";
    case Source::kSearch: return "search";
    case Source::kEmpty: return "empty";
    case Source::kFallback: return "fallback";
    case Source::kNone: break;
  }
  return "";
}

struct Cell {
  Source source = Source::kNone;
  Fingering fingering;
  int simpler_type = -1;  // fallbacks: the type whose row this one takes
};

using Tables = Cell[kSetCount][12][kChordTypeCount];

// Names a row for messages and reports, such as "guitar-low Gb 6". The type without a chord has
// the label "cc" instead of a chord book label.
std::string RowName(FingeringSet set, int root, int type) {
  return std::string(chords::SetName(set)) + " " + chords::FlatRootName(root) + " " +
         (type == chords::kNoChordType ? "cc" : chords::ChordBookLabel(type));
}

// The match is exact and knows flat names only, so "Gb" is found and "gb" is not. The result is
// the index into the tables, or -1.
int FindRoot(const char* name) {
  for (int p = 0; p < 12; ++p) {
    if (std::string(name) == chords::FlatRootName(p)) return p;
  }
  return -1;
}

// Only the pickable types and "cc" can be named; other type codes give -1 even though they have
// rows in the tables.
int FindType(const char* label) {
  if (std::string(label) == "cc") return chords::kNoChordType;
  for (int t = 0; t < chords::kPickableChordTypes; ++t) {
    if (std::string(label) == chords::ChordBookLabel(t)) return t;
  }
  return -1;
}

// Puts one listed shape into its cell. Unknown names, a taken cell, unreadable text or a shape
// that cannot be fingered are reported and leave the cell as it was.
bool Place(Tables& tables, const Shape& shape, Source source) {
  const int root = FindRoot(shape.root), type = FindType(shape.type);
  if (root < 0 || type < 0) {
    std::fprintf(stderr, "fingering-gen: unknown chord %s %s\n", shape.root, shape.type);
    return false;
  }
  Cell& cell = tables[static_cast<int>(shape.set)][root][type];
  // A hand-set shape for a chord that already has a given one ends here too: it is an error, not
  // an override.
  if (cell.source != Source::kNone) {
    std::fprintf(stderr, "fingering-gen: %s is set twice\n", RowName(shape.set, root, type).c_str());
    return false;
  }
  Fingering f;
  if (!chords::ParseFingering(shape.set, shape.frets, shape.fingers, &f)) {
    std::fprintf(stderr, "fingering-gen: %s: cannot read \"%s\" / \"%s\"\n",
                 RowName(shape.set, root, type).c_str(), shape.frets, shape.fingers);
    return false;
  }
  // A shape may be listed with frets only. The hand model then chooses the fingers, and the shape
  // is refused if it finds none.
  if (std::string(shape.fingers).empty()) {
    const auto fingered = AssignFingers(shape.set, f);
    if (!fingered) {
      std::fprintf(stderr, "fingering-gen: %s: the hand model cannot finger %s\n",
                   RowName(shape.set, root, type).c_str(), shape.frets);
      return false;
    }
    f = *fingered;
  }
  cell = {source, f, -1};
  return true;
}

// One answer serves all twelve roots of a type: it is taken from the row of root 0. The result
// therefore depends on what that cell holds at the time of the call.
bool RootLowest(const Tables& tables, FingeringSet set, int type) {
  return chords::RootLowestRequired(set, tables[static_cast<int>(set)][0][type].fingering);
}

// Fills every cell in three passes: listed shapes and fallback marks, then checks and searches,
// then the fallback rows. Errors are gathered instead of stopping at the first, so one run reports
// as many as it can.
bool Build(Tables& tables) {
  bool ok = true;
  // The compound assignment calls Place even when ok is already false, so later bad shapes are
  // reported as well.
  for (const Shape& s : GivenShapes()) ok &= Place(tables, s, Source::kGiven);
  for (const Shape& s : HandShapes()) ok &= Place(tables, s, Source::kHand);
  for (const Fallback& f : Fallbacks()) {
    const int root = FindRoot(f.root), type = FindType(f.type), simpler = FindType(f.simpler_type);
    if (root < 0 || type < 0 || simpler < 0) {
      std::fprintf(stderr, "fingering-gen: unknown fallback %s %s -> %s\n", f.root, f.type, f.simpler_type);
      ok = false;
      continue;
    }
    Cell& cell = tables[static_cast<int>(f.set)][root][type];
    if (cell.source != Source::kNone) {
      std::fprintf(stderr, "fingering-gen: %s is set twice\n", RowName(f.set, root, type).c_str());
      ok = false;
      continue;
    }
    // Only the mark and the type to borrow from are stored now, since the row to be copied may
    // still have to be searched.
    cell.source = Source::kFallback;
    cell.simpler_type = simpler;
  }
  // A wrong list ends the run before the search, which would otherwise fill cells meant for the
  // rejected shapes.
  if (!ok) return false;
  for (int si = 0; si < kSetCount; ++si) {
    const auto set = static_cast<FingeringSet>(si);
    // Root 0 goes first, so a shape searched for it is stored before RootLowest reads it for the
    // other roots.
    for (int root = 0; root < 12; ++root) {
      for (int type = 0; type < kChordTypeCount; ++type) {
        Cell& cell = tables[si][root][type];
        // Given shapes are taken without a rule check. Fallbacks wait for the last pass.
        if (cell.source == Source::kGiven || cell.source == Source::kFallback) continue;
        const bool root_lowest = RootLowest(tables, set, type);
        if (cell.source == Source::kHand) {
          // A hand shape that breaks a rule is kept in its cell but fails the build, with one
          // message per problem.
          const auto problems = chords::CheckFingering(set, root, type, cell.fingering, root_lowest);
          for (const auto& p : problems) {
            std::fprintf(stderr, "fingering-gen: hand shape %s (%s): %s: %s\n",
                         RowName(set, root, type).c_str(), chords::FretsText(set, cell.fingering).c_str(),
                         chords::RuleName(p.rule), p.text.c_str());
            ok = false;
          }
          continue;
        }
        // Some rows have to stay empty by rule. They are settled before the search, which would
        // otherwise report a missing shape for them or fill them.
        if (chords::RowMustBeEmpty(set, type)) {
          cell = {Source::kEmpty, Fingering{}, -1};
          continue;
        }
        const auto found = SearchShape(set, root, type, root_lowest);
        if (!found) {
          std::fprintf(stderr, "fingering-gen: no shape for %s; add one to shapes.cpp\n",
                       RowName(set, root, type).c_str());
          // There is no silent gap: a chord without a shape fails the whole build, and the loop
          // goes on to find the others.
          ok = false;
          continue;
        }
        cell = {Source::kSearch, *found, -1};
      }
    }
  }
  // Fallbacks last, once the rows they borrow are settled. They keep every rule but the one
  // that wants all chord tones.
  for (int si = 0; si < kSetCount; ++si) {
    const auto set = static_cast<FingeringSet>(si);
    for (int root = 0; root < 12; ++root) {
      for (int type = 0; type < kChordTypeCount; ++type) {
        Cell& cell = tables[si][root][type];
        if (cell.source != Source::kFallback) continue;
        // Copies the shape of the simpler type on the same root, for instance the row of a triad
        // for a larger chord.
        cell.fingering = tables[si][root][cell.simpler_type].fingering;
        for (const auto& p : chords::CheckFingering(set, root, type, cell.fingering, RootLowest(tables, set, type))) {
          // A simpler chord naturally lacks a tone of the fuller one, so this one problem is
          // accepted. Any other still fails the build.
          if (p.rule == chords::Rule::kMissingTone) continue;
          std::fprintf(stderr, "fingering-gen: fallback %s: %s: %s\n", RowName(set, root, type).c_str(),
                       chords::RuleName(p.rule), p.text.c_str());
          ok = false;
        }
      }
    }
  }
  return ok;
}

// The buffer holds the four characters of a byte such as 0x80 and the closing NUL with room to
// spare.
std::string Hex(std::uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// The text must depend on nothing but the tables, because the check mode compares it character by
// character with the file. Any change to spacing or comments here makes existing files count as
// outdated until they are written again.
std::string Render(const Tables& tables) {
  std::ostringstream out;
  out << "// Built-in fingering tables: [set][root pitch class][type code], each row six (note, finger)\n"
         "// pairs for strings 1 … 6, note 0x80 = not played. Written by tools/fingering/fingering_gen;\n"
         "// change a shape in tools/fingering/shapes.cpp and build the fingering_tables target.\n";
  for (int si = 0; si < kSetCount; ++si) {
    const auto set = static_cast<FingeringSet>(si);
    out << "{  // " << chords::SetName(set) << "\n";
    for (int root = 0; root < 12; ++root) {
      out << "  {  // " << chords::FlatRootName(root) << "\n";
      for (int type = 0; type < kChordTypeCount; ++type) {
        const Cell& cell = tables[si][root][type];
        const auto row = chords::FingeringToRow(set, cell.fingering);
        out << "    {{";
        for (std::size_t i = 0; i < row.size(); ++i) {
          // A comma alone joins a note to its finger, and a comma with a space separates the
          // strings: "0x80,0x00, 0x3C,0x02".
          out << (i ? (i % 2 ? "," : ", ") : "") << Hex(row[i]);
        }
        char comment[160];
        // The closing braces are part of this format, so the row's code and its comment share the
        // buffer. Text past 159 characters would be cut by snprintf.
        std::snprintf(comment, sizeof comment, "}},  // %-2d %-8s %-17s %-12s %s", type,
                      type == chords::kNoChordType ? "cc" : chords::ChordBookLabel(type),
                      chords::FretsText(set, cell.fingering).c_str(),
                      chords::FingersText(set, cell.fingering).c_str(), SourceName(cell.source));
        std::string line = comment;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
      }
      out << "  },\n";
    }
    out << "},\n";
  }
  return out.str();
}

// Frets as players write them, from the thickest string (x32010; spaced when a fret has two
// digits), and the fingers as a chart draws them (T thumb, 1-4, - none).
std::string PlayerFrets(FingeringSet set, const Fingering& f) {
  // One fret of 10 or more puts spaces into the whole shape. Without them "x1012" could not be
  // told apart from single digits.
  bool wide = false;
  for (int s = 0; s < chords::StringCount(set); ++s) {
    const int fret = f.frets[static_cast<std::size_t>(s)];
    wide |= fret != chords::kNotPlayed && fret >= 10;
  }
  std::string out;
  // Index 0 is string 1, so the loop runs backwards to start at the thickest string.
  for (int s = chords::StringCount(set) - 1; s >= 0; --s) {
    const int fret = f.frets[static_cast<std::size_t>(s)];
    if (wide && !out.empty()) out += ' ';
    out += fret == chords::kNotPlayed ? "x" : std::to_string(fret);
  }
  return out;
}

std::string PlayerFingers(FingeringSet set, const Fingering& f) {
  std::string out;
  for (int s = chords::StringCount(set) - 1; s >= 0; --s) {
    const int code = f.fingers[static_cast<std::size_t>(s)];
    if (code == chords::kNoFinger) out += '-';
    else if (code == chords::kThumb) out += 'T';
    else out += static_cast<char>('0' + code - 1);
  }
  return out;
}

// Prints the row now in the tables and then the search's best shapes with their costs, so the two
// can be compared. The search runs again even for a row that came from a list. Wrong names return
// 2, the same exit code as wrong usage.
int Candidates(const Tables& tables, const std::string& set_name, const std::string& root_name,
               const std::string& type_label, int limit) {
  int si = -1;
  for (int i = 0; i < kSetCount; ++i) {
    if (set_name == chords::SetName(static_cast<FingeringSet>(i))) si = i;
  }
  const int root = FindRoot(root_name.c_str()), type = FindType(type_label.c_str());
  // A count that is not a number arrives as 0 from atoi and is refused here along with negative
  // ones.
  if (si < 0 || root < 0 || type < 0 || limit < 1) {
    std::fprintf(stderr, "fingering-gen: unknown set, root or type (guitar-low Gb 6)\n");
    return 2;
  }
  const auto set = static_cast<FingeringSet>(si);
  const Cell& cell = tables[si][root][type];
  std::printf("%s now: %s  %s  (%s, cost %d)\n", RowName(set, root, type).c_str(),
              PlayerFrets(set, cell.fingering).c_str(), PlayerFingers(set, cell.fingering).c_str(),
              SourceName(cell.source), StyleCost(set, root, type, cell.fingering));
  for (const Candidate& c : SearchShapes(set, root, type, RootLowest(tables, set, type),
                                         static_cast<std::size_t>(limit))) {
    std::printf("  %-20s %-8s %-17s %4d\n", PlayerFrets(set, c.fingering).c_str(),
                PlayerFingers(set, c.fingering).c_str(),
                chords::FretsText(set, c.fingering).c_str(), c.cost);
  }
  return 0;
}

// Types are the outer loop here, unlike in the written tables, so the twelve roots of one chord
// type stand next to each other and can be compared.
void Report(const Tables& tables) {
  for (int si = 0; si < kSetCount; ++si) {
    const auto set = static_cast<FingeringSet>(si);
    for (int type = 0; type < kChordTypeCount; ++type) {
      for (int root = 0; root < 12; ++root) {
        const Cell& cell = tables[si][root][type];
        std::printf("%-24s %-17s %-12s %-20s %-8s %-8s %d\n", RowName(set, root, type).c_str(),
                    chords::FretsText(set, cell.fingering).c_str(),
                    chords::FingersText(set, cell.fingering).c_str(),
                    PlayerFrets(set, cell.fingering).c_str(),
                    PlayerFingers(set, cell.fingering).c_str(), SourceName(cell.source),
                    StyleCost(set, root, type, cell.fingering));
      }
    }
  }
}

}  // namespace
}  // namespace frettle::fingering_gen

int main(int argc, char** argv) {
  using namespace frettle::fingering_gen;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "--out" || mode == "--check") && argc == 3) &&
      !(mode == "--report" && argc == 2) && !(mode == "--candidates" && (argc == 5 || argc == 6))) {
    std::fprintf(stderr,
                 "usage: fingering-gen --out FILE | --check FILE | --report | "
                 "--candidates SET ROOT TYPE [N]\n");
    return 2;
  }
  // Static storage keeps the large array off the stack. The member defaults start every cell as
  // kNone, which Build needs.
  static Tables tables;
  // All modes need the finished tables, and a failed build ends the run before an output file is
  // opened.
  if (!Build(tables)) return 1;
  if (mode == "--candidates")
    return Candidates(tables, argv[2], argv[3], argv[4], argc == 6 ? std::atoi(argv[5]) : 10);
  if (mode == "--report") {
    Report(tables);
    return 0;
  }
  const std::string text = Render(tables);
  if (mode == "--check") {
    // Binary mode on both the reading and the writing side keeps line ends unchanged for the
    // comparison. A file that cannot be opened reads as empty and so counts as different.
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream have;
    have << in.rdbuf();
    if (have.str() != text) {
      std::fprintf(stderr, "fingering-gen: %s is not what the generator writes; run the "
                           "fingering-tables target\n", argv[2]);
      return 1;
    }
    return 0;
  }
  // Opening cuts the old file to nothing, which is why the text is rendered completely beforehand.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing brings out write errors that would otherwise stay in the buffer until the stream is
  // destroyed. A failed open shows up here as well.
  if (!out.flush()) {
    std::fprintf(stderr, "fingering-gen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
