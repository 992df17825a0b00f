/*
 * Fills the client area with a background picture and places two tables of buttons on it. The
 * constructor builds the child buttons from the tables; the shaped ones report clicks to OnButton.
 * Dropped local files are stored and announced by a signal, and a left-button drag on the
 * background moves the main frame once the button is released.
 */
#include "frame/placeholder_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "frame/main_frame.h"
#include "frame/rgn_btn.h"
#include "frame/rgn_push_button.h"

namespace frettle {
namespace {

// The outline is relative to `at`, and its meaning depends on `kind`: corner points for a polygon,
// two box corners for an ellipse. An empty outline, as for 711, makes the whole image clickable.
// The style bits must match the images stacked in the picture: 0xC0 means two, 0xE0 three.
struct RegionButtonDef {
  int id;
  const char* tip;
  QPoint at;
  int picture;
  std::uint8_t style;
  std::vector<QPoint> outline;
  int kind;
};

// The chord view's shaped buttons, each in its first state.
const std::vector<RegionButtonDef>& RegionButtons() {
  static const std::vector<RegionButtonDef> defs = {
      {701, "再生／停止します", {588, 447}, 108, 0xE0,
       {{0, 0}, {6, 0}, {26, 7}, {26, 7}, {26, 13}, {6, 19}, {0, 19}}, CRgnBtn::kPolygon},
      {702, "ﾁｭｰﾅｰﾀﾞｲｱﾛｸﾞを開きます", {305, 442}, 312, 0xC0,
       {{0, 10}, {19, 0}, {25, 0}, {31, 10}, {31, 18}, {7, 30}}, CRgnBtn::kPolygon},
      {703, "曲を選択します", {24, 443}, 113, 0xC0,
       {{0, 5}, {14, 5}, {21, 0}, {28, 0}, {37, 18}, {27, 30}, {11, 31}, {0, 10}}, CRgnBtn::kPolygon},
      {704, "ｺｰﾄﾞﾌﾞｯｸを開きます", {446, 440}, 132, 0xC0,
       {{0, 7}, {14, 0}, {20, 0}, {29, 17}, {29, 27}, {16, 33}, {9, 33}, {0, 13}}, CRgnBtn::kPolygon},
      {705, "ﾍﾙﾌﾟを開きます", {516, 443}, 125, 0xC0, {{0, 0}, {31, 27}}, CRgnBtn::kEllipse},
      {706, "曲をﾀﾞｳﾝﾛｰﾄﾞします", {375, 439}, 169, 0xC0,
       {{0, 12}, {10, 0}, {29, 0}, {29, 28}, {15, 34}, {0, 24}}, CRgnBtn::kPolygon},
      {707, "ﾌﾚｯﾄ画面とﾀﾌﾞ画面を切替えますﾞ", {167, 443}, 323, 0xC0,
       {{0, 8}, {24, 0}, {24, 0}, {30, 0}, {30, 20}, {12, 29}, {4, 29}, {0, 17}}, CRgnBtn::kPolygon},
      {708, "ｺﾝﾄﾛｰﾗを表示／非表示します", {28, 3}, 193, 0xC0,
       {{0, 0}, {29, 0}, {29, 13}, {0, 13}}, CRgnBtn::kPolygon},
      {709, "ﾊｲｺｰﾄﾞとﾛｰｺｰﾄﾞを切替えます", {235, 444}, 105, 0xE0,
       {{0, 0}, {34, 0}, {34, 21}, {15, 27}, {10, 27}, {0, 21}}, CRgnBtn::kPolygon},
      {710, "ｷﾞﾀｰとｳｸﾚﾚを切替えます", {95, 440}, 154, 0xC0,
       {{0, 14}, {18, 0}, {25, 0}, {25, 10}, {19, 14}, {19, 28}, {5, 28}, {0, 22}, {0, 17}},
       CRgnBtn::kPolygon},
      {711, "フレトルを終了します", {588, 3}, 126, 0xC0, {}, CRgnBtn::kPolygon},
  };
  return defs;
}

struct PushButtonDef {
  int id;
  const char* caption;
  QPoint at;
  int normal, pressed;
  int mode;
};

// The last number is the button mode: 0 springs back on release, 2 toggles, so 714 stays down
// after a click until it is clicked again.
const PushButtonDef kPushButtons[] = {
    {712, "早送り", {562, 399}, 173, 172, 0},
    {713, "先頭", {538, 399}, 170, 171, 0},
    {714, "ループ", {586, 399}, 174, 175, 2},
};

}  // namespace

CPlaceholderView::CPlaceholderView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
  // Qt does not erase the area before painting, so paintEvent has to cover it all with the
  // background picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(CMainFrame::kClientWidth, CMainFrame::kClientHeight);
  setAcceptDrops(true);
  background_.Create(kBackgroundPicture, 0);
  for (const RegionButtonDef& d : RegionButtons()) {
    auto* b = new CRgnBtn(this);
    // A button whose picture or shape is refused is deleted at once; otherwise it would stay in
    // the view as a child without image or region.
    if (b->SetShape(d.at.x(), d.at.y(), d.id, d.outline.data(), int(d.outline.size()), d.kind, d.picture,
                    d.style, [this](int id) { OnButton(id); })) {
      b->setToolTip(QString::fromUtf8(d.tip));
      b->SetPalette(frame ? &frame->Palette() : nullptr);
      region_buttons_.push_back(b);
    } else {
      delete b;
    }
  }
  for (const PushButtonDef& d : kPushButtons) {
    auto* b = new CRgnPushButton(d.id, this);
    b->SetImages(d.normal, d.pressed);
    b->SetMode(d.mode);
    b->move(d.at);
    b->setToolTip(QString::fromUtf8(d.caption));
    // The button's own position doubles as its origin in the background, so 712 redraws the piece
    // starting at (562, 399) beneath its image and blends in. It keeps the pointer, so
    // `background_` must stay at its address.
    b->SetBackground(&background_, d.at);
    push_buttons_.push_back(b);
  }
}

void CPlaceholderView::OnButton(int id) {
  if (id == 711 && frame_) frame_->close();
}

void CPlaceholderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  background_.Draw(0, 0, -1, -1, &p, 0, 0, frame_ ? &frame_->Palette() : nullptr);
}

// Entry is judged by the presence of URLs alone. A web link is therefore accepted here and turned
// away in dropEvent, where local files are picked out.
void CPlaceholderView::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CPlaceholderView::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CPlaceholderView::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  // In a mixed drop the non-local URLs are left out; the drop is refused when no local path
  // remains.
  if (paths.isEmpty()) return e->ignore();
  if (frame_) {
    frame_->raise();
    frame_->activateWindow();
  }
  // Stored before the signal goes out, so a slot that calls LastDrop() already sees the new list.
  last_drop_ = paths;
  e->acceptProposedAction();
  emit filesDropped(paths);
}

void CPlaceholderView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  // Screen coordinates, because the difference between press and release becomes the distance the
  // window moves.
  drag_from_ = e->globalPosition().toPoint();
  dragging_ = true;
}

void CPlaceholderView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(e);
  dragging_ = false;
  const QPoint offset = e->globalPosition().toPoint() - drag_from_;
  // The window moves in one step: a press at (500, 300) and a release at (520, 290) shift it by
  // (20, -10). A click without movement leaves it alone.
  if (frame_ && !offset.isNull()) frame_->MoveByOffset(offset.x(), offset.y(), true);
}

}  // namespace frettle
