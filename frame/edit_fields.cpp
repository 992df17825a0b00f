/*
 * Line edits that turn chosen keys and the loss of focus into messages posted to an owner, then
 * either hand the event on to QLineEdit or end it there. The owner is not owned and may be null,
 * in which case the messages are dropped while signals and normal editing go on.
 */
#include "frame/edit_fields.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

namespace frettle {
namespace {

// Qt reports the main Enter key and the keypad one under different codes.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

void PostTo(MessageTarget* owner, const WindowMessage& m) {
  if (owner) owner->Post(m);
}

}  // namespace

CInlineEdit::CInlineEdit(MessageTarget* owner, LPARAM number, QWidget* parent)
    : QLineEdit(parent), owner_(owner), number_(number) {}

void CInlineEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (IsEnter(key) || key == Qt::Key_Up || key == Qt::Key_Down) {
    PostTo(owner_, {kMsgInlineEdit, 1, number_, {}});
    // Enter still reaches QLineEdit, so its own returnPressed handling runs; the arrows end here.
    if (key != Qt::Key_Up && key != Qt::Key_Down) QLineEdit::keyPressEvent(e);
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void CInlineEdit::focusOutEvent(QFocusEvent* e) {
  PostTo(owner_, {kMsgInlineEdit, 2, 0, {}});
  QLineEdit::focusOutEvent(e);
}

CComboEdit::CComboEdit(MessageTarget* owner, int control_id, QComboBox* combo)
    : QLineEdit(combo), owner_(owner), control_id_(control_id), combo_(combo) {
  if (combo_) {
    combo_->setEditable(true);
    // The combo box drops the line edit it had and takes ownership of this one.
    combo_->setLineEdit(this);
  }
}

bool CComboEdit::event(QEvent* e) {
  // Tab never reaches keyPressEvent (it moves the focus), so keys are caught here.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (IsEnter(k->key())) {
      PostTo(owner_, {kMsgComboKey, 1, 0, {}});
      emit returnNotify();
      // Returning true ends the event, so neither QLineEdit nor the focus chain acts on the key.
      return true;
    }
    if (k->key() == Qt::Key_Tab) {
      PostTo(owner_, {kMsgComboKey, 2, 0, {}});
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      PostTo(owner_, {kMsgComboKey, 5, 0, {}});
      return true;
    }
    // Once the list is open, Down falls through to QLineEdit.
    if (k->key() == Qt::Key_Down && combo_ && !(combo_->view() && combo_->view()->isVisible())) {
      combo_->showPopup();
      return true;
    }
  }
  return QLineEdit::event(e);
}

void CComboEdit::focusOutEvent(QFocusEvent* e) {
  // For control id 5, wParam is 0x27100005, with code 10000 (0x2710) in the high half.
  PostTo(owner_, CommandMessage(control_id_, kCodeFocusLost));
  QLineEdit::focusOutEvent(e);
}

CReturnEdit::CReturnEdit(MessageTarget* owner, int control_id, QWidget* parent)
    : QLineEdit(parent), owner_(owner), control_id_(control_id) {}

void CReturnEdit::keyPressEvent(QKeyEvent* e) {
  if (IsEnter(e->key())) {
    emit returnNotify();
    // The base class is skipped, so Enter is reported by returnNotify alone and QLineEdit emits no
    // returnPressed.
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void CReturnEdit::focusOutEvent(QFocusEvent* e) {
  PostTo(owner_, CommandMessage(control_id_, kCodeFocusLost));
  QLineEdit::focusOutEvent(e);
}

}  // namespace frettle
