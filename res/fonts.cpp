#include "res/fonts.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "res/strings.h"

namespace frettle::res {
namespace {

struct FaceMapping {
  std::string_view face;
  const char* family;
};

// Proportional faces map to the proportional IPA family, fixed ones to the fixed one.
constexpr FaceMapping kFaces[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"MS PGothic", "IPAPGothic"},
    {"ＭＳ ゴシック", "IPAGothic"},
    {"MS Gothic", "IPAGothic"},
    {"標準ゴシック", "IPAPGothic"},
    {"ＭＳ Ｐ明朝", "IPAPGothic"},
    {"ＭＳ 明朝", "IPAGothic"},
    {"Arial", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},
    {"MS Sans Serif", "DejaVu Sans"},
    {"Courier New", "DejaVu Sans Mono"},
    {"Times New Roman", "DejaVu Serif"},
};

}  // namespace

QString FontFamilyFor(std::string_view face) {
  for (const FaceMapping& m : kFaces) {
    if (m.face == face) return QString::fromLatin1(m.family);
  }
  return QStringLiteral("IPAPGothic");
}

QFont MakeFont(int height, int weight, std::string_view face) {
  QFont font(FontFamilyFor(face));
  // Latin faces fall back to the Japanese family for kana and kanji, and the other way round.
  font.setFamilies({FontFamilyFor(face), QStringLiteral("IPAPGothic"), QStringLiteral("DejaVu Sans")});
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight <= 0 ? 400 : weight, 100, 900)));
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  if (height < 0) {
    font.setPixelSize(-height);
  } else if (height > 0) {
    // A cell height includes the internal leading: scale the em so that ascent + descent fit.
    font.setPixelSize(100);
    const double cell = QFontMetricsF(font).ascent() + QFontMetricsF(font).descent();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * 100.0 / cell))));
  } else {
    font.setPixelSize(12);
  }
  return font;
}

QFont MakeFontFromStrings(int height_string, int weight, int face_string) {
  std::string_view text = LoadString(height_string);
  int height = 0;
  std::from_chars(text.data(), text.data() + text.size(), height);
  return MakeFont(height, weight, LoadString(face_string));
}

}  // namespace frettle::res
