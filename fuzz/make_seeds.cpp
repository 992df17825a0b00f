// Writes the seed corpora of the fuzz targets: small valid files of every kind the readers
// take, made with the project's own MIDI writer and list-file code.
//
// usage: make_seeds OUTPUT_FOLDER
// Writes OUTPUT_FOLDER/fuzz_song_load, fuzz_songinfo and fuzz_songlist. The demo song is
// added by the build (it is written by make_demo_song).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "songbook/song_list.h"
#include "tools/smf_writer.h"

namespace {

using frettle::tools::Bytes;
using frettle::tools::TrackBuilder;
namespace sb = frettle::songbook;

std::string g_out;
int g_failures = 0;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string folder = g_out + "/" + target;
  std::filesystem::create_directories(folder);
  if (!frettle::tools::WriteFile(folder + "/" + name, bytes)) {
    std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
    ++g_failures;
  }
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Chunk(const char id[4], const Bytes& body) {
  Bytes out;
  frettle::tools::PutChunk(out, id, body);
  return out;
}

// VN meta events (type 0x7F, 43 7B ...).
Bytes Chord(std::uint8_t root, std::uint8_t type, std::uint8_t bass = 0, std::uint8_t bass_type = 34) {
  return {0x43, 0x7B, 0x01, root, type, bass, bass_type};
}
Bytes GuitarInfo(std::uint8_t f, std::uint8_t s, std::uint8_t capo) {
  return {0x43, 0x7B, 0x10, f, s, capo, 64, 59, 55, 50, 45, 40};
}
Bytes Fingering() { return {0x43, 0x7B, 0x12, 0x02, 0x31, 0x00, 0, 1, 0, 2, 3, 0x7F, 0, 1, 0, 2, 3, 0}; }
Bytes Mark(std::uint8_t m) { return {0x43, 0x7B, 0x02, m}; }
Bytes VnVersion(std::uint8_t byte8) { return {0x43, 0x7B, 0x00, 'V', 'N', 1, 0, 0, byte8}; }

// A short song on channels 1, 2 and 10 with the conductor events at tick 0.
TrackBuilder SmallSong(bool vn) {
  TrackBuilder t;
  t.Tempo(0, 500000);
  t.TimeSignature(0, 4, 2);
  t.Meta(0, 0x59, Bytes{0xFD, 0x00});  // E flat major
  t.Meta(0, 0x03, "Seed");
  t.Channel2(0, 0xC0, 24);
  t.Channel3(0, 0xB0, 7, 100);
  t.SysEx(0, Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7});
  for (int i = 0; i < 8; ++i) {
    t.Note(static_cast<std::uint32_t>(i) * 240, 200, 0, static_cast<std::uint8_t>(60 + i), 100,
           i % 2 ? 0x80 : 0x90);
    t.Note(static_cast<std::uint32_t>(i) * 240, 480, 1, 48, 80);
    t.Note(static_cast<std::uint32_t>(i) * 240, 60, 9, 36, 110);
  }
  t.Channel3(960, 0xE0, 0, 0x40);
  t.Channel2(960, 0xD1, 30);
  t.Channel3(1200, 0xA0, 60, 10);
  t.Tempo(1920, 400000);
  if (vn) {
    t.Meta(0, 0x7F, VnVersion(0x10));
    t.Meta(0, 0x7F, GuitarInfo(0x2A, 0x01, 2));
    t.Meta(0, 0x07, "$Lyrc:1,2:0");
    t.Meta(0, 0x7F, Mark(0x00));
    t.Meta(0, 0x7F, Chord(0x31, 0));
    t.Meta(0, 0x7F, Fingering());
    t.Meta(480, 0x7F, Chord(0x23, 5, 0x35, 0));
    t.Meta(960, 0x7F, Mark(0x13));
    t.Meta(960, 0x7F, Chord(0x47, 40));
    t.Meta(480, 0x05, "sa");
    t.Meta(720, 0x05, "ku");
  }
  return t;
}

Bytes Smf0(const TrackBuilder& t, bool running, std::uint16_t division = 480) {
  return Cat({frettle::tools::Header(0, 1, division), Chunk("MTrk", t.Body(running))});
}

Bytes VnChunks() {
  TrackBuilder vnih;
  vnih.Meta(0, 0x01, "VNhd:2026/12/18:JAPAN:J.POP/ROCK:8BEAT:GUITAR:MALE:composer:lyricist:arranger:artist:programmer");
  vnih.Meta(0, 0x01, "VNln:JAPANESE:Title:composer:lyricist:arranger:artist:programmer");
  vnih.Meta(0, 0x02, "VELMOR seed");
  TrackBuilder vnkm;
  vnkm.Meta(0, 0x07, "$Lyrc:1:270:L1");
  vnkm.Meta(480, 0x05, "sa");
  vnkm.Meta(720, 0x05, "ku");
  vnkm.Meta(960, 0x05, "ra");
  vnkm.Meta(960, 0x06, "A");
  return Cat({Chunk("VNIH", vnih.Body(false)), Chunk("VNKM", vnkm.Body(false))});
}

Bytes VnFile() { return Cat({Smf0(SmallSong(true), true), VnChunks()}); }

Bytes Smf1() {
  TrackBuilder conductor;
  conductor.Tempo(0, 600000);
  conductor.TimeSignature(0, 3, 2);
  conductor.TimeSignature(1440 * 2, 6, 3);
  conductor.Meta(0, 0x01, "conductor");
  TrackBuilder one;
  one.Meta(0, 0x03, "Melody");
  one.SysEx(0, Bytes{0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
  for (int i = 0; i < 6; ++i) one.Note(static_cast<std::uint32_t>(i) * 480, 470, 0, 64, 90);
  TrackBuilder drums;
  drums.Meta(0, 0x01, "Drums");
  for (int i = 0; i < 6; ++i) drums.Note(static_cast<std::uint32_t>(i) * 480, 30, 9, 38, 120);
  drums.Note(100, 2000, 9, 49, 100);  // ends after the next bar line
  Bytes out = frettle::tools::Header(1, 3, 96);
  for (const TrackBuilder* t : {&conductor, &one, &drums})
    out = Cat({out, Chunk("MTrk", t->Body(true))});
  return out;
}

// More chunk/channel pairs than the 100 tracks: 8 chunks on all 16 channels, so that the
// chunks after the table is full are read on only to end their notes.
Bytes FullTrackTable() {
  Bytes out = frettle::tools::Header(1, 9, 480);
  TrackBuilder conductor;
  conductor.Tempo(0, 500000);
  out = Cat({out, Chunk("MTrk", conductor.Body(false))});
  for (int chunk = 0; chunk < 8; ++chunk) {
    TrackBuilder t;
    for (std::uint8_t ch = 0; ch < 16; ++ch) {
      t.Note(ch * 10u, 400, ch, static_cast<std::uint8_t>(40 + chunk), 90);
      t.Meta(ch * 10u + 5, 0x01, "x");
    }
    t.SysEx(300, Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7});
    out = Cat({out, Chunk("MTrk", t.Body(true))});
  }
  return out;
}

// Notes whose ends matter: overlapping same-key notes, a note without an end, an end in the
// same tick, exclusive continuation packets.
Bytes NoteEnds() {
  TrackBuilder t;
  t.Channel3(0, 0x90, 60, 100);
  t.Channel3(10, 0x90, 60, 100);
  t.Channel3(20, 0x80, 60, 0);
  t.Channel3(30, 0x90, 60, 0);
  t.Channel3(40, 0x90, 62, 100);
  t.Channel3(40, 0x90, 62, 0);
  t.Channel3(50, 0x90, 64, 100);  // never ends
  t.SysEx(60, Bytes{0x41, 0x10, 0x42, 0x12});
  const Bytes packet = {0x00, 0xF7, 0x03, 0x40, 0x00, 0xF7};
  Bytes body = t.Body(true);  // ends with 00 FF 2F 00
  body.insert(body.end() - 4, packet.begin(), packet.end());
  return Cat({frettle::tools::Header(0, 1, 960), Chunk("MTrk", body)});
}

// ---- song information inputs: mode byte, side file length and bytes, .MID bytes ----

Bytes InfoInput(std::uint8_t mode, const Bytes& side, const Bytes& mid, std::string_view name = {}) {
  Bytes out = {mode};
  if (mode & 8) {
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  if (mode & 1) {
    out.push_back(static_cast<std::uint8_t>(side.size()));
    out.push_back(static_cast<std::uint8_t>(side.size() >> 8));
    out.insert(out.end(), side.begin(), side.end());
  }
  out.insert(out.end(), mid.begin(), mid.end());
  return out;
}

Bytes SideFile() {
  TrackBuilder vnih;
  vnih.Meta(0, 0x01, "VNln:ENGLISH:Side title:::::side programmer");
  vnih.Meta(0, 0x01, "VNhd:2026/01/01:JAPAN:j.pop:::::::side artist");
  return Chunk("VNIH", vnih.Body(false));
}

Bytes SoundSets() {
  TrackBuilder t;
  t.Meta(0, 0x02, "VELMOR");
  t.SysEx(0, Bytes{0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
  t.SysEx(10, Bytes{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
  t.SysEx(20, Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7});
  t.Note(30, 100, 0, 60, 100);
  t.Meta(0, 0x03, "Named by its track");
  return Smf0(t, false);
}

// ---- list files, written by the list code itself ----

void ListSeed(const std::string& name, int kind, int row, const std::vector<sb::SongInfo>& songs) {
  const std::uint8_t pick = static_cast<std::uint8_t>((kind == sb::kByArtist ? 1 : 0) | row << 1);
  sb::SongList list;
  list.SetName(sb::MakeListId(kind, row), "");
  for (sb::SongInfo song : songs) {
    song.flags |= std::uint32_t{pick} << 24;  // the last byte of the file picks the list
    list.Insert(song);
  }
  const std::string image = list.Image();
  Seed("fuzz_songlist", name, Bytes(image.begin(), image.end()));
}

sb::SongInfo Song(std::string title, std::string artist, std::string path) {
  sb::SongInfo s;
  s.title = std::move(title);
  s.artist = std::move(artist);
  s.path = std::move(path);
  s.genres = 1u << 12;
  s.flags = sb::kSongVn | sb::kSongLyrics;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  const sb::ListDate day{2026, 12, 18};
  sb::SetTodayForTesting(&day);

  Seed("fuzz_song_load", "smf0.mid", Smf0(SmallSong(false), false));
  Seed("fuzz_song_load", "smf0-running.mid", Smf0(SmallSong(false), true, 96));
  Seed("fuzz_song_load", "smf1.mid", Smf1());
  Seed("fuzz_song_load", "vn.mid", VnFile());
  Seed("fuzz_song_load", "note-ends.mid", NoteEnds());
  Seed("fuzz_song_load", "full-track-table.mid", FullTrackTable());
  Seed("fuzz_song_load", "vn-chunks-swapped.mid",
       Cat({Smf0(SmallSong(true), true), Chunk("VNKM", {0x00, 0xFF, 0x2F, 0x00}),
            Chunk("VNIH", {0x00, 0xFF, 0x2F, 0x00})}));

  const Bytes vn = VnFile();
  Seed("fuzz_songinfo", "vn", InfoInput(0, {}, vn));
  Seed("fuzz_songinfo", "sound-sets", InfoInput(0, {}, SoundSets()));
  Seed("fuzz_songinfo", "side-file", InfoInput(1, SideFile(), vn));
  Seed("fuzz_songinfo", "side-file-in-subfolder", InfoInput(3, SideFile(), SoundSets()));
  Seed("fuzz_songinfo", "side-file-only", InfoInput(5, SideFile(), {}));
  Seed("fuzz_songinfo", "plain", InfoInput(0, {}, Smf1()));
  // Titles from the file name: a UTF-8 name (桜 song) and one that is no UTF-8 at all.
  Seed("fuzz_songinfo", "named-utf8", InfoInput(8 | 16, {}, Smf0(TrackBuilder(), false), "\xE6\xA1\x9C song"));
  Seed("fuzz_songinfo", "named-bytes", InfoInput(8 | 1, SideFile(), {}, "\x8D\xF7\xFF(x)"));

  ListSeed("empty.lst", sb::kByTitle, 0, {});
  ListSeed("other-titles.lst", sb::kByTitle, 0,
           {Song("Zebra", "Someone", "/MUSIC/ZEBRA.MID"), Song("Apple", "Other", "/MUSIC/APPLE.MID")});
  // 星の歌(ほしのうた) and 桜(さくら), さゝき: the readings pick rows は and さ.
  ListSeed("ha-row.lst", sb::kByTitle, 6,
           {Song("\x90\xAF\x82\xCC\x89\xCC(\x82\xD9\x82\xB5\x82\xCC\x82\xA4\x82\xBD)", "a",
                 "/MUSIC/HOSHI.MID"),
            Song("\x90\xAF(\x82\xD9\x82\xB5)", "b", "/MUSIC/HOSHI2.MID")});
  ListSeed("sa-row-artists.lst", sb::kByArtist, 3,
           {Song("x", "\x8D\xF7(\x82\xB3\x82\xAD\x82\xE7)", "/MUSIC/SAKURA.MID"),
            Song("y", "(\x82\xB3\x81\x54\x82\xAB)", "/MUSIC/SASAKI.MID"),
            Song("z", "(\x82\xB3\x81\x5B)", "/MUSIC/SA-.MID")});
  return g_failures == 0 ? 0 : 1;
}
