/*
 * Exercises the panel's controls by sending them synthetic mouse and key input, then checks their
 * state, callbacks and messages. Surface lies below a control and records the presses that fall
 * through to it; RecordingTarget takes the owner window's place and keeps the messages it is
 * given. The repeat test fires its timer by hand and counts its own milliseconds, so it does not
 * depend on real time. testing::App() comes before the first widget of a test, because Qt needs an
 * application object before widgets exist.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <mutex>
#include <vector>

#include "frame/edit_fields.h"
#include "frame/number_display.h"
#include "frame/repeat_timer.h"
#include "frame/rgn_btn.h"
#include "frame/rgn_push_button.h"
#include "frame/slider.h"
#include "frame/tests/qt_app.h"

namespace frettle {
namespace {

// Remembers mouse presses that reach it (what lies below a control).
class Surface : public QWidget {
 public:
  Surface() { resize(200, 120); }
  std::vector<QPoint> presses;

 protected:
  void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position().toPoint()); }
};

// Posted and sent messages share one list in order of arrival, so a test sees their sequence but
// not which of the two ways a message came.
class RecordingTarget : public MessageTarget {
 public:
  bool Post(const WindowMessage& m) override {
    got.push_back(m);
    return true;
  }
  LPARAM Send(const WindowMessage& m) override {
    got.push_back(m);
    return 0;
  }
  std::vector<WindowMessage> got;
};

// x runs from 0 to 31 and y from 0 to 30, which gives the 32 × 31 button rectangle expected in the
// click test.
const QPoint kTuner[] = {{0, 10}, {19, 0}, {25, 0}, {31, 10}, {31, 18}, {7, 30}};

TEST(RgnBtn, ShapeKindsNeedTheirPointCounts) {
  testing::App();
  Surface surface;
  const QPoint two[] = {{0, 0}, {31, 27}};
  const QPoint three[] = {{0, 0}, {31, 27}, {10, 8}};
  struct Case {
    const char* what;
    const QPoint* points;
    int count;
    int kind;
    bool ok;
  };
  const Case cases[] = {
      {"rounded rectangle with two points", two, 2, CRgnBtn::kRoundRect, false},
      {"rounded rectangle with three points", three, 3, CRgnBtn::kRoundRect, true},
      {"ellipse with two points", two, 2, CRgnBtn::kEllipse, true},
      {"ellipse with three points", three, 3, CRgnBtn::kEllipse, false},
      {"polygon", kTuner, 6, CRgnBtn::kPolygon, true},
      {"polygon of two points", two, 2, CRgnBtn::kPolygon, false},
      {"no points: the image's rectangle", nullptr, 0, CRgnBtn::kPolygon, true},
      {"unknown kind", three, 3, 7, false},
  };
  // A fresh button for each case, so a shape accepted earlier cannot influence a later result.
  for (const Case& c : cases) {
    CRgnBtn b(&surface);
    EXPECT_EQ(c.ok, b.SetShape(5, 6, 705, c.points, c.count, c.kind, 125, 0xC0, nullptr)) << c.what;
  }
  CRgnBtn b(&surface);
  EXPECT_FALSE(b.SetShape(0, 0, 1, nullptr, 0, 0, 99999, 0xC0, nullptr)) << "no such picture";
  EXPECT_FALSE(b.SetShape(0, 0, 1, nullptr, 0, 0, 125, 0x00, nullptr)) << "no image in the mask";
  ASSERT_TRUE(b.SetShape(0, 0, 1, nullptr, 0, 0, 126, 0xC0, nullptr));
  EXPECT_EQ(QRect(0, 0, 44, 18), b.Region().boundingRect()) << "two stacked images of 18 rows";
}

TEST(RgnBtn, ClicksInsideCallBackAndPressesOutsideReachWhatLiesBelow) {
  testing::App();
  Surface surface;
  std::vector<int> clicked;
  auto* b = new CRgnBtn(&surface);
  ASSERT_TRUE(b->SetShape(20, 30, 702, kTuner, 6, CRgnBtn::kPolygon, 312, 0xC0,
                          [&](int id) { clicked.push_back(id); }));
  EXPECT_EQ(QRect(20, 30, 32, 31), b->geometry());
  surface.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));

  // A transparent corner of the button's rectangle: the surface receives the press.
  // Through the window, so that Qt picks the widget under the point as it does for real input.
  QWindow* window = surface.windowHandle();
  // On row 28 the polygon's left edge, from (7, 30) to (0, 10), is at x = 6.3. The point (1, 28)
  // is therefore inside the button's rectangle but outside its shape, and the surface sees it as
  // (21, 58).
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20 + 1, 30 + 28));
  EXPECT_TRUE(clicked.empty());
  ASSERT_EQ(1u, surface.presses.size());
  EXPECT_EQ(QPoint(21, 58), surface.presses[0]);

  // Inside: pressed look while held, the callback on release.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20 + 16, 30 + 12));
  EXPECT_TRUE(b->IsPressed());
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(20 + 16, 30 + 12));
  EXPECT_EQ(std::vector<int>{702}, clicked);
  EXPECT_EQ(1u, surface.presses.size());

  // Pressed inside, released outside: no callback.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20 + 16, 30 + 12));
  QTest::mouseMove(window, QPoint(150, 100));
  // Leaving the button with the mouse held does not lift it; the place of the release decides
  // whether the callback runs.
  EXPECT_TRUE(b->IsPressed());
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(150, 100));
  EXPECT_FALSE(b->IsPressed());
  EXPECT_EQ(1u, clicked.size());

  // Disabled: nothing happens.
  b->setEnabled(false);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20 + 16, 30 + 12));
  EXPECT_EQ(1u, clicked.size());
}

// Counts the button's notifications by code.
struct Notes {
  std::vector<int> codes;
  void Attach(CRgnPushButton& b) {
    // The connection captures this, so a Notes object must stay where it is for as long as the
    // button can emit.
    QObject::connect(&b, &CRgnPushButton::command, [this](int, int code) { codes.push_back(code); });
  }
  int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
};

TEST(RgnPushButton, AutoRepeatWaits400msThenClicksEvery50msThenEvery25ms) {
  testing::App();
  QWidget parent;
  CRgnPushButton b(603, &parent);
  ASSERT_TRUE(b.SetImages(186, 187));
  EXPECT_EQ(QSize(16, 16), b.size());
  b.SetAutoRepeat(true);
  auto timer = std::make_unique<ManualRepeatTimer>();
  // Taken before the move: the button owns the timer from SetRepeatTimer on, but the test still
  // has to fire it.
  ManualRepeatTimer* clock = timer.get();
  b.SetRepeatTimer(std::move(timer));
  std::vector<int> click_times;  // ms after the press
  int now = 0;
  QObject::connect(&b, &CRgnPushButton::command, [&](int id, int code) {
    EXPECT_EQ(603, id);
    if (code == CRgnPushButton::kCodeDown) click_times.push_back(now);
  });

  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(25, clock->IntervalMs());
  // Each Fire stands for one 25 ms tick, so 40 ticks cover the second. now is advanced first
  // because the handler reads it during Fire.
  while (now < 1000) {
    now += 25;
    clock->Fire();
  }
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(clock->IsActive());

  // The press itself clicks at 0. Ten clicks follow from 400 to 850 and five from 900 to 1000, 16
  // in all.
  std::vector<int> want = {0};
  for (int t = 400; t <= 850; t += 50) want.push_back(t);  // ten clicks 50 ms apart
  for (int t = 900; t <= 1000; t += 25) want.push_back(t);
  EXPECT_EQ(want, click_times);
  clock->Fire();
  EXPECT_EQ(want.size(), click_times.size()) << "nothing after the release";
}

TEST(RgnPushButton, ModesPushLatchAndToggle) {
  testing::App();
  QWidget parent;
  struct Case {
    int mode;
    bool transition;
    // Expected GetState() after the first press, after its release, and after a second complete
    // click.
    bool after_press, after_release, after_second_click;
  };
  const Case cases[] = {
      {0, false, true, false, false},  // push
      {1, false, true, true, true},    // latch: stays down
      {2, false, true, true, false},   // toggle: flips on press
      {2, true, false, true, false},   // toggle with a transition image: flips on release
  };
  for (const Case& c : cases) {
    CRgnPushButton b(714, &parent);
    // The two rows for mode 2 differ only in this third picture. With it the first press leaves
    // the state false and the release makes it true; the second click's release makes it false
    // again.
    b.SetImages(174, 175, c.transition ? 175 : 0);
    b.SetMode(c.mode);
    Notes notes;
    notes.Attach(b);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(c.after_press, b.GetState()) << c.mode << c.transition;
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(c.after_release, b.GetState()) << c.mode << c.transition;
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(c.after_second_click, b.GetState()) << c.mode << c.transition;
    // The codes do not depend on the mode: each click gives 0 and then 3, even on a latch that is
    // already down.
    EXPECT_EQ((std::vector<int>{0, 3, 0, 3}), notes.codes);
  }
}

TEST(RgnPushButton, AlternativeLookIgnoresTheMouseOnlyWithAnAlternativeImage) {
  testing::App();
  QWidget parent;
  CRgnPushButton with_alt(616, &parent), without_alt(617, &parent);
  with_alt.SetImages(194, 195, 0, 222);
  without_alt.SetImages(194, 195);
  Notes a, b;
  a.Attach(with_alt);
  b.Attach(without_alt);
  // Both buttons get the same look, but only with_alt was given a fourth picture, so only it stops
  // answering the mouse.
  with_alt.SetAltLook(true);
  without_alt.SetAltLook(true);
  QTest::mouseClick(&with_alt, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(&without_alt, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(a.codes.empty());
  EXPECT_EQ((std::vector<int>{0, 3}), b.codes);
  with_alt.SetAltLook(false);
  QTest::mouseClick(&with_alt, Qt::LeftButton, {}, QPoint(5, 5));
  // Exactly one pair: the click made during the alternative look was dropped, not kept for later.
  EXPECT_EQ((std::vector<int>{0, 3}), a.codes);
}

TEST(Slider, MapsPixelsToValuesBothWaysAndClamps) {
  // The panel's sliders: 67 wide, a 9-pixel thumb, 58 pixels of track, 0 … 127.
  EXPECT_EQ(0, SliderValueAt(0, 0, 127, 1, 58));
  EXPECT_EQ(127, SliderValueAt(58, 0, 127, 1, 58));
  // Half the track is 63.5, and the fraction is dropped.
  EXPECT_EQ(63, SliderValueAt(29, 0, 127, 1, 58));
  EXPECT_EQ(127, SliderValueAt(0, 0, 127, -1, 58));
  EXPECT_EQ(127, SliderValueAt(999, 0, 127, 1, 58));
  // 100 × 58 / 127 is 45.67, dropped to 45.
  EXPECT_EQ(45, SliderPixelOf(100, 0, 127, 1, 58));
  // The reversed pixel is the mirror of the normal one, 58 - 45 = 13. Scaling the remaining 27
  // values directly would give 12.3, so the order of rounding and mirroring matters.
  EXPECT_EQ(13, SliderPixelOf(100, 0, 127, -1, 58));
  // (60 - 20) × 58 / (100 - 20) = 29.
  EXPECT_EQ(29, SliderPixelOf(60, 20, 100, 1, 58)) << "counted from the minimum";

  testing::App();
  Surface panel;
  std::vector<int> changed;
  auto* s = new CSlider(&panel);
  ASSERT_TRUE(s->Create(619, QPoint(29, 3), 0, 127, 1, [&](int id) { changed.push_back(id); }));
  EXPECT_EQ(QSize(67, 16), s->size());
  EXPECT_EQ(58, s->Track());
  s->SetValue(100);
  EXPECT_EQ(100, s->GetValue());
  s->SetValue(500);
  EXPECT_EQ(127, s->GetValue());
  // Puts the thumb at pixel 45, where it covers columns 45 to 53 and leaves the press at x = 5 on
  // bare groove.
  s->SetValue(100);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

  // Off the thumb: the panel gets the press (so it can be dragged from there).
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(1u, panel.presses.size());
  EXPECT_FALSE(s->IsDragging());
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(5, 8));

  // Dragging the thumb to the left end.
  const int thumb_centre = SliderPixelOf(100, 0, 127, 1, 58) + 4;
  // 45 + 4 = 49 is the middle column of the 9-pixel thumb.
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(thumb_centre, 8));
  EXPECT_TRUE(s->IsDragging());
  s->SetValue(50);
  EXPECT_EQ(100, s->GetValue()) << "set value is ignored while dragging";
  // From 49 to 2 is 47 pixels to the left, which would take the thumb from 45 to -2. The value 0
  // expected below shows that it stops at the start of the track.
  QTest::mouseMove(s, QPoint(2, 8));
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(2, 8));
  EXPECT_EQ(0, s->GetValue());
  // The number of callbacks during a drag is left open; at least one must come, and the last must
  // carry the slider's id.
  EXPECT_FALSE(changed.empty());
  EXPECT_EQ(619, changed.back());
}

TEST(NumberDisplay, ShowsValueDashesOrExt) {
  // Numbers are padded on the left to three characters. The last argument wins over the one before
  // it: EXT appears whether or not there is a value to show.
  EXPECT_EQ("120", NumberDisplayText(120, true, false));
  EXPECT_EQ("  0", NumberDisplayText(0, true, false));
  EXPECT_EQ(" -5", NumberDisplayText(-5, true, false));
  EXPECT_EQ("---", NumberDisplayText(120, false, false));
  EXPECT_EQ("EXT", NumberDisplayText(120, true, true));
  EXPECT_EQ("EXT", NumberDisplayText(120, false, true));

  testing::App();
  QWidget panel;
  CNumberDisplay d(&panel);
  ASSERT_TRUE(d.Create(QPoint(149, 21), 609));
  EXPECT_EQ(QRect(149, 21, 41, 14), d.geometry());
  d.SetRange(20, 300, 120);
  EXPECT_EQ(120, d.GetValue());
  d.SetValue(400);
  EXPECT_EQ(300, d.GetValue());
  // Below the minimum of 20, so it is raised to 20 and then padded to three characters.
  d.SetValue(3);
  EXPECT_EQ(" 20", d.Text());
}

TEST(EditFields, InlineEditPostsUpdatesAndCommit) {
  testing::App();
  RecordingTarget owner;  // outlives the edit, which reports its focus loss when destroyed
  QWidget view;
  auto* edit = new CInlineEdit(&owner, 718, &view);
  view.show();
  edit->setFocus();
  // Qt gives real keyboard focus only in an active window, and the focus loss checked at the end
  // needs an edit that had it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Up);
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_A);
  // Four keys but three messages: Return, Up and Down are reported, while A is simply typed into
  // the field.
  ASSERT_EQ(3u, owner.got.size());
  for (const WindowMessage& m : owner.got) {
    EXPECT_EQ(0x41Eu, m.msg);
    EXPECT_EQ(1u, m.wparam);
    EXPECT_EQ(718, m.lparam);
  }
  EXPECT_EQ(QStringLiteral("a"), edit->text());
  auto* other = new QLineEdit(&view);
  other->show();
  other->setFocus();
  // Lets the focus change finish before the messages are counted. Its report has the same message
  // number as the keys, and wparam 2 instead of 1 tells it apart.
  QApplication::processEvents();
  ASSERT_EQ(4u, owner.got.size());
  EXPECT_EQ(0x41Eu, owner.got[3].msg);
  EXPECT_EQ(2u, owner.got[3].wparam);
}

TEST(EditFields, ComboAndReturnEditsReportKeysAndFocusLoss) {
  testing::App();
  RecordingTarget owner;
  QWidget dialog;
  auto* combo = new QComboBox(&dialog);
  combo->addItems({QStringLiteral("曲名"), QStringLiteral("アーティスト名")});
  auto* edit = new CComboEdit(&owner, 1160, combo);
  auto* plain = new CReturnEdit(&owner, 1161, &dialog);
  plain->move(0, 40);
  int combo_returns = 0, plain_returns = 0;
  QObject::connect(edit, &CComboEdit::returnNotify, [&] { ++combo_returns; });
  QObject::connect(plain, &CReturnEdit::returnNotify, [&] { ++plain_returns; });
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  edit->setFocus();
  QApplication::processEvents();
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Tab);
  QTest::keyClick(edit, Qt::Key_Escape);
  // One message per key, in the order typed: wparam 1 for Return, 2 for Tab and 5 for Escape. Only
  // Return also emits returnNotify.
  ASSERT_EQ(3u, owner.got.size());
  EXPECT_EQ(0x403u, owner.got[0].msg);
  EXPECT_EQ(1u, owner.got[0].wparam);
  EXPECT_EQ(2u, owner.got[1].wparam);
  EXPECT_EQ(5u, owner.got[2].wparam);
  EXPECT_EQ(1, combo_returns);
  // Moving the focus here makes the combo's edit report its loss as a command, with 10000 in the
  // high word and its own id, 1160, in the low word.
  plain->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(4u, owner.got.size());
  EXPECT_EQ(kMsgCommand, owner.got[3].msg);
  EXPECT_EQ(WPARAM(10000u << 16 | 1160u), owner.got[3].wparam);
  // Key_Enter is the keypad's key in Qt, separate from Key_Return; the edit must accept it as
  // well.
  QTest::keyClick(plain, Qt::Key_Enter);
  EXPECT_EQ(1, plain_returns);
  edit->setFocus();
  QApplication::processEvents();
  // Up by one from four: the Enter key emitted its signal without a message, and the fifth entry
  // is the plain edit's own focus loss.
  ASSERT_EQ(5u, owner.got.size());
  EXPECT_EQ(WPARAM(10000u << 16 | 1161u), owner.got[4].wparam);
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_TRUE(combo->view()->isVisible()) << "the down arrow opens the closed list";
  combo->hidePopup();
}

}  // namespace
}  // namespace frettle
