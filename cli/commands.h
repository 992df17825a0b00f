#pragma once
// frettle-cli subcommands. Each takes the arguments after its name and returns the exit code:
// 0 success, 1 the work failed (message on stderr), 2 bad arguments.

#include <string>
#include <vector>

namespace frettle::cli {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* synopsis;  // one line for --help
  int (*run)(const Args& args);
};

// The table of commands, in the order --help lists them.
const std::vector<Command>& Commands();

// Prints "frettle-cli: <text>" and the command's synopsis to stderr; returns 2.
int UsageError(const char* command, const std::string& text);

}  // namespace frettle::cli
