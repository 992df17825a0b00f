#pragma once
// The view the main frame carries until the chord view takes its place: picture 118 over the
// whole client area with the view's buttons in place (only quit does anything yet). It takes
// dropped files and drags the main window by its background, as the chord view will.

#include <QStringList>
#include <QWidget>
#include <vector>

#include "frame/dib_ctrl.h"

namespace frettle {

class CMainFrame;
class CRgnBtn;
class CRgnPushButton;

class CPlaceholderView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBackgroundPicture = 118;

  explicit CPlaceholderView(CMainFrame* frame);

  const QStringList& LastDrop() const { return last_drop_; }

 signals:
  void filesDropped(const QStringList& paths);

 protected:
  void paintEvent(QPaintEvent*) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void OnButton(int id);

  CMainFrame* frame_;
  CDibCtrl background_;
  std::vector<CRgnBtn*> region_buttons_;
  std::vector<CRgnPushButton*> push_buttons_;
  QStringList last_drop_;
  QPoint drag_from_;
  bool dragging_ = false;
};

}  // namespace frettle
