/*
 * Interprets one line of media command text: it is cut at the first NUL, split into words, and
 * matched by verb and file type before the player is called. The player is optional; a recognised
 * command counts as understood even without one.
 */
#include "frame/mci.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/text.h"

namespace frettle {
namespace {

// Splits on blanks; a double-quoted word may hold blanks.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string word;
    if (text[i] == '"') {
      const std::size_t end = text.find('"', i + 1);
      // Without a closing quote the word runs to the end of the text. `play "a b.wav"` yields the
      // words play and a b.wav.
      word = std::string(text.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      const std::size_t end = std::min(text.find_first_of(" \t", i), text.size());
      word = std::string(text.substr(i, end - i));
      i = end;
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string Lower(std::string s) {
  // tolower needs a non-negative value, and Shift-JIS bytes from 0x80 up can be negative as plain
  // char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool IsMediaFile(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // Only the part after the last dot counts, in any letter case: A.B.WAV passes.
  if (dot == std::string::npos) return false;
  const std::string ext = Lower(name.substr(dot + 1));
  return ext == "wav" || ext == "wave";
}

// Song files name their media with Windows separators.
std::string ToPath(const std::string& sjis) {
  // Conversion must come before the replacement: in Shift-JIS the backslash byte 0x5C can be the
  // second half of a character, in UTF-8 it cannot.
  std::string path = SjisToUtf8(sjis);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

bool MciInterpreter::Execute(std::string_view command) {
  const std::size_t nul = command.find('\0');
  if (nul != std::string_view::npos) command = command.substr(0, nul);
  const std::vector<std::string> words = Words(command);
  // A verb and an operand are required; words after the second are ignored.
  if (words.size() < 2) return false;
  const std::string verb = Lower(words[0]);
  if (verb == "close" && Lower(words[1]) == "all") {
    if (player_) player_->CloseAll();
    return true;
  }
  if (!IsMediaFile(words[1])) return false;
  const std::string path = ToPath(words[1]);
  if (verb == "play") {
    // What Play returns is not passed on, as the result tells only whether the command was
    // understood.
    if (player_) player_->Play(path);
    return true;
  }
  if (verb == "stop" || verb == "close") {
    if (player_) player_->Stop(path);
    return true;
  }
  return false;
}

}  // namespace frettle
