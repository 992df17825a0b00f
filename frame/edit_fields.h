#pragma once
// The edit-field kinds of the chord view and the dialogs. Each reports Enter and focus loss
// to its owner through window messages (posted to the owner's MessageTarget):
//   CInlineEdit  — the capo and key inline editor: 0x41E wParam 1 (lParam: the owner's number)
//                  on Enter and on the up and down arrows (the arrows go no further), wParam 2
//                  when it loses the focus.
//   CComboEdit   — the edit part of a combo box: 0x403 wParam 1 on Enter, 2 on Tab, 5 on
//                  Escape; the return notification on Enter; the down arrow opens the closed
//                  list; a command with code 10000 on focus loss.
//   CReturnEdit  — the return notification on Enter and the 10000 command on focus loss.
// A command is the message 0x111 with wParam = code << 16 | control id.

#include <QLineEdit>

#include "platform/window_message.h"

class QComboBox;

namespace frettle {

inline constexpr std::uint32_t kMsgCommand = 0x0111;
inline constexpr std::uint32_t kMsgComboKey = 0x403;
inline constexpr int kCodeFocusLost = 10000;

inline WindowMessage CommandMessage(int control_id, int code) {
  return WindowMessage{kMsgCommand, WPARAM((std::uint32_t(code) << 16) | (std::uint32_t(control_id) & 0xFFFF)), 0, {}};
}

class CInlineEdit : public QLineEdit {
  Q_OBJECT

 public:
  CInlineEdit(MessageTarget* owner, LPARAM number, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  MessageTarget* owner_;
  LPARAM number_;
};

class CComboEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Becomes the edit part of `combo`.
  CComboEdit(MessageTarget* owner, int control_id, QComboBox* combo);

 signals:
  void returnNotify();

 protected:
  bool event(QEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  MessageTarget* owner_;
  int control_id_;
  QComboBox* combo_;
};

class CReturnEdit : public QLineEdit {
  Q_OBJECT

 public:
  CReturnEdit(MessageTarget* owner, int control_id, QWidget* parent);

 signals:
  void returnNotify();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  MessageTarget* owner_;
  int control_id_;
};

}  // namespace frettle
