#pragma once
// Shared pieces of the fuzz targets. Each target is one function that takes an input; built
// with -DFRETTLE_FUZZ_REGRESSION it is a plain function (the regression runner calls it on
// the committed findings), otherwise it is libFuzzer's entry point.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"

#ifdef FRETTLE_FUZZ_REGRESSION
#define FRETTLE_FUZZ_TARGET(name) int name(const std::uint8_t* data, std::size_t size)
#else
#define FRETTLE_FUZZ_TARGET(name) \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#endif

namespace frettle::fuzz {

// Inputs show messages (904, 912 …) all the time; the default sink would print each one.
class QuietMessages : public MessageSink {
 public:
  QuietMessages() : previous_(SetMessageSink(this)) {}
  ~QuietMessages() override { SetMessageSink(previous_); }
  int Show(int, MsgIcon, const std::vector<std::string>&) override { return kAnswerOk; }

 private:
  MessageSink* previous_;
};

// A broken invariant is a finding like a crash: say which one and abort, so that the fuzzer
// keeps the input.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

#define FRETTLE_FUZZ_CHECK(cond) \
  do {                           \
    if (!(cond)) ::frettle::fuzz::Broken(#cond); \
  } while (0)

// One scratch folder per process, in memory when /dev/shm is there (readers that take a path
// get their inputs as files), removed at exit.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string base = "/dev/shm";
    if (access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/frettle-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Broken("no scratch folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Replaces the file at `path` with `bytes`.
  static void Write(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Broken("cannot write a scratch file");
    if (size != 0 && std::fwrite(bytes, 1, size, f) != size) Broken("short scratch write");
    std::fclose(f);
  }

 private:
  std::string path_;
};

}  // namespace frettle::fuzz
