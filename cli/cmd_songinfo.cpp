// frettle-cli songinfo: a song's library information, as the songbook reads it.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/json.h"
#include "platform/text.h"
#include "songbook/song_info.h"
#include "songbook/volumes.h"

namespace frettle::cli {

// Shared with cmd_songbook.cpp.
std::string SongGenreNames(std::uint32_t genres);
std::string SongFlagNames(std::uint32_t flags);
void WriteSongJson(JsonWriter& json, const songbook::SongInfo& info, bool full);

namespace {

std::string Hex(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08x", v);
  return buffer;
}

}  // namespace

std::string SongGenreNames(std::uint32_t genres) {
  std::string out;
  for (int i = 0; i < songbook::kGenreCount; ++i) {
    // Bit i belongs to entry i of GenreNames: the value 0x5 gives the names 0 and 2 with a blank
    // between them. Bits from kGenreCount up are ignored.
    if (!(genres & (1u << i))) continue;
    if (!out.empty()) out += ' ';
    out += songbook::GenreNames()[static_cast<std::size_t>(i)];
  }
  return out;
}

std::string SongFlagNames(std::uint32_t flags) {
  static const struct {
    std::uint32_t bit;
    // The names must not contain blanks, because WriteSongJson splits the joined string at them.
    // The order of the table is the order of the output, whatever the bit values are.
    const char* name;
  } names[] = {{songbook::kSongVideo, "video"}, {songbook::kSongPicture, "picture"},
               {songbook::kSongVn, "vn"},       {songbook::kSongLyrics, "lyrics"},
               {songbook::kSongCdrom, "cdrom"}, {songbook::kSongQm, "qm"}};
  std::string out;
  for (const auto& n : names) {
    if (!(flags & n.bit)) continue;
    if (!out.empty()) out += ' ';
    out += n.name;
  }
  return out;
}

namespace {

// Pairs an output name with the SongInfo member it shows, so one table serves both the JSON and
// the text output.
struct Field {
  const char* name;
  std::string songbook::SongInfo::*member;
};
// A new line here adds a field to both forms of "songinfo --full". The name is the JSON key as
// well as the text label, so renaming it changes what scripts read.
constexpr Field kFullFields[] = {{"date", &songbook::SongInfo::date},
                                 {"country", &songbook::SongInfo::country},
                                 {"language", &songbook::SongInfo::language},
                                 {"genreText", &songbook::SongInfo::genreText},
                                 {"beat", &songbook::SongInfo::beat},
                                 {"instrument", &songbook::SongInfo::instrument},
                                 {"vocal", &songbook::SongInfo::vocal},
                                 {"composer", &songbook::SongInfo::composer},
                                 {"lyricist", &songbook::SongInfo::lyricist},
                                 {"arranger", &songbook::SongInfo::arranger},
                                 {"programmer", &songbook::SongInfo::programmer}};

}  // namespace

// Writes one complete object into a document the caller has already begun: an element of the
// "songs" array for the songbook list, or the value of the "song" key for songinfo. Text fields
// are converted from Shift-JIS on the way, while the path goes in unchanged.
void WriteSongJson(JsonWriter& json, const songbook::SongInfo& info, bool full) {
  json.BeginObject();
  json.Key("title").Value(SjisToUtf8(info.title));
  json.Key("artist").Value(SjisToUtf8(info.artist));
  json.Key("path").Value(info.path);
  json.Key("genres").BeginArray();
  for (int i = 0; i < songbook::kGenreCount; ++i) {
    // Goes over the bits again instead of splitting the text from SongGenreNames, since a genre
    // name with a blank in it would fall apart.
    if (info.genres & (1u << i)) json.Value(songbook::GenreNames()[static_cast<std::size_t>(i)]);
  }
  json.EndArray();
  // Widened to 64 bits so that a set top bit does not turn the number negative: 0x80000000 is
  // written as 2147483648.
  json.Key("genreBits").Value(static_cast<std::int64_t>(info.genres));
  json.Key("flags").BeginArray();
  const std::string flags = SongFlagNames(info.flags);
  // Cuts the joined names apart again. For "video lyrics" the first round finds the blank at 5,
  // writes "video" and goes on at 6; the second finds no blank, writes "lyrics" and ends the loop.
  // With no flags set the array stays empty.
  for (std::size_t start = 0; start < flags.size();) {
    const std::size_t space = flags.find(' ', start);
    json.Value(flags.substr(start, space == std::string::npos ? std::string::npos : space - start));
    start = space == std::string::npos ? flags.size() : space + 1;
  }
  json.EndArray();
  json.Key("flagBits").Value(static_cast<std::int64_t>(info.flags));
  // The caller has to have read the details for these; without full the keys are left out
  // altogether, not written empty.
  if (full) {
    for (const Field& f : kFullFields) json.Key(f.name).Value(SjisToUtf8(info.*f.member));
  }
  json.EndObject();
}

int RunSonginfo(const Args& args) {
  std::string file, vih;
  bool full = false, as_json = false, have_vih = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--full") {
      full = true;
    } else if (a == "--json") {
      as_json = true;
    } else if (a == "--vih") {
      // Moves to the value and checks for the end in one step, so the loop goes on after the
      // folder.
      if (++i == args.size()) return UsageError("songinfo", "--vih needs a folder");
      vih = args[i];
      have_vih = true;
    } else if (a.starts_with("--")) {
      return UsageError("songinfo", "unknown option '" + a + "'");
    } else if (file.empty()) {
      file = a;
    } else {
      return UsageError("songinfo", "more than one file given");
    }
  }
  if (file.empty()) return UsageError("songinfo", "missing FILE");

  // Has to come before the read, because a side file in this folder may describe the song.
  songbook::TheSideFileIndex().SetFolder(have_vih ? vih
                                                  : songbook::DeriveLibraryFolders("").side_files);
  songbook::SongInfo info;
  bool ok;
  std::uint32_t error;
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    // The reader passes over a missing song file (a side file may describe it); here it is an
    // error the user wants to hear about.
    ok = false;
    error = songbook::kLibFileError;
    // Filled in by hand as no reader ran, so the JSON output still names the file.
    info.path = file;
  } else {
    ok = full ? songbook::ReadSongDetail(file, info) : songbook::ReadSongInfo(file, info);
    // Fetched right after the read, before another library call could replace it. It is used just
    // when ok is false.
    error = songbook::GetLibraryError();
  }

  // JSON is printed for a failure too, with "ok" false, the error code and text, and whatever
  // "song" holds, so a script gets a whole document either way. Text mode prints the fields only
  // on success.
  if (as_json) {
    JsonWriter json;
    json.BeginObject();
    json.Key("ok").Value(ok);
    if (!ok) {
      json.Key("error").Value(Hex(error));
      json.Key("errorText").Value(songbook::LibraryErrorText(error));
    }
    json.Key("song");
    WriteSongJson(json, info, full);
    json.EndObject();
    std::printf("%s\n", json.str().c_str());
  } else if (ok) {
    std::printf("title: %s\n", SjisToUtf8(info.title).c_str());
    std::printf("artist: %s\n", SjisToUtf8(info.artist).c_str());
    std::printf("path: %s\n", info.path.c_str());
    std::printf("genres: %s (%s)\n", SongGenreNames(info.genres).c_str(), Hex(info.genres).c_str());
    std::printf("flags: %s (%s)\n", SongFlagNames(info.flags).c_str(), Hex(info.flags).c_str());
    if (full) {
      for (const Field& f : kFullFields)
        std::printf("%s: %s\n", f.name, SjisToUtf8(info.*f.member).c_str());
    }
  }
  // Applies to both output modes: the message goes to stderr, so stdout still holds nothing but
  // the JSON document, and the exit code is 1.
  if (!ok) {
    std::fprintf(stderr, "frettle-cli: songinfo: %s: %s (%s)\n", file.c_str(),
                 songbook::LibraryErrorText(error), Hex(error).c_str());
    return 1;
  }
  return 0;
}

}  // namespace frettle::cli
