/*
 * Runs the top-level window: it paints the background, handles messages that arrive through
 * target_, and passes drops to the view. The constructor only sets up the window and the message
 * target; Create then loads the background and palette and announces the target through a hook.
 * Closing goes through the query hook first and the pre-close hook second. Each hook is tested
 * before use, so the frame also works with none set.
 */
#include "frame/main_frame.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <cstring>

#include "frame/splash.h"
#include "platform/qt/message_target.h"

namespace frettle {
namespace {

// Upper limit for the scan of a media command's text, so a missing NUL does not make the scan run
// on.
constexpr std::size_t kMciTextMax = 272;

}  // namespace

CMainFrame::CMainFrame(Hooks hooks)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint),
      hooks_(std::move(hooks)) {
  // The border is added on both sides, giving a 642 × 482 window around the 640 × 480 client area.
  setFixedSize(kClientWidth + 2 * kBorder, kClientHeight + 2 * kBorder);
  setAcceptDrops(true);
  setWindowTitle(QStringLiteral("ﾌﾚﾄﾙ"));
  target_ = std::make_unique<QtMessageTarget>([this](const WindowMessage& m) { return WindowProc(m); });
}

CMainFrame::~CMainFrame() {
  // The target's callback captures `this`, so it is closed while the members WindowProc uses still
  // exist. The hook then receives null before target_ itself is destroyed.
  target_->Close();
  if (hooks_.set_main_window) hooks_.set_main_window(nullptr);
}

bool CMainFrame::Create() {
  // The view covers the background; a plain-density copy is all it needs.
  if (!background_.Create(kBackgroundPicture, 0, 1.0)) return false;
  // The palette is built from the packed background, so the background must load first, and the
  // splash below takes the finished palette. The target is handed out last, once the frame is
  // ready to receive messages.
  palette_.CreateFromDib(background_.Header(), background_.HeaderBytes());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  CSplashWnd::ShowSplashScreen(&palette_);
  if (hooks_.set_main_window) hooks_.set_main_window(target_.get());
  return true;
}

void CMainFrame::SetView(QWidget* view) {
  view_ = view;
  if (view_) {
    view_->setParent(this);
    view_->setGeometry(ClientRect());
    // setParent hides a widget, so the view has to be shown again.
    view_->show();
  }
}

MessageTarget* CMainFrame::Target() const { return target_.get(); }

LPARAM CMainFrame::WindowProc(const WindowMessage& m) {
  switch (m.msg) {
    case WM_SEQ_NOTIFY:
      return 0;
    case WM_SEQ_MCI:
      // lParam carries a pointer, so the text must still be alive when the message is handled, not
      // just when it is posted.
      if (m.lparam != 0) {
        const char* text = reinterpret_cast<const char*>(m.lparam);
        mci_.Execute(std::string_view(text, strnlen(text, kMciTextMax)));
      }
      return 0;
    case WM_SEQ_STOPPED:
      SilenceAllChannels();
      emit playbackStopped();
      return 0;
    default:
      return 0;
  }
}

void CMainFrame::PostMciCommand(std::string command) {
  // The closure owns the text and runs from the event loop of the frame's thread. With the frame
  // as context object, Qt drops the call if the frame is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, command = std::move(command)] { mci_.Execute(command); }, Qt::QueuedConnection);
}

void CMainFrame::SilenceAllChannels() {
  if (!hooks_.send_short) return;
  // All notes off and sustain off, channel by channel, on all four output ports.
  for (int port = 0; port < 4; ++port) {
    for (int channel = 0; channel < 16; ++channel) {
      // The low four bits of a control change status select the channel: channel 9 gives 0xB9.
      const auto status = static_cast<std::uint8_t>(0xB0 + channel);
      hooks_.send_short(port, status, 123, 0);
      hooks_.send_short(port, status, 64, 0);
    }
  }
}

// Frame at (100, 50) shifted by (10, -5) gives (110, 45). The shifted rectangle is returned
// whether or not the window moves.
QRect CMainFrame::MoveByOffset(int dx, int dy, bool move_it) {
  const QRect shifted = frameGeometry().translated(dx, dy);
  if (move_it) move(shifted.topLeft());
  return shifted;
}

void CMainFrame::SyncCursorMove(Position<CTrk> track, Position<CBlk> block, Position<CEvnt> event) {
  sync_track_ = track;
  sync_block_ = block;
  sync_event_ = event;
}

int CMainFrame::GetSyncPos(Position<CTrk>& track, Position<CBlk>& block, Position<CEvnt>& event) const {
  track = sync_track_;
  block = sync_block_;
  event = sync_event_;
  // The result is 1 even when SyncCursorMove has not been called yet.
  return 1;
}

bool CMainFrame::RealizePalette(bool background) {
  // Without a valid palette this call only rebuilds it from the background and reports no change;
  // realising is left to a later call.
  if (!palette_.IsValid()) {
    background_.Create(kBackgroundPicture, 0, 1.0);
    palette_.CreateFromDib(background_.Header(), background_.HeaderBytes());
    return false;
  }
  if (!palette_.Realize(background)) return false;
  update();
  if (panel_) panel_->update();
  return true;
}

void CMainFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  background_.StretchDraw(0, 0, background_.Width(), background_.Height(), &p, kBorder, kBorder,
                          kClientWidth, kClientHeight, &palette_);
  // The thin border.
  p.setPen(QColor(0x14, 0x0a, 0x04));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset centres the one-pixel pen on the outermost pixels: at width 642 the sides
  // lie at 0.5 and 641.5.
  p.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // Set before the hooks run, so IsClosing() already answers true while they execute.
  closing_ = true;
  if (hooks_.query_close && !hooks_.query_close()) {
    e->ignore();
    return;
  }
  if (hooks_.pre_close) hooks_.pre_close();
  if (CSplashWnd* splash = CSplashWnd::Current()) splash->HideSplashScreen();
  e->accept();
}

void CMainFrame::changeEvent(QEvent* e) {
  // This event comes on both gaining and losing activation; only the gain realises the palette.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) RealizePalette(false);
  QWidget::changeEvent(e);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  // Without a view nobody can take the files, so the drop is refused.
  if (!view_) return e->ignore();
  // The same drop, as the view would have received it.
  QDropEvent forwarded(view_->mapFrom(this, e->position()), e->possibleActions(), e->mimeData(),
                       e->buttons(), e->modifiers(), QEvent::Drop);
  // Qt's event delivery lets only drops that come from the window system through, so the
  // view's handler is called straight away.
  static_cast<QObject*>(view_)->event(&forwarded);
  // The view's answer is copied back to the original event, so the drag source learns whether the
  // drop was taken and with which action.
  e->setAccepted(forwarded.isAccepted());
  if (forwarded.isAccepted()) e->setDropAction(forwarded.dropAction());
}

}  // namespace frettle
