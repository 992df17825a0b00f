#pragma once
// The small media-command interpreter behind WM_SEQ_MCI. Songs may carry media commands that
// the playback core hands to the main frame as text ("command" + blank + file name). Only
// what the songs use is understood: "close all", and play / stop / close of a named media
// file, which go to wave playback. Everything else is ignored.

#include <string>
#include <string_view>

namespace frettle {

// What the interpreter drives (wave playback in the program, a recorder in tests).
class MciMediaPlayer {
 public:
  virtual ~MciMediaPlayer() = default;
  virtual bool Play(const std::string& path) = 0;  // UTF-8 path
  virtual void Stop(const std::string& path) = 0;
  virtual void CloseAll() = 0;
};

class MciInterpreter {
 public:
  explicit MciInterpreter(MciMediaPlayer* player = nullptr) : player_(player) {}
  void SetPlayer(MciMediaPlayer* player) { player_ = player; }

  // Runs one command string (Shift-JIS, as songs store it). Returns whether it was understood.
  bool Execute(std::string_view command);

 private:
  MciMediaPlayer* player_;
};

}  // namespace frettle
