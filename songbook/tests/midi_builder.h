#pragma once
// Builds small MIDI and VN files byte by byte for the songbook tests, and temporary folders.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

namespace frettle::songbook::testing {

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

inline std::string Vlq(std::uint64_t value) {
  std::string out(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

// The event stream of one chunk body.
class Events {
 public:
  Events& Meta(std::uint32_t delta, int type, std::string_view data) {
    body_ += Vlq(delta) + Bytes({0xFF, type}) + Vlq(data.size()) + std::string(data);
    return *this;
  }
  Events& Text(std::uint32_t delta, std::string_view text) { return Meta(delta, 0x01, text); }
  Events& TrackName(std::uint32_t delta, std::string_view text) { return Meta(delta, 0x03, text); }
  // Exclusive event: `data` follows the F0 and its length.
  Events& Sysex(std::uint32_t delta, std::string_view data) {
    body_ += Vlq(delta) + Bytes({0xF0}) + Vlq(data.size()) + std::string(data);
    return *this;
  }
  // Any bytes after a delta time (channel messages, running status, broken events).
  Events& Raw(std::uint32_t delta, std::string_view bytes) {
    body_ += Vlq(delta) + std::string(bytes);
    return *this;
  }
  Events& NoteOn(std::uint32_t delta, int channel, int key) {
    return Raw(delta, Bytes({0x90 | channel, key, 100}));
  }
  Events& End(std::uint32_t delta = 0) { return Meta(delta, 0x2F, ""); }
  const std::string& str() const { return body_; }

 private:
  std::string body_;
};

inline std::string Chunk(std::string_view id, std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  return std::string(id) +
         Bytes({static_cast<int>(n >> 24), static_cast<int>((n >> 16) & 0xFF),
                static_cast<int>((n >> 8) & 0xFF), static_cast<int>(n & 0xFF)}) +
         std::string(body);
}

inline std::string Header(int format, int tracks, int division = 480) {
  return Chunk("MThd", Bytes({0, format, 0, tracks, division >> 8, division & 0xFF}));
}

inline std::string Smf0(const Events& track, int division = 480) {
  return Header(0, 1, division) + Chunk("MTrk", track.str());
}

// A VN file: format 0 with the VNIH and VNKM chunks after its track.
inline std::string Vn(const Events& track, const Events& vnih, const Events& vnkm) {
  return Smf0(track) + Chunk("VNIH", vnih.str()) + Chunk("VNKM", vnkm.str());
}

// The VN version event: 43 xx xx 'V' 'N' version, data byte 8 holding the lyrics bit.
inline std::string VnVersion(int byte8) {
  return Bytes({0x43, 0x7B, 0x00, 'V', 'N', 1, 0, 0, byte8});
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "frettle-songbook-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace frettle::songbook::testing
