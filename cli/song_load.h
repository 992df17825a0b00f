#pragma once
// Shared by the commands that read one song file: option parsing, loading through the
// document, and small text helpers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/doc.h"

namespace frettle::cli {

// Command-line options of the form --name, --name VALUE or --name=VALUE, and one FILE.
class SongArgs {
 public:
  // `valued` lists the options that take a value, `flags` those that do not.
  SongArgs(const char* command, std::vector<std::string> flags, std::vector<std::string> valued);

  // Parses `args`; on a bad argument prints the usage error and returns 2, on --help prints the
  // usage and returns 0; otherwise returns -1 (go on).
  int Parse(const Args& args, const char* usage);

  const std::string& File() const { return file_; }
  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  // An integer option in [lo, hi]; prints the usage error and sets `error` when it is not one.
  int IntValue(const std::string& name, int fallback, int lo, int hi, bool& error) const;
  const char* Command() const { return command_; }

 private:
  const char* command_;
  std::vector<std::string> flags_;
  std::vector<std::string> valued_;
  std::vector<std::pair<std::string, std::string>> given_;
  std::string file_;
};

// Loads `path` into `doc`; with `progress` the loading progress goes to stderr. Messages (904 …)
// go to stderr through the message service.
bool LoadSong(CK7WDoc& doc, const std::string& path, bool progress);

// Writes `text` and a newline to stdout; false when stdout failed.
bool PrintLine(const std::string& text);

// "1:2:0" for a tick.
std::string MeasureText(const CEditor& song, std::uint32_t tick);

}  // namespace frettle::cli
