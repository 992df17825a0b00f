// frettle-cli songbook: scan folders into the songbook, list one of its kana-row lists, or
// make it anew.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/json.h"
#include "platform/message.h"
#include "platform/text.h"
#include "songbook/scanner.h"
#include "songbook/volumes.h"

namespace frettle::cli {

std::string SongGenreNames(std::uint32_t genres);
std::string SongFlagNames(std::uint32_t flags);
// Defined in cmd_songinfo.cpp and declared by hand in both places, so a changed signature has to
// be changed in both.
void WriteSongJson(JsonWriter& json, const songbook::SongInfo& info, bool full);

namespace {

using songbook::Scanner;
using songbook::Songbook;

constexpr int kMsgSongbookFileFailed = 3048;  // "歌本ファイルの作成に失敗しました。"

// Set by the handler that WaitForScan installs and polled in its loop. The unnamed namespace keeps
// it apart from the flag of the same name in cmd_play.cpp.
std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) {
  g_interrupted.store(true);
}

struct Options {
  std::string list_dir;
  std::string vih;
  // Records that --vih was given at all, so that the default folder is used just when it was not.
  bool have_vih = false;
  std::string by;
  std::string row;
  bool json = false;
  std::string action;
  std::vector<std::string> folders;
};

// Returns the exit code 1, so a caller can report and leave in one statement.
int Fail(const std::string& text) {
  std::fprintf(stderr, "frettle-cli: songbook: %s\n", text.c_str());
  return 1;
}

std::string Hex(std::uint32_t v) {
  // "0x", eight digits and the terminator need 11 bytes, so 16 are enough for any 32-bit value.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08x", v);
  return buffer;
}

std::string ErrorText(std::uint32_t code) {
  return std::string(songbook::LibraryErrorText(code)) + " (" + Hex(code) + ")";
}

// Songs are kept by the path they were found at; a relative folder would make those paths
// depend on where the command ran.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(folder, ec);
  // If the current directory cannot be found out, the folder is used as it was typed.
  if (ec) return folder;
  // The path is tidied as text alone, without following symbolic links: "../songs/" typed in
  // /data/tmp becomes "/data/songs/" and then loses its last slash. The size test keeps the root
  // folder "/" from becoming empty.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

int RowIndex(const std::string& text) {
  // The position in this table is the row number, so its order has to match that of
  // songbook::RowLabel: "other" is 0 and "ka" is 2. Either spelling is accepted, in exactly this
  // letter case.
  static const char* romaji[songbook::kRowCount] = {"other", "a",  "ka", "sa", "ta", "na",
                                                    "ha",    "ma", "ya", "ra", "wa"};
  for (int row = 0; row < songbook::kRowCount; ++row) {
    if (text == songbook::RowLabel(row) || text == romaji[row]) return row;
  }
  return -1;
}

int TitleCount(Songbook& book) {
  int n = 0;
  for (int row = 0; row < songbook::kRowCount; ++row) {
    // A negative count means the list could not be counted; it adds 0 here and so does not lower
    // the sum. The artist lists are left out of the total.
    n += std::max(0, book.CountRecords(songbook::MakeListId(songbook::kByTitle, row)));
  }
  return n;
}

// Opens the songbook folder, creating it when asked. A damaged list file is reported and the
// command goes on with the lists that could be read.
bool OpenSongbook(Songbook& book, const std::string& folder, bool create) {
  if (create) {
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, OpenFolder below gives the
    // code that is reported.
    std::filesystem::create_directories(folder, ec);
  }
  const std::uint32_t code = book.OpenFolder(folder);
  if (code == songbook::kLibOk) return true;
  if (code == songbook::kLibListSize) {
    std::fprintf(stderr,
                 "frettle-cli: songbook: a list file in %s is damaged and was not read; "
                 "'songbook rebuild' makes the songbook anew\n",
                 folder.c_str());
    return true;
  }
  Fail(folder + ": " + ErrorText(code));
  return false;
}

// Waits for the scan; on a terminal, shows its progress and turns Ctrl-C into the stop button.
std::uint32_t WaitForScan(Scanner& scanner) {
  // When stderr is not a terminal there is no progress line and no handler, so Ctrl-C keeps its
  // usual effect and logs stay free of control codes.
  if (!isatty(STDERR_FILENO)) return scanner.Wait();
  struct sigaction action {
  }, previous{};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous);
  bool stopping = false;
  while (scanner.Busy()) {
    // Stop is asked for once, and the loop then goes on until the scanner is no longer busy,
    // showing "(stopping)" meanwhile.
    if (g_interrupted.load() && !stopping) {
      scanner.Stop();
      stopping = true;
    }
    std::string folder = scanner.CurrentFolder();
    // Long paths keep their last 47 bytes behind "...", 50 in all, so that the line is less likely
    // to wrap; a wrapped line could not be redrawn in place.
    if (folder.size() > 50) folder = "..." + folder.substr(folder.size() - 47);
    // The carriage return goes back to the start of the line and the escape code erases it, so
    // each update replaces the one before.
    std::fprintf(stderr, "\r\033[K%d/%d %s%s", scanner.Processed(), scanner.Total(), folder.c_str(),
                 stopping ? " (stopping)" : "");
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "\r\033[K");
  sigaction(SIGINT, &previous, nullptr);
  // The scan is over by now; Wait is called for its result code.
  return scanner.Wait();
}

// Shared end of add and rebuild. The caller passes the title count from before the scan, and the
// difference is the number of new songs: 120 before and 134 after print 14. The counts are printed
// even if the scan failed, since songs may have been added before the error.
int Finish(Scanner& scanner, Songbook& book, int before) {
  const std::uint32_t code = WaitForScan(scanner);
  const int after = TitleCount(book);
  std::printf("%d song files, %d new songs, %d songs in the songbook\n", scanner.Processed(),
              after - before, after);
  if (code == songbook::kLibOk) return 0;
  // Failures to write the songbook are also shown through ShowMessage, besides the line that Fail
  // prints.
  if (code == songbook::kLibFileError || code == songbook::kLibReadOnly) {
    ShowMessage(kMsgSongbookFileFailed, MsgIcon::Stop);
  }
  return Fail(ErrorText(code));
}

int Add(const Options& o) {
  if (o.folders.size() != 1) return UsageError("songbook", "add takes one FOLDER");
  Songbook& book = songbook::TheSongbook();
  Scanner& scanner = songbook::TheScanner();
  if (!OpenSongbook(book, o.list_dir, true)) return 1;
  // Made absolute before the scanner sees it, because the songs are stored under the path given
  // here.
  const std::string folder = AbsoluteFolder(o.folders[0]);
  if (scanner.SetSongFolder(folder) != songbook::kLibOk) return Fail(folder + ": folder not found");
  songbook::ResetSideFileIndex();
  // Must be counted before the scan starts, or songs already added would be missing from the
  // number of new ones.
  const int before = TitleCount(book);
  if (const std::uint32_t code = scanner.Add(); code != songbook::kLibOk)
    return Fail(ErrorText(code));
  return Finish(scanner, book, before);
}

// Empties the songbook and fills it from the given folders. The order matters: arguments and
// folders are checked first and the old contents cleared after that, so a mistyped folder ends the
// command with the songbook untouched.
int Rebuild(const Options& o) {
  if (o.folders.empty()) return UsageError("songbook", "rebuild takes at least one FOLDER");
  std::vector<std::string> folders;
  for (const auto& f : o.folders) {
    folders.push_back(AbsoluteFolder(f));
    // Tests the absolute path, the same one the scanner is given later.
    if (!std::filesystem::is_directory(folders.back()))
      return Fail(folders.back() + ": folder not found");
  }
  Songbook& book = songbook::TheSongbook();
  Scanner& scanner = songbook::TheScanner();
  if (!OpenSongbook(book, o.list_dir, true)) return 1;
  songbook::ResetSideFileIndex();
  if (const std::uint32_t code = book.ClearAll(); code != songbook::kLibOk)
    return Fail(ErrorText(code));
  for (const auto& f : folders) {
    // Tested again although the folders were checked above, since one may have disappeared in the
    // meantime. At this point the old contents are already cleared.
    if (scanner.SetSongFolder(f) != songbook::kLibOk) return Fail(f + ": folder not found");
    if (const std::uint32_t code = scanner.Add(); code != songbook::kLibOk)
      return Fail(ErrorText(code));
  }
  // The songbook was emptied, so the count before is 0 and each song found counts as new.
  return Finish(scanner, book, 0);
}

// Checks its arguments before opening anything, then reads one list, chosen by kind and row, from
// first record to last.
int List(const Options& o) {
  if (!o.folders.empty()) return UsageError("songbook", "list takes no FOLDER");
  if (o.by != "title" && o.by != "artist")
    return UsageError("songbook", "--by must be title or artist");
  const int row = RowIndex(o.row);
  if (row < 0)
    return UsageError("songbook", "--row must be one of あ か さ た な は ま や ら わ 他");
  // Listing must not create a folder, so a missing one is reported here instead of being made by
  // OpenSongbook.
  if (!std::filesystem::is_directory(o.list_dir)) return Fail(o.list_dir + ": no songbook folder");
  Songbook& book = songbook::TheSongbook();
  if (!OpenSongbook(book, o.list_dir, false)) return 1;
  const int kind = o.by == "title" ? songbook::kByTitle : songbook::kByArtist;
  const std::uint32_t id = songbook::MakeListId(kind, row);
  const int count = book.CountRecords(id);
  // A negative count is an error, not an empty list; a count of 0 prints no rows, or an empty
  // "songs" array with --json.
  if (count < 0) return Fail(ErrorText(songbook::GetLibraryError()));
  JsonWriter json;
  if (o.json) {
    json.BeginObject();
    json.Key("list").Value(Hex(id));
    json.Key("by").Value(o.by);
    json.Key("row").Value(songbook::RowLabel(row));
    json.Key("songs").BeginArray();
  }
  for (int i = 0; i < count; ++i) {
    songbook::SongInfo info;
    // In JSON mode nothing has been printed yet, so a failed record leaves no half-written
    // document on stdout. In text mode the rows before it are already out.
    if (book.GetRecord(id, i, info) != 0) return Fail(ErrorText(songbook::GetLibraryError()));
    if (o.json) {
      WriteSongJson(json, info, false);
    } else {
      // One song per line with tabs between the fields. Title and artist are stored in Shift-JIS
      // and converted; the path is printed as it is.
      std::printf("%s\t%s\t%s\n", SjisToUtf8(info.title).c_str(), SjisToUtf8(info.artist).c_str(),
                  info.path.c_str());
    }
  }
  if (o.json) {
    json.EndArray().EndObject();
    std::printf("%s\n", json.str().c_str());
  }
  return 0;
}

}  // namespace

int RunSongbook(const Args& args) {
  Options o;
  bool have_dir = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves i past it, whatever it looks like. The
    // reference a still names the option itself afterwards.
    auto value = [&](std::string& out) {
      if (i + 1 == args.size()) return false;
      out = args[++i];
      return true;
    };
    if (a == "--dir") {
      if (!value(o.list_dir)) return UsageError("songbook", "--dir needs a folder");
      have_dir = true;
    } else if (a == "--vih") {
      if (!value(o.vih)) return UsageError("songbook", "--vih needs a folder");
      o.have_vih = true;
    } else if (a == "--by") {
      if (!value(o.by)) return UsageError("songbook", "--by needs title or artist");
    } else if (a == "--row") {
      if (!value(o.row)) return UsageError("songbook", "--row needs a row");
    } else if (a == "--json") {
      o.json = true;
    } else if (a.starts_with("--")) {
      return UsageError("songbook", "unknown option '" + a + "'");
    } else if (o.action.empty()) {
      // The first word that is not an option is the action and the later ones are folders, so
      // options may stand before, between or after them.
      o.action = a;
    } else {
      o.folders.push_back(a);
    }
  }
  const songbook::LibraryFolders folders = songbook::DeriveLibraryFolders("");
  if (!have_dir) o.list_dir = folders.songbook;
  // The side-file folder has to be set before any action runs, because a scan started by add or
  // rebuild may look there.
  songbook::TheSideFileIndex().SetFolder(o.have_vih ? o.vih : folders.side_files);
  if (o.action == "add") return Add(o);
  if (o.action == "list") return List(o);
  if (o.action == "rebuild") return Rebuild(o);
  if (o.action.empty()) return UsageError("songbook", "missing add, list or rebuild");
  return UsageError("songbook", "unknown action '" + o.action + "'");
}

}  // namespace frettle::cli
