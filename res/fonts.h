#pragma once
// Fonts by the face names the screens ask for. The program's faces are Japanese system faces
// and a Latin sans face; a small table maps each onto a family installed on Linux (IPA Gothic
// for the Japanese faces, DejaVu Sans for the Latin one), with fallbacks for missing glyphs.

#include <QFont>
#include <QString>
#include <string_view>

namespace frettle::res {

// The installed family that stands for `face` (UTF-8, as the string table holds it).
// Unknown faces get the proportional Japanese family.
QString FontFamilyFor(std::string_view face);

// A font as the screens describe it: `height` < 0 is the glyph (em) height in pixels, > 0 the
// cell height (ascent + descent), 0 a default size; `weight` 100 … 900 (400 normal, 700 bold).
QFont MakeFont(int height, int weight, std::string_view face);

// The same with height and face taken from numbered strings (e.g. 4175 "-16" and 4177 "Arial").
QFont MakeFontFromStrings(int height_string, int weight, int face_string);

}  // namespace frettle::res
