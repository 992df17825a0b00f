#pragma once
// CMainFrame: the program's top-level window. Caption-less and fixed, with a thin border
// around a 640 × 480 client area that holds the chord view; it owns the background bitmap
// (picture 152) and the palette built from it, receives the playback core's notifications as
// window messages, passes dropped files on to the view and shows the splash window.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/list.h"
#include "frame/dib_ctrl.h"
#include "frame/mci.h"
#include "frame/palette.h"
#include "platform/window_message.h"

namespace frettle {

class CTrk;
class CBlk;
class CEvnt;
class QtMessageTarget;

class CMainFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 640;
  static constexpr int kClientHeight = 480;
  static constexpr int kBorder = 1;
  static constexpr int kBackgroundPicture = 152;

  // What the frame needs from the rest of the program; each may be left empty.
  struct Hooks {
    // Hands the frame's message target to the sequencer control (seqSetMainWindow).
    std::function<void(MessageTarget*)> set_main_window;
    // One short MIDI message on an output port (smcSendShortMsg).
    std::function<void(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)> send_short;
    // The framework's close query: false keeps the window open.
    std::function<bool()> query_close;
    // The application's pre-close step (it stops playback through the view).
    std::function<void()> pre_close;
  };

  explicit CMainFrame(Hooks hooks = {});
  ~CMainFrame() override;

  // The frame's creation: background and palette, the splash (when enabled), then the frame's
  // message target goes to the sequencer control. False when the background cannot be made.
  bool Create();

  // The view in the client area; the frame forwards dropped files to it.
  void SetView(QWidget* view);
  QWidget* ActiveView() const { return view_; }
  // The controller panel, repainted with the frame when the palette changes.
  void SetPanel(QWidget* panel) { panel_ = panel; }

  // Where the playback core's notifications go (posted from its threads).
  MessageTarget* Target() const;
  // Handles one window message on the UI thread: WM_SEQ_NOTIFY, WM_SEQ_MCI (lParam: the
  // command text, at most 272 bytes, NUL-terminated), WM_SEQ_STOPPED. Result 0.
  LPARAM WindowProc(const WindowMessage& m);

  // Queues a media command (Shift-JIS) for the interpreter on the UI thread; callable from any
  // thread (the sequencer's feeder sends "close all" at loop wraps). The text is copied.
  void PostMciCommand(std::string command);

  // The window rectangle shifted by (dx, dy); with `move` the frame goes there.
  QRect MoveByOffset(int dx, int dy, bool move);

  // The edit cursor plug-ins share.
  void SyncCursorMove(Position<CTrk> track, Position<CBlk> block, Position<CEvnt> event);
  int GetSyncPos(Position<CTrk>& track, Position<CBlk>& block, Position<CEvnt>& event) const;

  // Realises the palette; true when colours changed (the frame and panel are then repainted).
  bool RealizePalette(bool background = false);

  const CDibCtrl& Background() const { return background_; }
  const CPalette& Palette() const { return palette_; }
  MciInterpreter& Mci() { return mci_; }
  bool IsClosing() const { return closing_; }
  QRect ClientRect() const { return QRect(kBorder, kBorder, kClientWidth, kClientHeight); }

 signals:
  // After WM_SEQ_STOPPED has silenced every channel.
  void playbackStopped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void SilenceAllChannels();

  Hooks hooks_;
  bool closing_ = false;
  CDibCtrl background_;
  CPalette palette_;
  Position<CTrk> sync_track_;
  Position<CBlk> sync_block_;
  Position<CEvnt> sync_event_;
  QWidget* view_ = nullptr;
  QWidget* panel_ = nullptr;
  MciInterpreter mci_;
  std::unique_ptr<QtMessageTarget> target_;
};

}  // namespace frettle
