/*
 * Shows one clamped integer as text over a glass picture. The setters store state and request a
 * repaint; painting draws the glass first, then the text derived from the current value and the
 * two flags.
 */
#include "frame/number_display.h"

#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "res/fonts.h"

namespace frettle {

// External sync outranks the switched-off state. Numbers are padded to three places: 7 gives two
// blanks and "7", while 1000 keeps its four digits.
std::string NumberDisplayText(int value, bool shown, bool external_sync) {
  if (external_sync) return "EXT";
  if (!shown) return "---";
  char text[16];
  std::snprintf(text, sizeof text, "%3d", value);
  return text;
}

CNumberDisplay::CNumberDisplay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
}

bool CNumberDisplay::Create(QPoint pos, int id) {
  if (!glass_.Create(4161, 0)) return false;
  id_ = id;
  setGeometry(pos.x(), pos.y(), glass_.Width(), glass_.Height());
  return true;
}

// Bounds may come in either order: (240, 40, 300) gives the range 40 to 240 and the value 240.
// Call this before SetValue, because the initial range 0 to 0 clamps other values to 0.
void CNumberDisplay::SetRange(int minimum, int maximum, int initial) {
  minimum_ = std::min(minimum, maximum);
  maximum_ = std::max(minimum, maximum);
  initial_ = std::clamp(initial, minimum_, maximum_);
  value_ = initial_;
  update();
}

void CNumberDisplay::SetValue(int value) {
  value_ = std::clamp(value, minimum_, maximum_);
  update();
}

void CNumberDisplay::SetShown(bool shown) {
  shown_ = shown;
  update();
}

void CNumberDisplay::SetExtSync(bool on) {
  ext_sync_ = on;
  update();
}

void CNumberDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  glass_.Draw(0, 0, -1, -1, &p, 0, 0, palette_);
  // Height 12 pixels, normal weight, the face of string 4177 in its fixed-pitch form.
  QFont font = res::MakeFontFromStrings(4175, 400, 4177);
  font.setPixelSize(12);
  font.setFamilies({QStringLiteral("DejaVu Sans Mono"), res::FontFamilyFor("Arial")});
  font.setStyleHint(QFont::TypeWriter);
  p.setFont(font);
  p.setPen(QColor(0xff, 0xb7, 0x45));
  p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(Text()));
}

}  // namespace frettle
