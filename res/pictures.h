#pragma once
// The program's pictures, every one drawn by our own code, by resource number (or name for
// the few named ones). A picture that stacks several equal images (the region buttons) holds
// them top to bottom: normal, pressed, disabled, as its image count says.
//
// Pictures are rendered for a device pixel ratio (1 for plain screens, 2 for dense ones) and
// cached; logical sizes are those the screens are laid out for.

#include <QImage>
#include <QPointF>
#include <span>
#include <string_view>
#include <vector>

namespace frettle::res {

struct PictureEntry {
  int id;                 // resource number; 0 for a named picture
  std::string_view name;  // resource name of a named picture, else empty
  int width;              // logical pixels
  int height;             // logical pixels, all stacked images together
  int images;             // stacked images (1 for plain pictures)
  std::string_view what;  // what it shows, for the picture sheet
};

// Every picture: the numbered ones by number, then the named ones.
std::span<const PictureEntry> Pictures();
const PictureEntry* FindPicture(int id);
const PictureEntry* FindPicture(std::string_view name);

// The picture drawn at `dpr`; a null image for an unknown number or name. Thread-safe.
QImage Picture(int id, qreal dpr = 1.0);
QImage Picture(std::string_view name, qreal dpr = 1.0);

// Outline of a region button picture, in the button's own pixels (the shapes the chord view's
// buttons are clicked in). Kind 0 polygon, 2 ellipse given by its box; empty when the picture's
// region is its whole rectangle.
struct ButtonOutline {
  int kind;
  std::vector<QPointF> points;
};
ButtonOutline OutlineOf(int picture_id);

// A labelled sheet of every picture, for review.
QImage RenderPictureSheet(qreal dpr = 1.0);

}  // namespace frettle::res
