/*
 * Gives the single-song commands their argument parsing, loading and text output. Parse sorts the
 * arguments into given_ and file_, checking option names against the two lists from the
 * constructor; Has, Value and IntValue read those results, so Parse has to run first. LoadSong
 * connects an optional stderr progress display to the document for the length of one load.
 */
#include "cli/song_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace frettle::cli {
namespace {

// Prints loading progress to stderr: each new text, and every tenth of the way.
class StderrProgress : public ProgressDisplay {
 public:
  void Open() override { lo_ = 0, hi_ = 100, last_ = -1; }
  void SetText(int, std::string_view text) override {
    std::fprintf(stderr, "%.*s ...\n", static_cast<int>(text.size()), text.data());
    // After a new text the next position prints again even if its tenth equals the last one
    // printed.
    last_ = -1;
  }
  void SetRange(std::uint32_t lo, std::uint32_t hi) override { lo_ = lo, hi_ = hi; }
  void SetPos(std::uint32_t pos) override {
    const std::uint64_t span = hi_ - lo_;
    const std::uint64_t done = pos > lo_ ? std::min<std::uint64_t>(pos - lo_, span) : 0;
    // With a range of 0 to 200, position 50 gives 50 * 10 / 200 = 2 and prints 20%. An empty range
    // divides by 1 instead of 0, and 64-bit arithmetic keeps done * 10 from overflowing.
    const int tenth = static_cast<int>(done * 10 / (span ? span : 1));
    if (tenth == last_) return;
    last_ = tenth;
    std::fprintf(stderr, "  %d%%\n", tenth * 10);
  }
  void Close() override {}

 private:
  std::uint32_t lo_ = 0, hi_ = 100;
  int last_ = -1;
};

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

SongArgs::SongArgs(const char* command, std::vector<std::string> flags, std::vector<std::string> valued)
    : command_(command), flags_(std::move(flags)), valued_(std::move(valued)) {}

int SongArgs::Parse(const Args& args, const char* usage) {
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!only_files && a == "--") {
      only_files = true;
      continue;
    }
    if (!only_files && (a == "--help" || a == "-h")) {
      std::printf("Usage: frettle-cli %s\n", usage);
      return 0;
    }
    if (!only_files && a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a.substr(2);
      std::string value;
      bool has_value = false;
      if (const auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        has_value = true;
      }
      if (Contains(flags_, name)) {
        if (has_value) return UsageError(command_, "option '--" + name + "' takes no value");
        given_.emplace_back(name, "");
      } else if (Contains(valued_, name)) {
        if (!has_value) {
          if (i + 1 >= args.size()) return UsageError(command_, "option '--" + name + "' needs a value");
          // The next argument is taken whatever it looks like, so in "--transpose -2" the "-2" is
          // not read as an option.
          value = args[++i];
        }
        given_.emplace_back(name, value);
      } else {
        return UsageError(command_, "unknown option '" + a + "'");
      }
      continue;
    }
    // A lone "-" passes this test and counts as the file.
    if (!only_files && a.size() > 1 && a[0] == '-') return UsageError(command_, "unknown option '" + a + "'");
    if (!file_.empty()) return UsageError(command_, "more than one file given");
    file_ = a;
  }
  if (file_.empty()) return UsageError(command_, "missing FILE");
  return -1;
}

bool SongArgs::Has(const std::string& name) const {
  return std::any_of(given_.begin(), given_.end(), [&](const auto& g) { return g.first == name; });
}

std::optional<std::string> SongArgs::Value(const std::string& name) const {
  std::optional<std::string> v;
  for (const auto& g : given_)
    if (g.first == name) v = g.second;  // the last one given wins
  return v;
}

int SongArgs::IntValue(const std::string& name, int fallback, int lo, int hi, bool& error) const {
  const auto v = Value(name);
  if (!v) return fallback;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(v->c_str(), &end, 10);
  // strtol accepts an empty string without moving end, so emptiness is tested apart. Trailing text
  // such as "3x" leaves end on the "x", and a number too large for long sets errno, which is why
  // errno is cleared first.
  if (v->empty() || *end != '\0' || errno != 0 || n < lo || n > hi) {
    UsageError(command_, "option '--" + name + "' needs a whole number from " + std::to_string(lo) + " to " +
                             std::to_string(hi));
    error = true;
    return fallback;
  }
  return static_cast<int>(n);
}

bool LoadSong(CK7WDoc& doc, const std::string& path, bool progress) {
  StderrProgress display;
  doc.SetProgressDisplay(progress ? &display : nullptr);
  const bool loaded = doc.Load(path);
  // display is a local object, so the document has to let go of it before this function returns,
  // whether loading worked or not.
  doc.SetProgressDisplay(nullptr);
  return loaded;
}

bool PrintLine(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fputc('\n', stdout) != EOF;
}

std::string MeasureText(const CEditor& song, std::uint32_t tick) {
  _EDT_MEAS m;
  song.TimeToMeas(tick, m);
  return std::to_string(m.meas) + ":" + std::to_string(m.beat) + ":" + std::to_string(m.clock);
}

}  // namespace frettle::cli
