// Replays the committed fuzz findings: usage fuzz_regressions TARGET FOLDER. Runs TARGET's
// entry function on every file in FOLDER; a crash or a broken invariant aborts the program,
// and so fails the test.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int fuzz_song_load(const std::uint8_t* data, std::size_t size);
int fuzz_songinfo(const std::uint8_t* data, std::size_t size);
int fuzz_songlist(const std::uint8_t* data, std::size_t size);

namespace {

// Pairs the name given on the command line with the entry function to call.
struct Target {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
};

// A new target needs a declaration above and a row here; without the row, main rejects its name
// with exit code 2.
constexpr Target kTargets[] = {
    {"fuzz_song_load", fuzz_song_load},
    {"fuzz_songinfo", fuzz_songinfo},
    {"fuzz_songlist", fuzz_songlist},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TARGET FOLDER\n", argv[0]);
    return 2;
  }
  const Target* target = nullptr;
  for (const Target& t : kTargets) {
    if (std::strcmp(t.name, argv[1]) == 0) target = &t;
  }
  if (!target) {
    std::fprintf(stderr, "%s: no target %s\n", argv[0], argv[1]);
    return 2;
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2], ec)) {
    // Subfolders are not descended into, and names that begin with a dot are left out.
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting makes each run replay the inputs in the same order.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%s %s (%zu bytes)\n", target->name, path.filename().c_str(), bytes.size());
    // An abort does not flush stdio, so without this the name of the failing input could be lost.
    std::fflush(stdout);
    // The return value is dropped, since a failure shows only as an abort. An empty file gives
    // size 0 and possibly a null pointer, which a target must accept.
    target->run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%s: %zu inputs replayed\n", target->name, files.size());
  return 0;
}
