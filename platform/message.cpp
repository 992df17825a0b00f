/*
 * Routes numbered messages to the installed sink through one atomic pointer, which starts at a
 * sink that prints to stderr. ShowMessage loads the pointer and calls the sink on the caller's
 * thread, while SetMessageSink swaps it. The recording sink guards its list with a mutex and hands
 * out copies, so readers hold no reference into it.
 */
#include "platform/message.h"

#include <atomic>
#include <cstdio>

#include "res/strings.h"

namespace frettle {
namespace {

class StderrSink : public MessageSink {
 public:
  int Show(int id, MsgIcon, const std::vector<std::string>& args) override {
    std::string text(LoadString(id));
    for (std::size_t i = 0; i < args.size() && i < 9; ++i) {
      std::string mark(1, '%');
      mark += static_cast<char>('1' + i);
      if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), args[i]);
    }
    // An id without text still gets a line, such as "message 1".
    if (text.empty()) text = "message " + std::to_string(id);
    std::fprintf(stderr, "frettle: %s\n", text.c_str());
    return kAnswerOk;
  }
};

StderrSink g_stderr_sink;
std::atomic<MessageSink*> g_sink{&g_stderr_sink};

}  // namespace

int ShowMessage(int id, MsgIcon icon, std::vector<std::string> args) {
  return g_sink.load(std::memory_order_acquire)->Show(id, icon, args);
}

// The stderr default is reported as nullptr, so passing the result back in restores it.
MessageSink* SetMessageSink(MessageSink* sink) {
  MessageSink* previous = g_sink.exchange(sink ? sink : &g_stderr_sink, std::memory_order_acq_rel);
  return previous == &g_stderr_sink ? nullptr : previous;
}

int RecordingMessageSink::Show(int id, MsgIcon icon, const std::vector<std::string>& args) {
  std::lock_guard lock(mutex_);
  shown_.push_back({id, icon, args});
  return answer_;
}

std::vector<int> RecordingMessageSink::Ids() const {
  std::lock_guard lock(mutex_);
  std::vector<int> ids;
  for (const auto& s : shown_) ids.push_back(s.id);
  return ids;
}

std::vector<RecordingMessageSink::Shown> RecordingMessageSink::All() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void RecordingMessageSink::Clear() {
  std::lock_guard lock(mutex_);
  shown_.clear();
}

}  // namespace frettle
