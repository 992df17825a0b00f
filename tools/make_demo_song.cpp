// Writes the demo song: "Sakura Sakura" (a traditional Japanese melody, public domain) in our
// own arrangement for shakuhachi melody, nylon guitar, bass and drums, as a VN file: one MTrk
// chunk with chords, guitar set-up, fingerings, rehearsal marks, key, tempo and time signatures,
// then a VNIH information header and a VNKM chunk with the lyrics (old text, with readings).
//
// usage: make_demo_song OUTPUT.mid
//
// Sounding key B minor; the guitar plays A minor shapes behind a capo at the 2nd fret, which is
// why the chord table below is written in shapes and transposed up two semitones when written.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tools/smf_writer.h"

namespace {

using frettle::tools::Bytes;
using frettle::tools::TrackBuilder;

constexpr std::uint32_t kQ = 480;  // quarter note
constexpr std::uint32_t kE = 240;
constexpr std::uint32_t kH = 960;
constexpr std::uint32_t kW = 1920;
constexpr int kCapo = 2;
constexpr int kTransposeToSounding = kCapo;

// Channels (0-based).
constexpr std::uint8_t kMelody = 0;
constexpr std::uint8_t kGuitar = 1;
constexpr std::uint8_t kBass = 2;
constexpr std::uint8_t kDrums = 9;
constexpr std::uint8_t kGuitarPart = 2;  // guitar part number in the set-up and fingering events

constexpr std::array<int, 6> kOpenStrings = {64, 59, 55, 50, 45, 40};  // string 1 first
constexpr int X = -1;                                                   // string not played

// Measure layout: 2 measures of 4/4, one of 2/4, then 4/4 to the end (25 measures).
constexpr int kMeasures = 25;
std::uint32_t MeasureTick(int measure) {  // measure counted from 1
  if (measure <= 3) return static_cast<std::uint32_t>(measure - 1) * kW;
  return 2 * kW + kH + static_cast<std::uint32_t>(measure - 4) * kW;
}
std::uint32_t At(int measure, int beat, std::uint32_t offset = 0) {  // beat counted from 1
  return MeasureTick(measure) + static_cast<std::uint32_t>(beat - 1) * kQ + offset;
}
const std::uint32_t kSongEnd = MeasureTick(kMeasures) + kW;

// A chord as the guitarist fingers it behind the capo (low form), with the VN type code.
struct Shape {
  int root_pc;  // pitch class of the shape's root
  std::uint8_t type;
  int bass_pc;  // -1: no separate bass
  std::array<int, 6> frets;
  std::array<std::uint8_t, 6> fingers;
};

// Root codes: letter in bits 0-3 (1 C … 7 B), accidental in bits 4-7 (3 natural, 4 sharp, 2 flat).
// Spelled as B minor spells them.
std::uint8_t RootCode(int pc) {
  static const std::uint8_t codes[12] = {0x31, 0x41, 0x32, 0x23, 0x33, 0x34,
                                         0x44, 0x35, 0x26, 0x36, 0x27, 0x37};
  return codes[((pc % 12) + 12) % 12];
}

// Shapes, frets from string 1 (highest) to string 6; fingers 0 none, 2 index … 5 little.
const Shape kAm = {9, 8, -1, {0, 1, 2, 2, 0, X}, {0, 2, 4, 3, 0, 0}};
const Shape kAmAdd9 = {9, 12, -1, {0, 1, 4, 2, 0, X}, {0, 2, 5, 3, 0, 0}};
const Shape kDm = {2, 8, -1, {1, 3, 2, 0, X, X}, {2, 5, 3, 0, 0, 0}};
const Shape kDm6 = {2, 9, -1, {1, 0, 2, 0, X, X}, {2, 0, 3, 0, 0, 0}};
const Shape kDm7 = {2, 10, -1, {1, 1, 2, 0, X, X}, {2, 2, 3, 0, 0, 0}};
const Shape kDm7OverC = {2, 10, 0, {1, 1, 2, 0, 3, X}, {2, 2, 3, 0, 5, 0}};
const Shape kF = {5, 0, -1, {1, 1, 2, 3, 3, 1}, {2, 2, 3, 5, 4, 2}};
const Shape kFM7 = {5, 2, -1, {0, 1, 2, 3, X, X}, {0, 2, 3, 4, 0, 0}};
const Shape kE7 = {4, 19, -1, {0, 0, 1, 0, 2, 0}, {0, 0, 2, 0, 3, 0}};
const Shape kE7OverB = {4, 19, 11, {0, 0, 1, 0, 2, X}, {0, 0, 2, 0, 3, 0}};
const Shape kE7sus4 = {4, 20, -1, {0, 3, 2, 0, 2, 0}, {0, 5, 3, 0, 4, 0}};
const Shape kEsus4 = {4, 32, -1, {0, 0, 2, 2, 2, 0}, {0, 0, 5, 4, 3, 0}};
const Shape kE7b9 = {4, 25, -1, {1, 0, 1, 0, 2, 0}, {2, 0, 3, 0, 4, 0}};

struct ChordAt {
  int measure, beat;
  const Shape* shape;
  bool fingering;  // also write a fingering event
};

// Harmony, measure by measure. Intro 1-3, A 4-9, B 10-13, C 14-17, fill-in 18-19, C' 20-23,
// ending 24-25.
const std::vector<ChordAt> kChords = {
    {1, 1, &kF, true},      {1, 3, &kE7b9, true},  {2, 1, &kAm, true},       {2, 3, &kE7sus4, false},
    {3, 1, &kE7, true},     {4, 1, &kAm, false},   {7, 1, &kDm, true},       {8, 1, &kAm, false},
    {8, 3, &kFM7, true},    {9, 1, &kAm, false},   {9, 3, &kE7, false},      {10, 1, &kAm, false},
    {11, 1, &kDm, false},   {12, 1, &kAm, false},  {12, 3, &kFM7, false},    {13, 1, &kAm, false},
    {13, 3, &kE7, false},   {14, 1, &kAm, false},  {15, 1, &kDm6, true},     {16, 1, &kF, false},
    {16, 3, &kE7b9, false}, {17, 1, &kEsus4, true}, {17, 3, &kE7, false},    {18, 1, &kDm7, true},
    {18, 3, &kDm7OverC, true}, {19, 1, &kE7OverB, true}, {19, 3, &kE7, false}, {20, 1, &kAm, false},
    {21, 1, &kDm6, false},  {22, 1, &kF, false},   {22, 3, &kE7b9, false},   {23, 1, &kEsus4, false},
    {23, 3, &kE7, false},   {24, 1, &kFM7, false}, {24, 3, &kE7, false},     {25, 1, &kAmAdd9, true},
};

// Melody notes in the shapes' key (A minor); a lyric is written at a note's start when given.
struct MelodyNote {
  int key;  // MIDI note before transposition, 0 = rest
  std::uint32_t length;
  const char* lyric;  // UTF-8, nullptr for none
};
using Measure = std::vector<MelodyNote>;

constexpr int A4 = 69, B4 = 71, C5 = 72, E4 = 64, F4 = 65, B3 = 59;

// The old text: さくら さくら 弥生の空は 見わたす限り 霞か雲か 匂いぞ出ずる いざや いざや 見にゆかん.
// "(reading)kanji" gives a reading; "/" ends a line, "<" starts a page, "^" is a blank.
const std::vector<Measure> kVerse = {
    {{A4, kQ, "<さ"}, {A4, kQ, "く"}, {B4, kH, "ら"}},
    {{A4, kQ, "^さ"}, {A4, kQ, "く"}, {B4, kH, "ら/"}},
    {{A4, kQ, "(やよい)弥生"}, {B4, kQ, nullptr}, {C5, kQ, nullptr}, {B4, kQ, "の"}},
    {{A4, kQ, "(そら)空"}, {B4, kE, nullptr}, {A4, kE, nullptr}, {F4, kH, "は/"}},
    {{E4, kQ, "<(み)見"}, {C5 - 12, kQ, "わ"}, {E4, kQ, "た"}, {F4, kQ, "す"}},
    {{E4, kQ, "(かぎ)限"}, {E4, kE, nullptr}, {C5 - 12, kE, nullptr}, {B3, kH, "り/"}},
    {{A4, kQ, "(かすみ)霞"}, {B4, kQ, nullptr}, {C5, kQ, nullptr}, {B4, kQ, "か"}},
    {{A4, kQ, "(くも)雲"}, {B4, kE, nullptr}, {A4, kE, nullptr}, {F4, kH, "か/"}},
    {{E4, kQ, "<(にお)匂"}, {C5 - 12, kQ, nullptr}, {E4, kQ, "い"}, {F4, kQ, "ぞ"}},
    {{E4, kQ, "(い)出"}, {E4, kE, "ず"}, {C5 - 12, kE, nullptr}, {B3, kH, "る/"}},
    {{A4, kQ, "<い"}, {A4, kQ, "ざ"}, {B4, kH, "や"}},
    {{A4, kQ, "^い"}, {A4, kQ, "ざ"}, {B4, kH, "や/"}},
    {{E4, kQ, "(み)見"}, {F4, kQ, "に"}, {B4, kE, "ゆ"}, {A4, kE, nullptr}, {F4, kQ, "か"}},
    {{E4, kW, "ん/"}},
};

std::uint8_t Sounding(int key) { return static_cast<std::uint8_t>(key + kTransposeToSounding); }

Bytes Sjis(const char* utf8) {
  const std::string s = frettle::Utf8ToSjis(utf8);
  return Bytes(s.begin(), s.end());
}

Bytes Vn(std::initializer_list<std::uint8_t> tail) {
  Bytes b = {0x43, 0x7B};
  for (std::uint8_t x : tail) b.push_back(x);
  return b;
}

std::uint32_t Bpm(double bpm) { return static_cast<std::uint32_t>(60000000.0 / bpm + 0.5); }

// Writes one melody measure (notes, and lyrics into `karaoke`) starting at `start`.
void PutMelodyMeasure(TrackBuilder& track, TrackBuilder* karaoke, std::uint32_t start, const Measure& measure,
                      std::uint8_t velocity) {
  std::uint32_t t = start;
  for (const MelodyNote& n : measure) {
    if (n.key != 0) {
      const std::uint32_t gate = n.length >= kH ? n.length - 60 : n.length - 30;
      track.Note(t, gate, kMelody, Sounding(n.key), velocity, 0x80);
      if (karaoke && n.lyric) karaoke->Meta(t, 0x05, Sjis(n.lyric));
    }
    t += n.length;
  }
}

// The guitar arpeggiates each chord in eighth notes: bass string, then up and down the top three.
void PutGuitar(TrackBuilder& track, const Shape& shape, std::uint32_t from, std::uint32_t to) {
  int low = -1;
  for (int s = 5; s >= 0; --s) {
    if (shape.frets[s] != X) {
      low = s;
      break;
    }
  }
  static const int pattern[8] = {-1, 2, 1, 0, 1, 2, 1, 2};  // -1: the bass string
  int step = 0;
  for (std::uint32_t t = from; t < to; t += kE, ++step) {
    const int slot = pattern[step % 8];
    const int s = slot < 0 ? low : slot;
    const int key = kOpenStrings[s] + kCapo + shape.frets[s];
    const std::uint8_t velocity = slot < 0 ? 72 : (step % 2 == 0 ? 62 : 54);
    const std::uint32_t gate = std::min<std::uint32_t>(slot < 0 ? kH : kQ, to - t);
    track.Note(t, gate, kGuitar, static_cast<std::uint8_t>(key), velocity);
  }
}

void PutBass(TrackBuilder& track, const Shape& shape, std::uint32_t from, std::uint32_t to) {
  const int pc = ((shape.bass_pc >= 0 ? shape.bass_pc : shape.root_pc) + kTransposeToSounding) % 12;
  const auto root = static_cast<std::uint8_t>(36 + pc);
  const auto fifth = static_cast<std::uint8_t>(36 + (pc + 7) % 12);
  const std::uint32_t length = to - from;
  if (length >= 3 * kQ) {
    track.Note(from, kH - 60, kBass, root, 88, 0x80);
    track.Note(from + kH, length - kH - 60, kBass, shape.bass_pc >= 0 ? root : fifth, 80, 0x80);
  } else {
    track.Note(from, length - 60, kBass, root, 88, 0x80);
  }
}

constexpr std::uint8_t kKick = 36, kStick = 37, kSnare = 38, kHat = 42, kCrash = 49, kLowTom = 45,
                       kMidTom = 47, kHighTom = 50;

void PutDrums(TrackBuilder& track, int measure) {
  auto hit = [&](std::uint32_t t, std::uint8_t key, std::uint8_t velocity) {
    track.Note(t, 120, kDrums, key, velocity);
  };
  if (measure <= 3) {  // intro: hi-hat only from the second measure
    if (measure >= 2) {
      const int beats = measure == 3 ? 2 : 4;
      for (int b = 1; b <= beats; ++b) hit(At(measure, b), kHat, b == 1 ? 50 : 38);
    }
    return;
  }
  const bool busy = measure >= 10;  // B, C and later sections move in eighths
  if (measure == 24 || measure == 25) hit(At(measure, 1), kCrash, measure == 25 ? 90 : 80);
  if (measure == 25) {
    hit(At(25, 1), kKick, 90);
    return;
  }
  hit(At(measure, 1), kKick, 86);
  hit(At(measure, 3), busy ? kSnare : kStick, busy ? 70 : 64);
  if (busy) hit(At(measure, 3, kE), kKick, 70);
  for (int b = 1; b <= 4; ++b) {
    hit(At(measure, b), kHat, b == 1 ? 56 : 44);
    if (busy) hit(At(measure, b, kE), kHat, 34);
  }
  if (measure == 19 || measure == 23) {  // fills into the next section
    hit(At(measure, 4), kHighTom, 72);
    hit(At(measure, 4, 160), kMidTom, 76);
    hit(At(measure, 4, 320), kLowTom, 82);
  }
}

void PutMelody(TrackBuilder& mtrk_notes, TrackBuilder& karaoke) {
  // Intro: the closing phrase, then the verse, the last phrase again, and a short coda.
  const Measure intro1 = kVerse[12];
  const Measure intro2 = {{E4, kH, nullptr}, {0, kH, nullptr}};
  PutMelodyMeasure(mtrk_notes, nullptr, MeasureTick(1), intro1, 78);
  PutMelodyMeasure(mtrk_notes, nullptr, MeasureTick(2), intro2, 74);
  for (std::size_t i = 0; i < kVerse.size(); ++i) {
    PutMelodyMeasure(mtrk_notes, &karaoke, MeasureTick(4 + static_cast<int>(i)), kVerse[i],
                     static_cast<std::uint8_t>(i % 2 == 0 ? 96 : 90));
  }
  for (int i = 0; i < 4; ++i) {
    PutMelodyMeasure(mtrk_notes, &karaoke, MeasureTick(20 + i), kVerse[10 + static_cast<std::size_t>(i)], 100);
  }
  const Measure coda1 = {{E4, kQ, nullptr}, {F4, kQ, nullptr}, {E4, kH, nullptr}};
  const Measure coda2 = {{A4, kW, nullptr}};
  PutMelodyMeasure(mtrk_notes, nullptr, MeasureTick(24), coda1, 84);
  PutMelodyMeasure(mtrk_notes, nullptr, MeasureTick(25), coda2, 80);
  // A breath of pitch bend on the last long note, and the melody fading in the coda.
  const auto bend = static_cast<std::uint8_t>(0xE0 | kMelody);
  mtrk_notes.Channel3(At(25, 1), bend, 0x00, 0x38);
  mtrk_notes.Channel3(At(25, 1, 120), bend, 0x00, 0x40);
  const auto cc = static_cast<std::uint8_t>(0xB0 | kMelody);
  for (int b = 1; b <= 4; ++b) mtrk_notes.Channel3(At(25, b), cc, 11, static_cast<std::uint8_t>(127 - 20 * b));
}

Bytes BuildMTrk(TrackBuilder& karaoke) {
  TrackBuilder t;
  PutMelody(t, karaoke);
  // Set-up at tick 0: conductor, VN events, voices.
  t.Meta(0, 0x03, Sjis("さくらさくら"));
  t.Meta(0, 0x02, "Traditional melody; arrangement by the Frettle developers, GPL-3.0-or-later");
  t.Meta(0, 0x7F, Vn({0x00, 'V', 'N', '1', '0', '0', 0x10}));  // VN version, song with lyrics
  t.TimeSignature(0, 4, 2);
  t.Tempo(0, Bpm(66));
  t.Meta(0, 0x59, Bytes{0x02, 0x01});  // B minor
  Bytes guitar = Vn({0x10, static_cast<std::uint8_t>(0x20 | kGuitarPart), 0x00, kCapo});
  for (int note : kOpenStrings) guitar.push_back(static_cast<std::uint8_t>(note));
  t.Meta(0, 0x7F, guitar);
  t.SysEx(0, Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7});  // GM System On
  struct Voice {
    std::uint8_t channel, program, volume, pan, reverb;
  };
  for (const Voice& v : {Voice{kMelody, 77, 100, 64, 60}, Voice{kGuitar, 24, 96, 48, 40},
                         Voice{kBass, 32, 100, 64, 20}, Voice{kDrums, 0, 84, 64, 40}}) {
    const auto cc = static_cast<std::uint8_t>(0xB0 | v.channel);
    t.Channel3(0, cc, 0, 0, 4);
    t.Channel3(0, cc, 32, 0, 4);
    t.Channel2(0, static_cast<std::uint8_t>(0xC0 | v.channel), v.program, 4);
    t.Channel3(0, cc, 7, v.volume, 4);
    t.Channel3(0, cc, 10, v.pan, 4);
    t.Channel3(0, cc, 91, v.reverb, 4);
  }

  // Form: 2/4 bar after the first two measures, tempo follows the sections.
  t.TimeSignature(MeasureTick(3), 2, 2);
  t.TimeSignature(MeasureTick(4), 4, 2);
  t.Tempo(MeasureTick(4), Bpm(76));
  t.Tempo(MeasureTick(18), Bpm(84));
  t.Tempo(MeasureTick(20), Bpm(76));
  t.Tempo(MeasureTick(24), Bpm(69));
  t.Tempo(MeasureTick(25), Bpm(56));
  struct Mark {
    int measure;
    std::uint8_t code;  // section in the low nibble, primes in the high nibble
  };
  for (const Mark& m : {Mark{1, 0x00}, Mark{4, 0x03}, Mark{10, 0x04}, Mark{14, 0x05}, Mark{18, 0x02},
                        Mark{20, 0x15}, Mark{24, 0x01}}) {
    t.Meta(MeasureTick(m.measure), 0x7F, Vn({0x02, m.code}));
  }

  // Chords, guitar and bass follow the harmony.
  for (std::size_t i = 0; i < kChords.size(); ++i) {
    const ChordAt& c = kChords[i];
    const Shape& s = *c.shape;
    const std::uint32_t from = At(c.measure, c.beat);
    const std::uint32_t to = i + 1 < kChords.size() ? At(kChords[i + 1].measure, kChords[i + 1].beat) : kSongEnd;
    const std::uint8_t bass = s.bass_pc >= 0 ? RootCode(s.bass_pc + kTransposeToSounding) : 0x7F;
    t.Meta(from, 0x7F, Vn({0x01, RootCode(s.root_pc + kTransposeToSounding), s.type, bass, 0x00}), 3);
    if (c.fingering) {
      Bytes f = Vn({0x12, kGuitarPart});
      for (int k = 0; k < 6; ++k) {
        const int fret = s.frets[k] == X ? 0x7F : (s.frets[k] == 0 ? 0 : s.frets[k] + kCapo);
        f.push_back(static_cast<std::uint8_t>(fret));
        f.push_back(s.fingers[k]);
      }
      t.Meta(from, 0x7F, f, 3);
    }
    PutGuitar(t, s, from, to);
    PutBass(t, s, from, to);
  }
  // The song closes without a chord.
  t.Meta(kSongEnd, 0x7F, Vn({0x01, 0x37, 34, 0x7F, 0x00}), 3);

  for (int m = 1; m <= kMeasures; ++m) PutDrums(t, m);
  return t.Body(true, kSongEnd);
}

Bytes BuildVnih() {
  TrackBuilder t;
  // VNhd: date, country, genre, beat, instrument, vocal, composer, lyricist, arranger, artist,
  // programmer. VNln: language, title, composer, lyricist, arranger, artist, programmer.
  t.Meta(0, 0x01, Sjis("VNhd:2025/01/01:日本:FOLK:4/4:尺八:女性:日本古謡:日本古謡:Frettle:日本古謡:Frettle"));
  t.Meta(0, 0x01, Sjis("VNln:日本語:さくらさくら:日本古謡:日本古謡:Frettle:日本古謡:Frettle"));
  return t.Body(false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.mid\n", argv[0]);
    return 2;
  }
  TrackBuilder karaoke;
  karaoke.Meta(0, 0x07, "$Lyrc:1:270:L1", 0);  // lyrics follow the melody on channel 1
  const Bytes mtrk = BuildMTrk(karaoke);
  Bytes file = frettle::tools::Header(0, 1, 480);
  frettle::tools::PutChunk(file, "MTrk", mtrk);
  frettle::tools::PutChunk(file, "VNIH", BuildVnih());
  frettle::tools::PutChunk(file, "VNKM", karaoke.Body(false));
  if (!frettle::tools::WriteFile(argv[1], file)) {
    std::fprintf(stderr, "make_demo_song: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
