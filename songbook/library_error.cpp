/*
 * Keeps one process-wide error code in an atomic and maps codes to fixed English text. Each store
 * replaces the code before it, whichever thread made it.
 */
#include "songbook/library_error.h"

#include <atomic>

namespace frettle::songbook {
namespace {
std::atomic<std::uint32_t> g_error{kLibOk};
}  // namespace

std::uint32_t GetLibraryError() {
  // Relaxed order is enough because the code stands alone: no other data is published through it.
  return g_error.load(std::memory_order_relaxed);
}
void SetLibraryError(std::uint32_t code) {
  g_error.store(code, std::memory_order_relaxed);
}

const char* LibraryErrorText(std::uint32_t code) {
  switch (code) {
    case kLibOk:
      return "no error";
    case kLibFolderNotFound:
      return "folder not found";
    case kLibFileNotFound:
      return "file not found";
    case kLibNoMemory:
      return "out of memory";
    case kLibFileError:
      return "file cannot be opened, read or written";
    case kLibListSize:
      return "list file is damaged";
    case kLibFormat:
      return "not a MIDI file, or a damaged one";
    case kLibBadListId:
      return "bad list id or index";
    case kLibThread:
      return "the scan could not be started";
    case kLibBusy:
      return "a scan is running";
    case kLibReadOnly:
      return "list file is in use by another process (read-only)";
  }
  // Reached by a value outside the enum, since the parameter is a plain integer.
  return "unknown error";
}

}  // namespace frettle::songbook
