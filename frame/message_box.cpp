/*
 * Builds a message from a numbered string and its arguments, then blocks in a modal box until the
 * user answers and returns that answer as a code.
 */
#include "frame/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "res/strings.h"

namespace frettle {

int MessageBoxSink::Show(int id, MsgIcon icon, const std::vector<std::string>& args) {
  std::string text(LoadString(id));
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    // The search resumes behind the inserted text, so an argument that contains its own mark is
    // not expanded again and the loop ends.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + args[i].size())) {
      text.replace(at, mark.size(), args[i]);
    }
  }
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(QStringLiteral("ﾌﾚﾄﾙ"));
  box.setText(QString::fromStdString(text));
  switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::None: break;
  }
  if (icon == MsgIcon::Question) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Whatever ends the box other than Yes counts as No.
    return box.exec() == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return kAnswerOk;
}

}  // namespace frettle
