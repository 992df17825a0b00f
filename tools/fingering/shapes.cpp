// The shapes set by hand. To change a shape, edit its line in HandShapes (or add one): the
// generator fingers it when the fingers are left empty, checks it against the table rules and
// writes it into chords/fingering_tables.inc.

#include "tools/fingering/shapes.h"

namespace frettle::fingering_gen {
namespace {

constexpr auto kLow = chords::FingeringSet::kGuitarLow;
constexpr auto kHigh = chords::FingeringSet::kGuitarHigh;
constexpr auto kUke = chords::FingeringSet::kUkulele;

// The C rows of every set and the telling rows of other roots.
constexpr Shape kGiven[] = {
    // low
    {kLow, "C", "M",       "0 1 0 2 3 x", "0 2 0 3 4 0"},
    {kLow, "C", "6",       "0 1 2 2 3 x", "0 2 4 3 5 0"},
    {kLow, "C", "M7",      "0 0 0 2 3 x", "0 0 0 3 4 0"},
    {kLow, "C", "M7(#11)", "2 0 0 2 3 x", "3 0 0 2 4 0"},
    {kLow, "C", "add9",    "0 3 0 2 3 x", "0 5 0 3 4 0"},
    {kLow, "C", "M7(9)",   "x 3 4 2 3 x", "0 4 5 2 3 0"},
    {kLow, "C", "M6(9)",   "x 3 2 2 3 x", "0 4 2 2 3 0"},
    {kLow, "C", "aug",     "x 1 1 2 3 x", "0 2 2 3 4 0"},
    {kLow, "C", "m",       "3 4 5 5 3 x", "2 3 5 4 2 0"},
    {kLow, "C", "m6",      "3 1 2 1 3 x", "5 2 3 2 4 0"},
    {kLow, "C", "m7",      "3 1 3 1 3 x", "5 2 4 2 3 0"},
    {kLow, "C", "m7b5",    "x 4 3 4 3 x", "0 5 3 4 2 0"},
    {kLow, "C", "madd9",   "x 3 5 5 3 3", "0 2 5 4 2 2"},
    {kLow, "C", "m7(9)",   "x 3 3 1 3 x", "0 5 4 2 3 0"},
    {kLow, "C", "m7(11)",  "3 6 3 5 3 x", "2 5 2 4 2 0"},
    {kLow, "C", "mM7",     "3 0 0 1 3 x", "5 0 0 2 4 0"},
    {kLow, "C", "mM7(9)",  "x 3 4 1 3 x", "0 4 5 2 3 0"},
    {kLow, "C", "dim",     "x 4 5 4 3 x", "0 4 5 3 2 0"},
    {kLow, "C", "dim7",    "x 4 2 4 3 x", "0 5 2 4 3 0"},
    {kLow, "C", "7",       "x 1 3 2 3 x", "0 2 5 3 4 0"},
    {kLow, "C", "7sus4",   "x 1 3 3 3 x", "0 2 5 4 3 0"},
    {kLow, "C", "7b5",     "x 1 3 2 x 2", "0 2 5 4 0 3"},
    {kLow, "C", "7(9)",    "x 3 3 2 3 x", "0 5 4 2 3 0"},
    {kLow, "C", "7(#11)",  "3 5 3 4 3 3", "2 5 2 3 2 2"},
    {kLow, "C", "7(13)",   "x 1 2 2 1 x", "0 3 5 4 2 0"},
    {kLow, "C", "7(b9)",   "x 2 3 2 3 x", "0 2 4 2 3 0"},
    {kLow, "C", "7(b13)",  "x 1 1 2 1 x", "0 2 2 3 2 0"},
    {kLow, "C", "7(#9)",   "x 4 3 2 3 x", "0 5 4 2 3 0"},
    {kLow, "C", "M7aug",   "x 0 1 2 3 x", "0 0 2 3 4 0"},
    {kLow, "C", "7aug",    "x 1 1 2 1 x", "0 2 2 3 2 0"},
    {kLow, "C", "1+8",     "x x 5 x 3 x", "0 0 4 0 2 0"},
    {kLow, "C", "1+5",     "x x x 5 3 x", "0 0 0 4 2 0"},
    {kLow, "C", "sus4",    "x 1 0 3 3 x", "0 2 0 5 4 0"},
    {kLow, "C", "1+2+5",   "x 3 0 0 3 x", "0 5 0 0 4 0"},
    {kLow, "C", "cc",      "x x x x x x", "0 0 0 0 0 0"},
    // high
    {kHigh, "C", "M",       "3 5 5 5 3 x", "2 5 4 3 2 0"},
    {kHigh, "C", "6",       "5 5 5 5 3 x", "4 4 4 4 2 0"},
    {kHigh, "C", "M7",      "3 5 4 5 3 x", "2 5 3 4 2 0"},
    {kHigh, "C", "M7(#11)", "3 5 4 4 3 x", "2 5 4 3 2 0"},
    {kHigh, "C", "add9",    "10 8 9 10 x x", "5 2 3 4 0 0"},
    {kHigh, "C", "M7(9)",   "7 5 5 5 5 x", "5 2 2 2 2 0"},
    {kHigh, "C", "M6(9)",   "5 5 5 5 5 x", "2 2 2 2 2 0"},
    {kHigh, "C", "aug",     "x 5 5 6 7 x", "0 2 2 3 4 0"},
    {kHigh, "C", "m",       "8 8 8 10 10 8", "2 2 2 5 4 2"},
    {kHigh, "C", "m6",      "5 4 5 5 x x", "5 2 4 3 0 0"},
    {kHigh, "C", "m7",      "3 4 3 5 3 x", "2 3 2 4 2 0"},
    {kHigh, "C", "m7b5",    "x 7 8 8 x 8", "0 2 5 4 0 3"},
    {kHigh, "C", "madd9",   "10 8 8 10 10 8", "5 2 2 4 3 2"},
    {kHigh, "C", "m7(9)",   "6 4 7 5 x x", "4 2 5 3 0 0"},
    {kHigh, "C", "m7(11)",  "x 6 8 8 x 8", "0 2 5 4 0 3"},
    {kHigh, "C", "mM7",     "3 4 4 5 3 x", "2 4 3 5 2 0"},
    {kHigh, "C", "mM7(9)",  "3 3 4 5 3 x", "2 2 3 4 2 0"},
    {kHigh, "C", "dim",     "8 7 8 x x 8", "5 2 4 0 0 3"},
    {kHigh, "C", "dim7",    "8 7 8 7 x x", "5 3 4 2 0 0"},
    {kHigh, "C", "7",       "3 5 3 5 3 x", "2 5 2 4 2 0"},
    {kHigh, "C", "7sus4",   "3 6 3 5 3 x", "2 5 2 4 2 0"},
    {kHigh, "C", "7b5",     "x 7 9 8 x 8", "0 2 5 4 0 3"},
    {kHigh, "C", "7(9)",    "x 8 7 8 7 x", "0 5 3 4 2 0"},
    {kHigh, "C", "7(#11)",  "x 7 9 8 x 8", "0 2 5 4 0 3"},
    {kHigh, "C", "7(13)",   "5 5 3 5 3 x", "5 4 2 3 2 0"},
    {kHigh, "C", "7(b9)",   "x 5 6 5 x 6", "0 2 4 2 0 3"},
    {kHigh, "C", "7(b13)",  "4 5 3 5 3 x", "3 5 2 4 2 0"},
    {kHigh, "C", "7(#9)",   "8 8 8 8 7 x", "4 4 4 4 2 0"},
    {kHigh, "C", "M7aug",   "4 5 4 x 3 x", "4 5 3 0 2 0"},
    {kHigh, "C", "7aug",    "6 5 5 6 x x", "4 2 2 3 0 0"},
    {kHigh, "C", "1+8",     "x 13 x 10 x x", "0 5 0 2 0 0"},
    {kHigh, "C", "1+5",     "x x x x 10 8", "0 0 0 0 4 2"},
    {kHigh, "C", "sus4",    "3 6 5 5 3 x", "2 5 4 3 2 0"},
    {kHigh, "C", "1+2+5",   "x 3 5 5 3 x", "0 2 5 4 2 0"},
    {kHigh, "C", "cc",      "x x x x x x", "0 0 0 0 0 0"},
    // uke
    {kUke, "C", "M",       "3 0 0 0", "4 0 0 0"},
    {kUke, "C", "6",       "0 0 0 0", "0 0 0 0"},
    {kUke, "C", "M7",      "2 0 0 0", "3 0 0 0"},
    {kUke, "C", "M7(#11)", "2 0 0 0", "3 0 0 0"},
    {kUke, "C", "add9",    "3 0 2 0", "4 0 3 0"},
    {kUke, "C", "M7(9)",   "2 0 2 0", "3 0 2 0"},
    {kUke, "C", "M6(9)",   "0 0 2 0", "0 0 3 0"},
    {kUke, "C", "aug",     "3 0 0 1", "5 0 0 2"},
    {kUke, "C", "m",       "3 3 3 5", "2 2 2 4"},
    {kUke, "C", "m6",      "3 3 3 2", "3 3 3 2"},
    {kUke, "C", "m7",      "3 3 3 3", "2 2 2 2"},
    {kUke, "C", "m7b5",    "3 2 3 3", "5 2 4 3"},
    {kUke, "C", "madd9",   "5 3 3 5", "5 2 2 4"},
    {kUke, "C", "m7(9)",   "5 3 3 3", "4 2 2 2"},
    {kUke, "C", "m7(11)",  "3 1 3 3", "5 2 4 3"},
    {kUke, "C", "mM7",     "2 3 3 5", "2 4 3 5"},
    {kUke, "C", "mM7(9)",  "5 3 3 4", "4 2 2 3"},
    {kUke, "C", "dim",     "3 2 3 2", "5 3 4 2"},
    {kUke, "C", "dim7",    "3 2 3 2", "5 3 4 2"},
    {kUke, "C", "7",       "1 0 0 0", "2 0 0 0"},
    {kUke, "C", "7sus4",   "1 1 0 0", "2 2 0 0"},
    {kUke, "C", "7b5",     "3 2 4 3", "4 2 5 3"},
    {kUke, "C", "7(9)",    "1 0 2 0", "2 0 3 0"},
    {kUke, "C", "7(#11)",  "1 0 0 0", "2 0 0 0"},
    {kUke, "C", "7(13)",   "0 0 0 3", "0 0 0 3"},
    {kUke, "C", "7(b9)",   "1 0 1 0", "3 0 2 0"},
    {kUke, "C", "7(b13)",  "1 0 0 0", "2 0 0 0"},
    {kUke, "C", "7(#9)",   "6 3 4 3", "5 2 3 2"},
    {kUke, "C", "M7aug",   "3 0 0 1", "5 0 0 2"},
    {kUke, "C", "7aug",    "1 0 0 1", "3 0 0 2"},
    {kUke, "C", "1+8",     "x x x x", "0 0 0 0"},
    {kUke, "C", "1+5",     "x x x x", "0 0 0 0"},
    {kUke, "C", "sus4",    "3 1 0 0", "4 2 0 0"},
    {kUke, "C", "1+2+5",   "x x x x", "0 0 0 0"},
    {kUke, "C", "cc",      "x x x x", "0 0 0 0"},
    // other roots
    {kLow, "E", "M", "0 0 1 2 2 0", "0 0 2 4 3 0"},
    {kHigh, "E", "M", "4 5 4 6 7 x", "2 3 2 4 5 0"},
    {kLow, "F", "M", "1 1 2 3 3 1", "2 2 3 5 4 2"},
    {kHigh, "F", "M", "5 6 5 7 8 x", "2 3 2 4 5 0"},
    {kLow, "G", "M", "3 0 0 0 2 3", "5 0 0 0 3 4"},
    {kHigh, "G", "M", "3 3 4 5 5 3", "2 2 3 5 4 2"},
    {kLow, "A", "m", "0 1 2 2 0 x", "0 2 4 3 0 0"},
    {kHigh, "A", "m", "5 5 5 7 7 5", "2 2 2 5 4 2"},
    {kLow, "B", "M", "2 4 4 4 2 x", "2 5 4 3 2 0"},
    {kHigh, "B", "M", "7 7 8 9 9 7", "2 2 3 5 4 2"},
    {kLow, "D", "7", "2 1 2 0 x x", "4 2 3 0 0 0"},
    {kHigh, "D", "7", "5 7 5 7 5 x", "2 5 2 4 2 0"},
    {kUke, "G", "M", "2 3 2 0", "3 4 2 0"},
    {kUke, "D", "M", "0 2 2 2", "0 4 3 2"},
    {kUke, "F", "M", "0 1 0 2", "0 2 0 3"},
    {kUke, "A", "m", "0 0 0 2", "0 0 0 3"},
};

// Conventional shapes preferred to the search's choice. Comments quote shapes as players write
// them, from the thickest string (C = x32010); `fingering-gen --candidates SET ROOT TYPE` lists
// the search's best alternatives for a chord.
constexpr Shape kHand[] = {
    // Low form: the open and barre shapes chord charts teach, where the search picks another.
    {kLow, "A", "M", "0 2 2 2 0 x", ""},
    {kLow, "Db", "m", "4 5 6 6 4 x", ""},
    {kLow, "B", "m", "2 3 4 4 2 x", ""},
    {kLow, "G", "m", "3 3 3 5 5 3", ""},  // the barre every chart shows; 310033 is rare
    {kLow, "F", "6", "5 3 5 3 x x", ""},  // the common xx3231 has no fifth
    {kLow, "Gb", "6", "x 2 3 1 x 2", ""},
    {kLow, "Ab", "6", "x 4 5 3 x 4", ""},
    {kLow, "F", "M7", "0 1 2 3 x x", ""},
    {kLow, "Gb", "M7", "1 2 3 4 x x", ""},
    {kLow, "Ab", "M7", "x 4 5 5 x 4", ""},
    {kLow, "B", "M7", "2 4 3 4 2 x", ""},
    {kLow, "Db", "7", "4 6 4 6 4 x", ""},
    {kLow, "G", "m7", "3 3 3 3 5 3", ""},
    {kLow, "E", "m6", "0 2 0 2 2 0", ""},
    {kLow, "Ab", "m6", "x 4 4 3 x 4", ""},
    {kLow, "Bb", "m6", "x 2 0 3 1 x", ""},
    {kLow, "E", "m7b5", "0 3 0 2 1 0", ""},
    {kLow, "F", "m7b5", "4 4 4 3 x x", ""},
    {kLow, "G", "m7b5", "x 2 3 3 x 3", ""},
    {kLow, "Ab", "m7b5", "x 3 4 4 x 4", ""},
    {kLow, "Db", "sus4", "4 7 6 6 4 x", ""},
    {kLow, "Db", "7sus4", "4 7 4 6 4 x", ""},
    {kLow, "G", "7sus4", "1 1 0 0 3 3", ""},
    {kLow, "F", "add9", "3 1 2 3 x x", ""},
    {kLow, "Ab", "add9", "6 4 5 6 x x", ""},
    {kLow, "Db", "7(9)", "x 4 4 3 4 x", ""},
    {kLow, "D", "7(9)", "x 5 5 4 5 x", ""},
    {kLow, "F", "7(9)", "3 1 2 1 3 1", ""},
    {kLow, "Ab", "7(9)", "6 4 5 4 6 4", ""},
    {kLow, "A", "7(9)", "3 2 4 2 0 x", ""},
    {kLow, "D", "7(#9)", "x 6 5 4 5 x", ""},
    {kLow, "Db", "M7(9)", "x 4 5 3 4 x", ""},
    {kLow, "Ab", "M7(9)", "3 4 3 5 3 4", ""},
    {kLow, "D", "madd9", "x 5 2 3 5 x", ""},  // root in the bass; the search put F or E there
    {kLow, "Eb", "madd9", "x 6 3 4 6 x", ""},
    {kLow, "Ab", "madd9", "6 4 4 6 6 4", ""},
    {kLow, "A", "madd9", "0 1 4 2 0 x", ""},
    {kLow, "Bb", "madd9", "8 6 6 8 8 6", ""},
    {kLow, "Db", "m7(9)", "x 4 4 2 4 x", ""},
    {kLow, "D", "m7(9)", "x 5 5 3 5 x", ""},
    {kLow, "Ab", "m7(9)", "6 4 4 4 6 4", ""},
    {kLow, "A", "m7(9)", "3 1 4 2 0 x", ""},
    {kLow, "Ab", "mM7", "4 4 4 5 6 4", ""},
    {kLow, "Db", "mM7(9)", "x 4 5 2 4 x", ""},
    {kLow, "Ab", "mM7(9)", "6 4 4 5 6 4", ""},
    {kLow, "A", "mM7(9)", "4 1 4 2 0 x", ""},
    {kLow, "Ab", "7(b9)", "5 4 5 4 6 4", ""},
    {kLow, "Ab", "7(b13)", "4 5 5 4 6 4", ""},  // root in the bass, not the E of 031112
    {kLow, "Ab", "1+2+5", "4 4 3 6 x x", ""},  // 411144 reaches three frets behind the barre
    // Diminished triads: N N+1 N+2 N on the bass strings, or x N N+1 N+2 N+1 from the A string.
    {kLow, "Db", "dim", "x 5 6 5 4 x", ""},
    {kLow, "E", "dim", "x x 0 2 1 0", ""},  // 0120x0 would need the B string damped
    {kLow, "F", "dim", "x x 1 3 2 1", ""},
    {kLow, "Gb", "dim", "x x 2 4 3 2", ""},
    {kLow, "G", "dim", "x x 3 5 4 3", ""},
    {kLow, "Ab", "dim", "x x 4 6 5 4", ""},
    {kLow, "Bb", "dim", "x 2 3 2 1 x", ""},
    {kLow, "B", "dim", "x 3 4 3 2 x", ""},
    {kLow, "Db", "dim7", "x 5 3 5 4 x", ""},
    {kLow, "F", "dim7", "4 3 4 3 x x", ""},
    {kLow, "Ab", "dim7", "x 3 4 3 x 4", ""},
    {kLow, "F", "aug", "1 2 2 3 x x", ""},
    {kLow, "Gb", "aug", "2 3 3 4 x x", ""},
    {kLow, "Ab", "aug", "x x 1 2 3 4", ""},
    // High form.
    {kHigh, "G", "6", "x 3 4 2 x 3", ""},  // the A form would sit at frets 10-15
    {kHigh, "Ab", "6", "x 4 5 3 x 4", ""},
    {kHigh, "A", "6", "x 5 6 4 x 5", ""},
    {kHigh, "Bb", "6", "x 6 7 5 x 6", ""},
    {kHigh, "B", "6", "x 7 8 6 x 7", ""},
    {kHigh, "G", "M7", "3 3 4 4 5 3", ""},
    {kHigh, "Gb", "mM7", "9 10 10 11 9 x", ""},
    {kHigh, "G", "m7b5", "x 2 3 3 x 3", ""},  // the full barre reaches three frets up
    {kHigh, "Ab", "m7b5", "x 3 4 4 x 4", ""},
    {kHigh, "A", "m7b5", "x 4 5 5 x 5", ""},
    {kHigh, "Bb", "m7b5", "x 5 6 6 x 6", ""},
    {kHigh, "B", "m7b5", "x 6 7 7 x 7", ""},
    {kHigh, "G", "dim7", "x 2 3 2 x 3", ""},
    {kHigh, "G", "7b5", "x 2 4 3 x 3", ""},  // the shell of the C row, not 343463
    {kHigh, "Ab", "7b5", "x 3 5 4 x 4", ""},
    {kHigh, "A", "7b5", "x 4 6 5 x 5", ""},
    {kHigh, "Bb", "7b5", "x 5 7 6 x 6", ""},
    {kHigh, "B", "7b5", "x 6 8 7 x 7", ""},
    // Ukulele (written like the rest from string 1: A E C G).
    {kUke, "Ab", "M", "3 4 3 5", ""},
    {kUke, "E", "m", "2 3 4 0", ""},
    {kUke, "D", "6", "2 2 2 2", ""},
    {kUke, "B", "7", "2 2 3 2", ""},
    {kUke, "B", "m7", "2 2 2 2", ""},
    {kUke, "A", "m6", "3 2 4 2", ""},
    {kUke, "Gb", "m7b5", "3 2 4 2", ""},
    {kUke, "E", "7sus4", "2 0 2 2", ""},
    {kUke, "G", "add9", "2 5 2 0", ""},
};

// Four strings cannot hold root, third, seventh and tension within frets 0-8 and a four-fret
// span for these. Like the given C rows of M7(#11), 7(#11) and 7(b13) they leave the tension
// out rather than the root.
constexpr Fallback kFallback[] = {
    {kUke, "Eb", "M7(9)", "M7"},   {kUke, "E", "M7(9)", "M7"},     {kUke, "Gb", "M7(9)", "M7"},
    {kUke, "Eb", "m7(9)", "m7"},   {kUke, "Ab", "m7(9)", "m7"},    {kUke, "Eb", "mM7(9)", "mM7"},
    {kUke, "Gb", "mM7(9)", "mM7"}, {kUke, "Ab", "mM7(9)", "mM7"},  {kUke, "B", "mM7(9)", "mM7"},
    {kUke, "Ab", "7(13)", "7"},
};

// Barre forms on the guitar. At fret 0 they are the open chords; the low form also gets the
// bonus there, the high form (no open strings) only further up. The C form moved up the neck is
// a high-form shape; low down, the open D and E shapes serve better.
constexpr MovableForm kForms[] = {
    {"M", "E", "0 0 1 2 2 0", false},     {"M", "A", "0 2 2 2 0 x", false},     {"M", "C", "0 1 0 2 3 x", true},
    {"m", "E", "0 0 0 2 2 0", false},     {"m", "A", "0 1 2 2 0 x", false},
    {"7", "E", "0 0 1 0 2 0", false},     {"7", "A", "0 2 0 2 0 x", false},
    {"m7", "E", "0 0 0 0 2 0", false},    {"m7", "A", "0 1 0 2 0 x", false},
    {"M7", "E", "x 0 1 1 x 0", false},    {"M7", "A", "0 2 1 2 0 x", false},
    {"6", "A", "2 2 2 2 0 x", false},     {"m6", "A", "2 1 2 2 0 x", false},
    {"sus4", "E", "0 0 2 2 2 0", false},  {"sus4", "A", "0 3 2 2 0 x", false},
    {"7sus4", "E", "0 0 2 0 2 0", false}, {"7sus4", "A", "0 3 0 2 0 x", false},
    {"m7b5", "A", "x 1 0 1 0 x", false},  {"dim7", "A", "x 1 2 1 0 x", false},
    // Up the neck, the shells and four-string shapes players move about for the richer chords.
    {"6", "E", "x 1 2 0 x 1", true},       {"add9", "A", "x 3 0 2 3 x", true},
    {"add9", "D", "2 0 1 2 x x", true},    {"M7(9)", "A", "x 1 2 0 1 x", true},
    {"aug", "A", "x 0 0 1 2 x", true},     {"aug", "D", "0 1 1 2 x x", true},
    {"madd9", "A", "x 3 0 1 3 x", true},   {"m7(9)", "A", "x 2 2 0 2 x", true},
    {"mM7(9)", "A", "x 2 3 0 2 x", true},  {"m7b5", "E", "x 0 1 1 x 1", true},
    {"dim", "A", "x 1 2 1 0 x", true},     {"dim", "E", "x x 0 2 1 0", true},
    {"dim7", "E", "x 0 1 0 x 1", true},    {"dim7", "A", "x 2 0 2 1 x", true},
    {"7(9)", "A", "x 1 1 0 1 x", true},    {"7(#9)", "A", "x 2 1 0 1 x", true},
    {"7b5", "E", "x 0 2 1 x 1", true},     {"7b5", "A", "x 2 0 1 0 x", true},
};

}  // namespace

std::span<const MovableForm> GuitarForms() { return kForms; }
std::span<const Fallback> Fallbacks() { return kFallback; }
std::span<const Shape> GivenShapes() { return kGiven; }
std::span<const Shape> HandShapes() { return kHand; }

}  // namespace frettle::fingering_gen
