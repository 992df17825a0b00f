#pragma once
// The drawing functions behind the picture table, grouped by the screen that shows them.
// Each draws picture `id` in logical pixels onto a transparent canvas of the picture's size.

#include <QPainter>

namespace frettle::res::draw {

void FretDiagram(QPainter& p, int id);  // 140 … 143
void Capo(QPainter& p, int id);         // 136
void FretScreen(QPainter& p, int id);   // 127
void TabScreen(QPainter& p, int id);    // 133

void ViewBackground(QPainter& p, int id);   // 118
void FrameBackground(QPainter& p, int id);  // 152
void Splash(QPainter& p, int id);           // 155
void RegionButton(QPainter& p, int id);     // the chord view's shaped buttons
void ViewKey(QPainter& p, int id);          // 170 … 175 transport keys
void SectionPlate(QPainter& p, int id);     // 230, 313

void PanelBackground(QPainter& p, int id);  // 4164
void PanelKey(QPainter& p, int id);         // the panel's keycaps
void SliderGroove(QPainter& p, int id);     // 205
void SliderThumb(QPainter& p, int id);      // SLIDERTHUMB
void DisplayGlass(QPainter& p, int id);     // 4161

void ChordBookBand(QPainter& p, int id);  // 254 … 256
void TunerArt(QPainter& p, int id);       // 315, 316
void TuningKey(QPainter& p, int id);      // TUNINGU (0), TUNINGD (1)

}  // namespace frettle::res::draw
