#include "tools/fingering/search.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "chords/fingering_rules.h"
#include "chords/vocabulary.h"
#include "tools/fingering/shapes.h"

namespace frettle::fingering_gen {

using chords::kNotPlayed;
using chords::OpenStringNote;
using chords::StringCount;

namespace {

bool IsFretted(int fret) { return fret != kNotPlayed && fret > 0; }

int Interval(FingeringSet set, int s, int fret, int root_pc) {
  return ((OpenStringNote(set, s) + fret - root_pc) % 12 + 12) % 12;
}

// One hand position of a shape: a single finger on one string, or the barre.
struct Point {
  int fret;
  bool barre;
  int string;  // the lowest-sounding string it presses
  std::vector<int> strings;
};

// Finger codes for points already sorted; nothing when more than four are needed.
std::optional<std::vector<int>> Codes(const std::vector<Point>& points, int base) {
  const int k = static_cast<int>(points.size());
  if (k > 4) return std::nullopt;
  std::vector<int> codes;
  int prev = chords::kThumb;  // the thumb is never used; codes start at the index finger
  for (int i = 0; i < k; ++i) {
    const int one_per_fret = chords::kIndex + points[static_cast<std::size_t>(i)].fret - base;
    const int code = std::min(std::max(prev + 1, one_per_fret), chords::kLittle - (k - 1 - i));
    codes.push_back(code);
    prev = code;
  }
  return codes;
}

std::optional<Fingering> Finger(FingeringSet set, const Fingering& frets,
                                const std::vector<Point>& unsorted, int base) {
  std::vector<Point> points = unsorted;
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
    if (a.fret != b.fret) return a.fret < b.fret;
    return a.string > b.string;  // at one fret the bass side takes the lower finger
  });
  const auto codes = Codes(points, base);
  if (!codes) return std::nullopt;
  Fingering f = frets;
  f.fingers = {};
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (int s : points[i].strings) f.fingers[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>((*codes)[i]);
  }
  (void)set;
  return f;
}

}  // namespace

std::optional<Fingering> AssignFingers(FingeringSet set, const Fingering& frets) {
  const int n = StringCount(set);
  std::vector<Point> plain;
  int min_fret = 1000;
  for (int s = 0; s < n; ++s) {
    const int fret = frets.frets[static_cast<std::size_t>(s)];
    if (!IsFretted(fret)) continue;
    plain.push_back({fret, false, s, {s}});
    min_fret = std::min(min_fret, fret);
  }
  if (plain.empty()) {
    Fingering f = frets;
    f.fingers = {};
    return f;
  }
  const int base = min_fret;  // the index finger's fret
  if (plain.size() < 3) return Finger(set, frets, plain, base);

  // A barre lies flat from the thickest string at its fret to string 1, so it presses every
  // string at that fret and the strings it crosses are fretted at or above it, or damped by the
  // finger beyond its last pressed string.
  struct Barre {
    int fret;
    std::vector<int> strings;  // thickest first
  };
  std::vector<Barre> barres;
  for (const Point& p : plain) {
    const int b = p.fret;
    int low = -1;
    for (int s = n - 1; s >= 0 && low < 0; --s) {
      if (frets.frets[static_cast<std::size_t>(s)] == b) low = s;
    }
    if (low != p.string) continue;  // one candidate per fret, from its thickest string
    std::vector<int> at_b;
    bool flat = true, damped = false;
    for (int s = low; s >= 0 && flat; --s) {
      const int fs = frets.frets[static_cast<std::size_t>(s)];
      if (fs == kNotPlayed) {
        damped = true;
      } else if (damped || fs < b) {
        flat = false;
      } else if (fs == b) {
        at_b.push_back(s);
      }
    }
    if (flat && at_b.size() >= 2) barres.push_back({b, at_b});
  }
  std::stable_sort(barres.begin(), barres.end(), [](const Barre& a, const Barre& b) {
    if (a.fret != b.fret) return a.fret < b.fret;
    return a.strings.size() > b.strings.size();
  });
  auto with_barre = [&](const Barre& barre) {
    std::vector<Point> points = {{barre.fret, true, barre.strings.front(), barre.strings}};
    for (const Point& p : plain) {
      if (std::find(barre.strings.begin(), barre.strings.end(), p.string) == barre.strings.end())
        points.push_back(p);
    }
    return Finger(set, frets, points, base);
  };
  // A barre that is one flat run at the thin end of the shape (xx1222, the ukulele's 2333).
  auto clean = [&](const Barre& barre) {
    const int count = static_cast<int>(barre.strings.size());
    return barre.strings.back() == 0 && barre.strings.front() + 1 == count;
  };
  // Players lay the index finger flat where it saves a finger (F xx3211, Dm7 xx0211, D7 on the
  // ukulele 2223) and another finger across a clean run (xx1222); otherwise up to four notes
  // take a finger each (Eb xx1343 is 1 2 4 3, not a ring-finger barre under the little finger).
  const bool index_barre = !barres.empty() && barres.front().fret == base;
  const bool top_pair = index_barre && clean(barres.front()) && barres.front().strings.size() == 2;
  if (plain.size() == 3 && !top_pair) return Finger(set, frets, plain, base);
  if (plain.size() <= 4) {
    for (const Barre& barre : barres) {
      if (barre.fret != base && !clean(barre)) continue;
      if (auto f = with_barre(barre)) return f;
    }
    if (auto f = Finger(set, frets, plain, base)) return f;
  }
  for (const Barre& barre : barres) {
    if (auto f = with_barre(barre)) return f;
  }
  return Finger(set, frets, plain, base);
}

bool IsMovableForm(FingeringSet set, int type, const Fingering& f) {
  if (set == FingeringSet::kUkulele) return false;
  const char* label = chords::ChordBookLabel(type);
  for (const MovableForm& form : GuitarForms()) {
    if (std::string_view(form.type) != label) continue;
    if (form.high_only && set != FingeringSet::kGuitarHigh) continue;
    Fingering offsets;
    if (!chords::ParseFingering(set, form.offsets, "", &offsets)) continue;
    int fret = -1;  // the fret the form sits at, from the first string it plays
    bool same = true;
    for (int s = 0; s < chords::kStrings && same; ++s) {
      const int o = offsets.frets[static_cast<std::size_t>(s)], v = f.frets[static_cast<std::size_t>(s)];
      if ((o == kNotPlayed) != (v == kNotPlayed)) same = false;
      else if (o != kNotPlayed) {
        if (fret < 0) fret = v - o;
        same = v - o == fret;
      }
    }
    if (same && fret >= 0) return true;
  }
  return false;
}

int StyleCost(FingeringSet set, int root_pc, int type, const Fingering& f) {
  const Style& st = StyleOf(set);
  const int n = StringCount(set);
  int cost = 0;
  int min_fret = 1000, max_fret = 0, opens = 0, sounding = 0;
  int lowest_note = 1000;
  int thinnest = n, thickest = -1;
  std::array<int, 12> count{};
  for (int s = 0; s < n; ++s) {
    const int fret = f.frets[static_cast<std::size_t>(s)];
    if (fret == kNotPlayed) continue;
    ++sounding;
    thinnest = std::min(thinnest, s);
    thickest = std::max(thickest, s);
    if (fret == 0) ++opens;
    if (IsFretted(fret)) min_fret = std::min(min_fret, fret), max_fret = std::max(max_fret, fret);
    lowest_note = std::min(lowest_note, OpenStringNote(set, s) + fret);
    ++count[static_cast<std::size_t>(Interval(set, s, fret, root_pc))];
  }
  const int position = max_fret == 0 ? 0 : min_fret;
  if (position < st.best_position_low) cost += (st.best_position_low - position) * st.per_fret_below;
  if (position > st.best_position_high) cost += (position - st.best_position_high) * st.per_fret_above;
  cost += opens * st.per_open_string;
  if (max_fret > 0) {
    cost += (max_fret - min_fret) * st.per_span_fret;
    if (max_fret - min_fret + 1 == chords::MaxSpan(set)) cost += st.full_stretch;
  }

  // Octaves and power chords (two strings, search keeps them so) sit on the bass strings;
  // everything else wants as many strings as it can have.
  const bool two_strings = type == 30 || type == 31;
  if (two_strings) {
    cost += (n - 1 - thickest) * 8;
  } else {
    cost += (n - sounding) * st.per_silent_string;
  }
  for (int s = 0; s < n && !two_strings; ++s) {
    if (f.frets[static_cast<std::size_t>(s)] != kNotPlayed) continue;
    if (s > thinnest && s < thickest) cost += st.per_inner_mute;
    if (s < thinnest) cost += st.per_treble_mute;
  }

  std::array<int, 6> strings_of{};  // per finger code
  std::array<int, 6> thickest_of{};
  for (int s = 0; s < n; ++s) {
    const int code = f.fingers[static_cast<std::size_t>(s)];
    if (code == 0) continue;
    ++strings_of[static_cast<std::size_t>(code)];
    thickest_of[static_cast<std::size_t>(code)] = s;
  }
  std::array<bool, 6> finger_used{};
  bool barre = false;
  for (int c = 1; c <= chords::kLittle; ++c) {
    finger_used[static_cast<std::size_t>(c)] = strings_of[static_cast<std::size_t>(c)] > 0;
    if (strings_of[static_cast<std::size_t>(c)] < 2) continue;
    barre = true;
    const int low = thickest_of[static_cast<std::size_t>(c)];
    const int fret = f.frets[static_cast<std::size_t>(low)];
    for (int s = low + 1; s < n; ++s) {
      if (IsFretted(f.frets[static_cast<std::size_t>(s)]) && f.frets[static_cast<std::size_t>(s)] >= fret + 3)
        cost += st.beyond_barre;
    }
  }
  cost += static_cast<int>(std::count(finger_used.begin(), finger_used.end(), true)) * st.per_finger;
  if (barre) cost += st.barre;
  if (finger_used[chords::kLittle]) cost += st.little_finger;

  const auto tones = chords::ChordTones(type);
  if (std::find(tones.begin(), tones.end(), 7) != tones.end() && count[7] == 0) cost += st.fifth_left_out;
  if ((lowest_note - root_pc) % 12 != 0) cost += st.bass_not_root;
  for (int i = 1; i < 12; ++i) {
    if (i != 7 && count[static_cast<std::size_t>(i)] > 1)
      cost += (count[static_cast<std::size_t>(i)] - 1) * st.per_doubled_tension;
  }
  if (IsMovableForm(set, type, f)) cost += st.movable_form;
  return cost;
}

std::vector<Candidate> SearchShapes(FingeringSet set, int root_pc, int type,
                                    bool root_lowest_required, std::size_t limit) {
  const Style& st = StyleOf(set);
  const int n = StringCount(set);
  const auto tones = chords::ChordTones(type);
  unsigned chord_mask = 0, need_mask = 1;  // bit i: interval i above the root
  for (int t : tones) chord_mask |= 1u << t;
  const int third = chords::ThirdOrFourth(type);
  for (int t : tones) {
    if (!(t == 7 && chords::FifthMayBeOmitted(type))) need_mask |= 1u << t;
  }
  if (third >= 0) need_mask |= 1u << third;

  // What each string may do: rest, ring open, or a fret on a chord tone.
  std::vector<std::vector<int>> options(static_cast<std::size_t>(n));
  for (int s = 0; s < n; ++s) {
    auto& o = options[static_cast<std::size_t>(s)];
    if (st.mute_strings) o.push_back(kNotPlayed);
    for (int fret = st.open_strings ? 0 : 1; fret <= chords::MaxFret(set); ++fret) {
      if (chord_mask & (1u << Interval(set, s, fret, root_pc))) o.push_back(fret);
    }
  }

  std::vector<Candidate> found;
  Fingering cur;
  const int max_span = chords::MaxSpan(set);
  auto visit = [&](auto&& self, int s, int lo, int hi) -> void {
    if (s == n) {
      unsigned mask = 0;
      int lowest = 1000, lowest_interval = -1;
      for (int k = 0; k < n; ++k) {
        const int fret = cur.frets[static_cast<std::size_t>(k)];
        if (fret == kNotPlayed) continue;
        const int iv = Interval(set, k, fret, root_pc);
        mask |= 1u << iv;
        const int note = OpenStringNote(set, k) + fret;
        if (note < lowest) lowest = note, lowest_interval = iv;
      }
      if ((mask & need_mask) != need_mask) return;
      if (type == 30 || type == 31) {
        // Power chords on two neighbouring strings, octaves on strings two apart (the usual
        // shapes: root and fifth, root and the octave with the string between damped), the
        // root on one of the three bass strings.
        int played = 0, thickest = -1, thinnest = -1;
        for (int k = 0; k < n; ++k) {
          if (cur.frets[static_cast<std::size_t>(k)] == kNotPlayed) continue;
          ++played, thickest = k;
          if (thinnest < 0) thinnest = k;
        }
        if (played != 2 || thickest < 3 || thickest - thinnest != (type == 31 ? 1 : 2)) return;
      }
      if (root_lowest_required && lowest_interval != 0) return;
      const auto fingered = AssignFingers(set, cur);
      if (!fingered) return;
      if (!chords::CheckFingering(set, root_pc, type, *fingered, root_lowest_required).empty()) return;
      found.push_back({*fingered, StyleCost(set, root_pc, type, *fingered)});
      return;
    }
    for (int fret : options[static_cast<std::size_t>(s)]) {
      int nlo = lo, nhi = hi;
      if (IsFretted(fret)) {
        nlo = std::min(lo, fret);
        nhi = std::max(hi, fret);
        if (nhi - nlo + 1 > max_span) continue;
      }
      cur.frets[static_cast<std::size_t>(s)] = fret;
      self(self, s + 1, nlo, nhi);
    }
    cur.frets[static_cast<std::size_t>(s)] = kNotPlayed;
  };
  visit(visit, 0, 1000, 0);
  auto better = [](const Candidate& a, const Candidate& b) {
    if (a.cost != b.cost) return a.cost < b.cost;
    return a.fingering.frets < b.fingering.frets;
  };
  const std::size_t keep = std::min(limit, found.size());
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                    better);
  found.resize(keep);
  return found;
}

std::optional<Fingering> SearchShape(FingeringSet set, int root_pc, int type,
                                     bool root_lowest_required) {
  const auto best = SearchShapes(set, root_pc, type, root_lowest_required, 1);
  if (best.empty()) return std::nullopt;
  return best.front().fingering;
}

}  // namespace frettle::fingering_gen
