#pragma once
// The songbook's process-wide last-error value and the lock type its shared state uses.
//
// Every songbook operation also returns its own code, so a thread decides on what it did itself;
// the process-wide value is what callers that only know "it failed" look at afterwards.

#include <cstdint>
#include <mutex>

namespace frettle::songbook {

enum LibraryError : std::uint32_t {
  kLibOk = 0,
  kLibFolderNotFound = 0x80000000,
  kLibFileNotFound = 0x80000001,  // used by the selection list
  kLibNoMemory = 0x80000002,
  kLibFileError = 0x80000003,  // cannot be opened, read or written
  kLibListSize = 0x80000004,   // a list file's size field differs from its length (damaged)
  kLibFormat = 0x80000005,
  kLibBadListId = 0x80000006,
  kLibThread = 0x80000007,    // the scan thread could not be started
  kLibBusy = 0x80000008,      // a scan is running
  kLibReadOnly = 0x80000009,  // the list file could only be opened for reading
};

std::uint32_t GetLibraryError();
void SetLibraryError(std::uint32_t code);

// A short English description of a library error code, for the command-line tool.
const char* LibraryErrorText(std::uint32_t code);

// One mutex with the lock/unlock pair the songbook's four locks are written against; also
// usable with std::lock_guard.
class SongbookLock {
 public:
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 private:
  std::mutex mutex_;
};

}  // namespace frettle::songbook
