#pragma once
// Layouts of the VN meta events the program interprets (all meta type 0x7F, data beginning
// 0x43 0x7B and a kind byte), read from song events.

#include <cstdint>

#include "engine/evnt.h"

namespace frettle {

// Kind byte (third data byte) of a VN meta event.
enum : std::uint8_t {
  kVnChord = 0x01,      // 43 7B 01 root type bass bassType
  kVnMark = 0x02,       // 43 7B 02 mark
  kVnGuitar = 0x10,     // 43 7B 10 f s capo, then one open-string note per string
  kVnFingering = 0x12,  // 43 7B 12 part, then (fret, finger) per string
};

struct VnChord {
  std::uint8_t root = 0;      // note letter in bits 0-3, accidental in bits 4-7
  std::uint8_t type = 34;     // 0-33, 34 no chord (a larger byte reads as 34)
  std::uint8_t bass = 0x7F;   // as root; letter 0 or above 7: no separate bass
  std::uint8_t bassType = 0;  // taken unchanged
};

// True for a chord event (FF 7F, exactly 7 bytes, 43 7B 01), and its four bytes.
inline bool ReadVnChord(const CEvnt& e, VnChord& chord) {
  if (!IsChordEvnt(e)) return false;
  const std::uint8_t* d = e.GetData();
  chord = {d[3], d[4] > 34 ? std::uint8_t{34} : d[4], d[5], d[6]};
  return true;
}

// Pitch class (C = 0) of a root byte; a byte without a note letter gives 0.
inline int VnRootPitch(std::uint8_t code) {
  static constexpr int base[7] = {0, 2, 4, 5, 7, 9, 11};
  const int letter = code & 0x0F;
  if (letter < 1 || letter > 7) return 0;
  const int pitch = base[letter - 1] + (code >> 4) - 3;
  return ((pitch % 12) + 12) % 12;
}

// Pitch class of a bass byte, 127 when it names no separate bass.
inline int VnBassPitch(std::uint8_t code) {
  const int letter = code & 0x0F;
  return letter < 1 || letter > 7 ? 127 : VnRootPitch(code);
}

}  // namespace frettle
