// frettle-cli: the headless front end over Frettle's libraries.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"

#ifndef FRETTLE_VERSION
// Used only when the build does not define the version itself.
#define FRETTLE_VERSION "0.0.0"
#endif

namespace frettle::cli {

int RunInfo(const Args& args);    // cmd_info.cpp
int RunChords(const Args& args);  // cmd_chords.cpp
int RunDump(const Args& args);    // cmd_dump.cpp

int RunSonginfo(const Args& args);  // cmd_songinfo.cpp
int RunSongbook(const Args& args);  // cmd_songbook.cpp
int RunFingerings(const Args& args);  // cmd_fingerings.cpp
int RunDevices(const Args& args);     // cmd_play.cpp
int RunPlay(const Args& args);        // cmd_play.cpp
int RunRender(const Args& args);      // cmd_play.cpp

// The table is a function-local static, so it is built on the first call and the returned
// reference stays valid until the program ends. Help, usage errors and dispatch all read it, so an
// entry here is enough to make a command known to all three.
const std::vector<Command>& Commands() {
  // New commands are added here, each implemented in cli/cmd_<name>.cpp.
  static const std::vector<Command> commands = {
      {"info", "info FILE [--json] [--ticks T1,T2,...] [--progress]", RunInfo},
      {"chords", "chords FILE [--json] [--transpose N] [--capo N] [--form low|high] [--instrument guitar|ukulele]",
       RunChords},
      {"dump", "dump FILE [--json] [--progress]", RunDump},
      {"songinfo", "songinfo FILE [--full] [--json] [--vih VIHDIR]", RunSonginfo},
      {"songbook",
       "songbook [--dir LISTDIR] [--vih VIHDIR] add FOLDER | list --by title|artist --row ROW [--json] | "
       "rebuild FOLDER...",
       RunSongbook},
      {"fingerings", "fingerings --json", RunFingerings},
      {"devices", "devices [--probe]", RunDevices},
      {"play",
       "play FILE [--device N|NAME|none] [--from TICK | --from-measure M] [--loop A:B] [--relative-tempo PERMILLE] "
       "[--transpose N] [--mute TRACK]... [--metronome] [--record OUT.jsonl] [--duration SECONDS] [--soundfont SF2]",
       RunPlay},
      {"render",
       "render FILE OUT.wav [--from TICK | --from-measure M] [--loop A:B --duration SECONDS] "
       "[--relative-tempo PERMILLE] [--transpose N] [--mute TRACK]... [--metronome] [--record OUT.jsonl] "
       "[--soundfont SF2] [--quiet]",
       RunRender},
  };
  return commands;
}

int UsageError(const char* command, const std::string& text) {
  std::fprintf(stderr, "frettle-cli: %s\n", text.c_str());
  for (const auto& c : Commands()) {
    // A null command, passed by main before a command is known, matches no entry, so just the
    // message and the help hint are printed.
    if (command && std::strcmp(c.name, command) == 0) std::fprintf(stderr, "usage: frettle-cli %s\n", c.synopsis);
  }
  std::fprintf(stderr, "Try 'frettle-cli --help' for more information.\n");
  return 2;
}

static void PrintHelp() {
  std::printf("Usage: frettle-cli COMMAND [ARGS]...\n"
              "Play along with karaoke MIDI and VN songs from the command line.\n\nCommands:\n");
  for (const auto& c : Commands()) std::printf("  %s\n", c.synopsis);
  std::printf("\n  --help     show this help and exit\n  --version  show the version and exit\n");
}

}  // namespace frettle::cli

// The first argument alone decides what runs. The built-in words are tested before the table, so a
// command named "help" could not be reached. The exit code of the command becomes that of the
// process.
int main(int argc, char** argv) {
  using namespace frettle::cli;
  if (argc < 2) return UsageError(nullptr, "missing command");
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp();
    return 0;
  }
  if (name == "--version") {
    std::printf("frettle-cli %s\n", FRETTLE_VERSION);
    return 0;
  }
  for (const auto& c : Commands()) {
    // The command gets what follows its name: for "frettle-cli info a.mid --json" that is
    // {"a.mid", "--json"}. With nothing after the name the range is empty, as argv + 2 equals argv
    // + argc.
    if (name == c.name) return c.run(Args(argv + 2, argv + argc));
  }
  return UsageError(nullptr, "unknown command '" + name + "'");
}
