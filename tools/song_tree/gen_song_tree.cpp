// gen-song-tree: writes a folder tree of generated song files for the songbook scan benchmark.
//
//   gen-song-tree OUTDIR [--songs N] [--seed S]
//
// OUTDIR/songs holds N .mid files in nested folders (a mix of VN files and plain format-1 files
// of a few tens of kilobytes, some with .avi/.bmp files beside them, a few files that are not
// MIDI at all, a RECYCLED folder); OUTDIR/VIH holds side files for about one song in ten.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

// Builds a MIDI variable-length number: seven bits per byte, highest group first, with the top bit
// set on all but the last byte. Zero still gives one byte. For 240 the last byte is 0x70, then the
// remaining 1 goes in front as 0x81, giving 81 70.
std::string Vlq(std::uint32_t v) {
  std::string out(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}

std::string Be32(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

// The length comes from the finished body, so a chunk's events must all be appended before it is
// wrapped. The id must be four characters, which is not checked here.
std::string Chunk(std::string_view id, const std::string& body) {
  return std::string(id) + Be32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string Meta(std::uint32_t delta, int type, const std::string& data) {
  return Vlq(delta) + static_cast<char>(0xFF) + static_cast<char>(type) +
         Vlq(static_cast<std::uint32_t>(data.size())) + data;
}

// The length counts the bytes after F0, so it includes the closing F7 that the caller puts in
// `data`.
std::string Sysex(const std::string& data) {
  return Vlq(0) + static_cast<char>(0xF0) + Vlq(static_cast<std::uint32_t>(data.size())) + data;
}

// Notes of one channel with running status: about `notes` note-on/note-off pairs.
std::string Notes(std::mt19937& rng, int channel, int notes) {
  std::string body;
  body += Vlq(0) + static_cast<char>(0xC0 | channel) + static_cast<char>(rng() % 100);
  // The status byte is sent only here; every later event relies on running status. So `notes` must
  // be at least 1, or this byte would have no data after it.
  body += Vlq(0) + static_cast<char>(0x90 | channel);
  bool first = true;
  for (int i = 0; i < notes; ++i) {
    const int key = 40 + static_cast<int>(rng() % 40);
    // The first note's delta was already written ahead of the status byte, so a second one here
    // would be read as its key.
    if (!first) body += Vlq(static_cast<std::uint32_t>(rng() % 240));
    first = false;
    body += static_cast<char>(key);
    body += static_cast<char>(60 + rng() % 60);
    body += Vlq(120 + static_cast<std::uint32_t>(rng() % 360));
    body += static_cast<char>(key);
    // Velocity 0 ends the note without a new status byte. The note-on velocity above is 60 to 119,
    // so it can't be mistaken for an ending.
    body += static_cast<char>(0);
  }
  return body + Meta(0, 0x2F, "");
}

// Each character is two Shift-JIS bytes, so the result is twice `length` bytes long. The second
// byte runs from 0x9F to 0xF1.
std::string Hiragana(std::mt19937& rng, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += static_cast<char>(0x82);
    out += static_cast<char>(0x9F + rng() % 83);  // ぁ .. ん
  }
  return out;
}

std::string Title(std::mt19937& rng, int n) {
  static const char* const kanji[] = {"星", "歌", "夢", "空", "海", "恋", "花", "風"};
  if (rng() % 4 == 0) return "Song " + std::to_string(n);  // no reading: filed under other
  return frettle::Utf8ToSjis(kanji[rng() % 8]) + frettle::Utf8ToSjis(kanji[rng() % 8]) + "(" +
         Hiragana(rng, 2 + static_cast<int>(rng() % 5)) + ")";
}

std::string VnSong(std::mt19937& rng, int n) {
  const std::string title = Title(rng, n);
  const std::string artist = frettle::Utf8ToSjis("歌手") + "(" + Hiragana(rng, 3) + ")";
  // Lengths are passed explicitly because a string built from a plain literal would stop at its
  // first zero byte. The tempo 07 A1 20 is 500000 microseconds per quarter, or 120 BPM.
  std::string track = Meta(0, 0x51, std::string("\x07\xA1\x20", 3)) +
                      Meta(0, 0x7F, std::string("\x43\x7B\x00VN\x01\x00\x00\x10", 9)) +
                      Sysex(std::string("\x7E\x7F\x09\x01\xF7", 5));
  std::string notes = Notes(rng, 0, 1500 + static_cast<int>(rng() % 2500));
  track += notes;
  std::string vnih =
      Meta(0, 0x01, "VNhd:2001/04/01:JPN:J.POP:4/4:GUITAR:MALE:c:l:a:" + artist + ":p") +
      Meta(0, 0x01, "VNln:JAPANESE:" + title + ":c:l:a:" + artist + ":p") + Meta(0, 0x2F, "");
  std::string vnkm;
  // The first event sits at tick 0 and the rest follow 240 ticks apart, so the last is at 199 *
  // 240 = 47760.
  for (int i = 0; i < 200; ++i) vnkm += Meta(i ? 240 : 0, 0x05, Hiragana(rng, 1));
  vnkm += Meta(0, 0x2F, "");
  // Format 0, one track, 480 ticks per quarter. The track count covers MTrk only, not the VNIH and
  // VNKM chunks that follow it.
  const std::string header("\x00\x00\x00\x01\x01\xE0", 6);
  return Chunk("MThd", header) + Chunk("MTrk", track) + Chunk("VNIH", vnih) + Chunk("VNKM", vnkm);
}

std::string PlainSong(std::mt19937& rng, int n) {
  // 3 to 8 tracks, counting the first one, which holds only the name and tempo. The total must fit
  // the single low byte written into the header.
  const int tracks = 3 + static_cast<int>(rng() % 6);
  std::string file = Chunk("MThd", std::string("\x00\x01\x00", 3) + static_cast<char>(tracks) +
                                       std::string("\x01\xE0", 2));
  file += Chunk("MTrk", Meta(0, 0x03, "Plain song " + std::to_string(n)) +
                            Meta(0, 0x51, std::string("\x07\xA1\x20", 3)) + Meta(0, 0x2F, ""));
  // Track 1 plays on channel 0 and later tracks on their own number, so no two share a channel.
  for (int t = 1; t < tracks; ++t)
    file += Chunk("MTrk", Notes(rng, t == 1 ? 0 : t, 300 + static_cast<int>(rng() % 900)));
  return file;
}

// Binary mode keeps 0x0A bytes in the song data from being expanded on Windows.
void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen-song-tree OUTDIR [--songs N] [--seed S]\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  int songs = 10000;
  unsigned seed = 1;
  // Options are read in pairs: an unknown pair is skipped, and a last option without a value is
  // ignored.
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--songs")
      songs = std::atoi(argv[i + 1]);
    else if (a == "--seed")
      seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
  }
  // One generator serves all songs in turn, so an added or removed draw changes every song after
  // it.
  std::mt19937 rng(seed);
  std::uint64_t bytes = 0;
  for (int n = 0; n < songs; ++n) {
    // 50 artists x up to 8 albums: folders two and three levels deep.
    const std::filesystem::path folder = out / "songs" / ("artist" + std::to_string(n % 50)) /
                                         ("album" + std::to_string((n / 50) % 8)) /
                                         (n % 3 == 0 ? "disc2" : "");
    const std::string stem = "song" + std::to_string(n);
    // Two songs in five are VN files. The .avi, .bmp and .VIH conditions below all need n to be a
    // multiple of 5, so those files go only with VN songs.
    const bool vn = n % 5 < 2;
    const std::string song = vn ? VnSong(rng, n) : PlainSong(rng, n);
    Write(folder / (stem + (n % 7 == 0 ? ".MID" : ".mid")), song);
    bytes += song.size();
    if (n % 20 == 0) Write(folder / (stem + ".avi"), "RIFF");
    if (n % 25 == 0) Write(folder / (stem + ".bmp"), "BM");
    if (n % 10 == 0) {
      // Title draws again here, so the side file's title is not copied from the song.
      const std::string vih =
          Chunk("VNIH", Meta(0, 0x01, "VNln:JAPANESE:" + Title(rng, n) + ":c:l:a:side"));
      Write(out / "VIH" / ("set" + std::to_string(n % 4)) / (stem + ".VIH"), vih);
    }
  }
  Write(out / "songs" / "broken" / "not-midi.mid", "this is a text file, not a song");
  Write(out / "songs" / "RECYCLED" / "old.mid", "MThd");
  std::printf("%d songs, %.1f MB of song data in %s\n", songs, static_cast<double>(bytes) / 1e6,
              out.c_str());
  return 0;
}
