#pragma once
// The GUI's message sink: every numbered message as a message box over the active window,
// titled with the program's name; questions get Yes and No buttons.

#include "platform/message.h"

namespace frettle {

class MessageBoxSink : public MessageSink {
 public:
  int Show(int id, MsgIcon icon, const std::vector<std::string>& args) override;
};

}  // namespace frettle
