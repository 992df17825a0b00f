/*
 * Checks a fingering against a chord and against what a hand can hold, and returns the broken
 * rules, each with a text. CheckFingering first settles rows that play nothing, then reduces the
 * played strings to intervals above the root and compares them with the chord's tones, then groups
 * the fretted strings by finger to judge stretch, barres and finger order. Apart from the rows
 * that end early, checking goes on after a problem, so one fingering can give several. The limits
 * on fret and span depend on the fingering set.
 */
#include "chords/fingering_rules.h"

#include <algorithm>
#include <map>
#include <set>

#include "chords/vocabulary.h"

namespace frettle::chords {
namespace {

std::string StringLabel(int s) { return "string " + std::to_string(s + 1); }

// Interval name of a tone above the root, for problem texts.
std::string ToneName(int root_pc, int interval) {
  return std::string(FlatRootName(root_pc + interval));
}

}  // namespace

const char* RuleName(Rule rule) {
  switch (rule) {
    case Rule::kShouldBeEmpty: return "should be empty";
    case Rule::kEmptyRow: return "empty row";
    case Rule::kFretRange: return "fret range";
    case Rule::kNonChordTone: return "non-chord tone";
    case Rule::kNoRoot: return "no root";
    case Rule::kNoThird: return "no third";
    case Rule::kMissingTone: return "missing tone";
    case Rule::kRootNotLowest: return "root not lowest";
    case Rule::kFingerCode: return "finger code";
    case Rule::kFingerTwoFrets: return "finger at two frets";
    case Rule::kBadBarre: return "bad barre";
    case Rule::kTooManyFingers: return "too many fingers";
    case Rule::kSpan: return "span";
    case Rule::kFingerOrder: return "finger order";
  }
  return "";
}

int MaxFret(FingeringSet set) { return set == FingeringSet::kGuitarHigh ? 15 : 8; }

int MaxSpan(FingeringSet set) { return set == FingeringSet::kGuitarHigh ? 5 : 4; }

bool RowMustBeEmpty(FingeringSet set, int type_code) {
  if (type_code == kNoChordType) return true;
  return set == FingeringSet::kUkulele && (type_code == 30 || type_code == 31 || type_code == 33);
}

// Takes the shape for root C, whose note numbers are multiples of 12, and asks whether its lowest
// note is a C. Guitar frets 0 1 0 2 3 x go down to 45 + 3 = 48, and 48 % 12 = 0, so the root must
// be lowest. A guitar row that plays nothing also gives true.
bool RootLowestRequired(FingeringSet set, const Fingering& c_row) {
  if (set == FingeringSet::kUkulele) return false;
  int lowest = -1;
  for (int s = 0; s < StringCount(set); ++s) {
    const int fret = c_row.frets[static_cast<std::size_t>(s)];
    if (fret == kNotPlayed) continue;
    const int note = OpenStringNote(set, s) + fret;
    if (lowest < 0 || note < lowest) lowest = note;
  }
  return lowest < 0 || lowest % 12 == 0;
}

std::vector<RuleProblem> CheckFingering(FingeringSet set, int root_pc, int type_code,
                                        const Fingering& f, bool root_lowest_required) {
  std::vector<RuleProblem> problems;
  auto add = [&](Rule r, std::string text) { problems.push_back({r, std::move(text)}); };
  const int strings = StringCount(set);

  // RowToFingering leaves these strings at their defaults, so only a fingering built some other
  // way can trip this.
  for (int s = strings; s < kStrings; ++s) {
    const auto i = static_cast<std::size_t>(s);
    if (f.frets[i] != kNotPlayed || f.fingers[i] != kNoFinger)
      add(Rule::kFretRange, StringLabel(s) + " does not exist on this instrument");
  }

  bool any_played = false;
  for (int s = 0; s < strings; ++s) any_played |= f.frets[static_cast<std::size_t>(s)] != kNotPlayed;
  // Returns before the tone checks, which make no sense for a row that is meant to be silent. A
  // leftover finger code counts as content too.
  if (RowMustBeEmpty(set, type_code)) {
    bool any_finger = false;
    for (int s = 0; s < strings; ++s) any_finger |= f.fingers[static_cast<std::size_t>(s)] != 0;
    if (any_played || any_finger) add(Rule::kShouldBeEmpty, "this row plays nothing");
    return problems;
  }
  if (!any_played) {
    add(Rule::kEmptyRow, "no string is played");
    return problems;
  }

  // What sounds.
  std::set<int> sounding;  // intervals above the root
  int lowest_note = 1000;
  for (int s = 0; s < strings; ++s) {
    const int fret = f.frets[static_cast<std::size_t>(s)];
    if (fret == kNotPlayed) continue;
    if (fret < 0 || fret > MaxFret(set))
      add(Rule::kFretRange, StringLabel(s) + " at fret " + std::to_string(fret));
    const int note = OpenStringNote(set, s) + fret;
    lowest_note = std::min(lowest_note, note);
    // In C++ % keeps the sign of the difference, so 12 is added before the second %. The open
    // string 6 (40) over root 9 gives 31 % 12 = 7, a fifth.
    sounding.insert(((note - root_pc) % 12 + 12) % 12);
  }
  const auto tones = ChordTones(type_code);
  const std::set<int> chord(tones.begin(), tones.end());
  for (int interval : sounding) {
    if (!chord.count(interval))
      add(Rule::kNonChordTone, ToneName(root_pc, interval) + " is not a chord tone");
  }
  if (!sounding.count(0)) add(Rule::kNoRoot, "the root " + ToneName(root_pc, 0) + " does not sound");
  const int third = ThirdOrFourth(type_code);
  if (third >= 0 && !sounding.count(third))
    add(Rule::kNoThird, (third == 5 ? "the fourth " : "the third ") + ToneName(root_pc, third) +
                            " does not sound");
  for (int interval : tones) {
    if (interval == 0 || interval == third || sounding.count(interval)) continue;
    if (interval == 7 && FifthMayBeOmitted(type_code)) continue;
    add(Rule::kMissingTone, ToneName(root_pc, interval) + " does not sound");
  }
  if (root_lowest_required && (lowest_note - root_pc) % 12 != 0)
    add(Rule::kRootNotLowest, "the lowest note is " + ToneName(lowest_note % 12, 0));

  // The hand.
  int min_fret = 1000, max_fret = 0;
  std::map<int, std::vector<int>> strings_of_finger;  // finger code → strings it frets
  for (int s = 0; s < strings; ++s) {
    const auto i = static_cast<std::size_t>(s);
    const int fret = f.frets[i];
    const int finger = f.fingers[i];
    const bool fretted = fret != kNotPlayed && fret > 0;
    if (fretted) {
      min_fret = std::min(min_fret, fret);
      max_fret = std::max(max_fret, fret);
      if (finger < kThumb || finger > kLittle) {
        add(Rule::kFingerCode, StringLabel(s) + " is fretted without a finger");
        // Keeps the string out of the finger groups below; its fret has already counted towards
        // the span.
        continue;
      }
      strings_of_finger[finger].push_back(s);
    } else if (finger != kNoFinger) {
      add(Rule::kFingerCode, StringLabel(s) + " is not fretted but has finger " + std::to_string(finger));
    }
  }
  // With no fretted string min_fret stays 1000 and max_fret 0, and the test is skipped. Frets 1 to
  // 5 give 5 − 1 + 1 = 5, too wide for the low guitar set.
  if (min_fret <= max_fret && max_fret - min_fret + 1 > MaxSpan(set))
    add(Rule::kSpan, "frets " + std::to_string(min_fret) + " to " + std::to_string(max_fret));

  int barres = 0, single = 0;
  std::set<int> barre_strings;
  // A finger with more than one string counts as a barre. Each list is in ascending string order,
  // which front() and back() rely on below.
  for (const auto& [finger, list] : strings_of_finger) {
    if (list.size() == 1) {
      ++single;
      continue;
    }
    ++barres;
    const int fret = f.frets[static_cast<std::size_t>(list.front())];
    bool same = true;
    for (int s : list) same &= f.frets[static_cast<std::size_t>(s)] == fret;
    if (!same) {
      add(Rule::kFingerTwoFrets, "finger " + std::to_string(finger) + " presses two frets");
      // These strings stay out of barre_strings, so the finger order check below still sees them.
      continue;
    }
    for (int s : list) barre_strings.insert(s);
    // The finger lies flat from its lowest string to string 1: every string it crosses sounds
    // at or above its fret, except that strings beyond the last one it presses may be damped.
    const int high = list.front(), low = list.back();  // string indices: low sounds lowest
    const std::string barre = "the barre of finger " + std::to_string(finger) + " at fret " +
                              std::to_string(fret);
    // Frets 1 1 2 3 3 1 with finger 2 on strings 1, 2 and 6 pass: strings 3 to 5 lie under the
    // barre but are held at higher frets by other fingers. An open string 3 would be reported.
    for (int s = 0; s <= low; ++s) {
      const auto i = static_cast<std::size_t>(s);
      const int fs = f.frets[i];
      if (fs == kNotPlayed && s < high) continue;
      if (fs == kNotPlayed || fs < fret)
        add(Rule::kBadBarre, barre + " crosses " + StringLabel(s) +
                                 (fs == kNotPlayed ? " (not played)" : fs == 0 ? " (open)" : " (lower fret)"));
      else if (fs == fret && f.fingers[i] != finger)
        add(Rule::kBadBarre, barre + " and finger " + std::to_string(f.fingers[i]) + " share " +
                                 StringLabel(s) + "'s fret");
    }
    // Past the last string it presses, the barre blocks nothing, so only another finger at the
    // same fret is reported.
    for (int s = low + 1; s < strings; ++s) {
      const auto i = static_cast<std::size_t>(s);
      if (f.frets[i] == fret && f.fingers[i] != finger)
        add(Rule::kBadBarre, barre + " and finger " + std::to_string(f.fingers[i]) + " share its fret on " +
                                 StringLabel(s));
    }
  }
  if (barres > 1) add(Rule::kTooManyFingers, std::to_string(barres) + " barres");
  // There are five finger codes, so this takes all five pressing one string each.
  if (single > 4) add(Rule::kTooManyFingers, std::to_string(single) + " single-string fingers");

  // Of two strings at different frets, the one at the higher fret must have the higher finger
  // code: fret 1 with finger 3 against fret 3 with finger 2 is reported. Skipping fa >= fb makes
  // each pair count once. Strings of a barre were judged above.
  for (int a = 0; a < strings; ++a) {
    for (int b = 0; b < strings; ++b) {
      const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
      if (barre_strings.count(a) || barre_strings.count(b)) continue;
      const int fa = f.frets[ia], fb = f.frets[ib];
      if (fa == kNotPlayed || fb == kNotPlayed || fa == 0 || fb == 0 || fa >= fb) continue;
      if (f.fingers[ia] >= f.fingers[ib])
        add(Rule::kFingerOrder, StringLabel(a) + " (fret " + std::to_string(fa) + ", finger " +
                                    std::to_string(f.fingers[ia]) + ") against " + StringLabel(b) +
                                    " (fret " + std::to_string(fb) + ", finger " +
                                    std::to_string(f.fingers[ib]) + ")");
    }
  }
  return problems;
}

}  // namespace frettle::chords
