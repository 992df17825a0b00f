#pragma once
// The one service through which every numbered message reaches the user.
// The GUI installs a message-box sink, the command-line tool prints to stderr (the default),
// tests install a RecordingMessageSink and assert on the ids.

#include <mutex>
#include <string>
#include <vector>

namespace frettle {

enum class MsgIcon { None, Information, Warning, Question, Stop };

// Answers a sink may return; Yes/No questions get Yes or No, everything else Ok.
enum MsgAnswer : int { kAnswerOk = 1, kAnswerYes = 6, kAnswerNo = 7 };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual int Show(int id, MsgIcon icon, const std::vector<std::string>& args) = 0;
};

// Shows string `id` (args replace %1, %2 …); returns the sink's answer.
int ShowMessage(int id, MsgIcon icon = MsgIcon::Warning, std::vector<std::string> args = {});

// Installs `sink` (nullptr restores the stderr default); returns the previous one.
MessageSink* SetMessageSink(MessageSink* sink);

// Keeps every message shown, in order. Thread-safe; answers with `answer`.
class RecordingMessageSink : public MessageSink {
 public:
  struct Shown {
    int id;
    MsgIcon icon;
    std::vector<std::string> args;
  };

  explicit RecordingMessageSink(int answer = kAnswerOk) : answer_(answer) {}
  int Show(int id, MsgIcon icon, const std::vector<std::string>& args) override;

  std::vector<int> Ids() const;
  std::vector<Shown> All() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  int answer_;
};

// Installs a sink for the lifetime of the object, restoring the previous one after.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink* sink) : previous_(SetMessageSink(sink)) {}
  ~ScopedMessageSink() { SetMessageSink(previous_); }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink* previous_;
};

}  // namespace frettle
