/*
 * Reads one song's title, artist, genres and flags from its .MID file and from a .VIH side file of
 * the same stem. Read() looks the side file up in SideFileIndex, which is filled once from its
 * folder tree, and reads it first; text fields already filled are kept, so the side file wins over
 * the song. ReadFile() loads a file whole and WalkChunks() runs the passes over its chunks, every
 * pass with its own EventCursor. Views into content_ pass between them, so it must stay unchanged
 * until the walk ends. The first failure is the one reported.
 */
#include "songbook/song_info.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text.h"
#include "songbook/folder_walk.h"
#include "songbook/volumes.h"

namespace frettle::songbook {
namespace {

using Bytes = std::string_view;

std::uint8_t At(Bytes b, std::size_t i) {
  return static_cast<std::uint8_t>(b[i]);
}

// One event of a chunk body read as a MIDI event stream. Only what the passes look at is kept.
struct Event {
  std::uint64_t tick = 0;
  std::uint8_t status = 0;  // 0: a lone data byte with no running status in force
  bool own_status = false;  // the status byte was written (not running status)
  std::uint8_t meta_type = 0;
  Bytes data;  // meta or exclusive data
};

// Walks (delta time, event) pairs. A truncated event at the body's end ends the walk; the
// malformed forms that a reading refuses are reported as errors.
class EventCursor {
 public:
  enum Result { kEvent, kEnd, kError };

  explicit EventCursor(Bytes body) : body_(body) {}

  Result Next(Event& e) {
    if (pos_ >= body_.size()) return kEnd;
    std::uint64_t delta = 0;
    switch (Number(delta)) {
      case kEvent:
        break;
      case kEnd:
        return kEnd;
      case kError:
        return kError;
    }
    tick_ += delta;
    if (pos_ >= body_.size()) return kEnd;
    // Only the fields of the event's kind are set; callers look at data and type by status.
    e.own_status = false;
    e.tick = tick_;
    const std::uint8_t b = At(body_, pos_);
    if (b < 0x80) {
      if (running_ == 0) {  // nothing to run on: the byte stands alone
        e.status = 0;
        ++pos_;
        return kEvent;
      }
      // The byte just looked at is already the first data byte, so pos_ has not moved and Skip()
      // counts it: after 90 3C 40, the event 3E 40 is two data bytes under status 90.
      e.status = running_;
      return Skip(DataBytes(running_)) ? kEvent : kEnd;
    }
    ++pos_;
    e.status = b;
    e.own_status = true;
    if (b < 0xF0) {
      // Only channel events set the running status. Exclusive and meta events leave it in force,
      // so a data byte after them still runs on the last channel status.
      running_ = b;
      return Skip(DataBytes(b)) ? kEvent : kEnd;
    }
    if (b == 0xF0 || b == 0xF7) return Data(e, false);
    if (b == 0xFF) {
      if (pos_ >= body_.size()) return kEnd;
      e.meta_type = At(body_, pos_++);
      return Data(e, true);
    }
    return kError;  // 0xF1 to 0xFE: no such event in a file
  }

 private:
  static std::size_t DataBytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
  }

  bool Skip(std::size_t n) {
    if (body_.size() - pos_ < n) {
      pos_ = body_.size();
      return false;
    }
    pos_ += n;
    return true;
  }

  // Variable-length quantity of at most five bytes.
  Result Number(std::uint64_t& value) {
    value = 0;
    for (int i = 0;; ++i) {
      // Reached when the fifth byte still has its high bit set. As an example of the sum, 81 48
      // gives (1 << 7) | 0x48 = 200. Five bytes hold 35 bits, hence the 64-bit value.
      if (i == 5) return kError;
      if (pos_ >= body_.size()) return kEnd;
      const std::uint8_t b = At(body_, pos_++);
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return kEvent;
    }
  }

  Result Data(Event& e, bool meta) {
    std::uint64_t length = 0;
    switch (Number(length)) {
      case kEvent:
        break;
      case kEnd:
        return kEnd;
      case kError:
        return kError;
    }
    if (meta && length >= 0xFFFFFFFEu) return kError;
    // Written as a subtraction that cannot wrap, since pos_ never exceeds the size; a sum with a
    // huge length could.
    if (length > body_.size() - pos_) {
      pos_ = body_.size();
      return kEnd;
    }
    e.data = body_.substr(pos_, static_cast<std::size_t>(length));
    pos_ += static_cast<std::size_t>(length);
    return kEvent;
  }

  Bytes body_;
  std::size_t pos_ = 0;
  std::uint64_t tick_ = 0;
  std::uint8_t running_ = 0;
};

bool Begins(Bytes data, std::string_view prefix) {
  return data.substr(0, prefix.size()) == prefix;
}

bool Matches(Bytes data, std::initializer_list<std::uint8_t> bytes) {
  if (data.size() < bytes.size()) return false;
  std::size_t i = 0;
  for (std::uint8_t b : bytes) {
    if (At(data, i++) != b) return false;
  }
  return true;
}

// A field's bytes, taken by their length: zero bytes become spaces, trailing white space goes.
std::string FieldText(Bytes field) {
  std::string out(field);
  // Done before the trim, so that zero padding at the end goes too: "AB" followed by two zero
  // bytes becomes "AB".
  std::replace(out.begin(), out.end(), '\0', ' ');
  while (!out.empty()) {
    const char c = out.back();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') break;
    out.pop_back();
  }
  return out;
}

// There is at least one field, and empty ones are kept, so that an index keeps its meaning:
// "VNhd::JP" gives "VNhd", "" and "JP".
std::vector<Bytes> SplitFields(Bytes text) {
  std::vector<Bytes> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    if (colon == Bytes::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
}

// The first non-empty value wins. A field that is missing or blank leaves the target empty for a
// later line to fill.
void Store(std::string& target, const std::vector<Bytes>& fields, std::size_t index) {
  if (target.empty() && index < fields.size()) target = FieldText(fields[index]);
}

bool IsLeadByte(std::uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Names that begin with the stem stand together in the sorted list, so the search starts at the
// first of them and ends at the first name that does not match. For stem "SONG", "SONG.AVI" leaves
// ".AVI" and counts; "SONG2.AVI" leaves five characters and is passed over. With any_last the
// extension is .BM and any one byte, such as .BMP. The stem is matched with regard to case, the
// extension without.
bool HasSiblingWithExtension(std::string_view stem, const std::vector<std::string>& sorted_names,
                             bool any_last) {
  auto it = std::lower_bound(sorted_names.begin(), sorted_names.end(), stem,
                             [](const std::string& a, std::string_view b) { return a < b; });
  for (; it != sorted_names.end() && std::string_view(*it).starts_with(stem); ++it) {
    const std::string_view rest = std::string_view(*it).substr(stem.size());
    if (rest.size() != 4) continue;
    if (any_last ? EndsWithNoCase(rest.substr(0, 3), ".BM") : EndsWithNoCase(rest, ".AVI")) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The position of a name is its bit in SongInfo::genres (BALLROOM is bit 0, ROCK bit 18), so the
// order must be kept.
const std::array<std::string_view, kGenreCount>& GenreNames() {
  static const std::array<std::string_view, kGenreCount> names = {
      "BALLROOM",  "BOSSA-SAMBA", "CHILDREN'S SONG", "CHRISTMAS-HYMN", "CLASSICAL",
      "C&W",       "DANCE",       "EASY LISTENING",  "FOLK",           "JAZZ-FUSION",
      "J.ENKA",    "J.FOLK-GS",   "J.POP",           "J.KAYOUKYOKU",   "LATIN",
      "MARCH",     "NEWAGE",      "REGGAE",          "ROCK",           "ROCK'N ROLL-R&B",
      "SOUL-FUNK", "SOUNDTRACK",  "STANDARD",        "TECHNO",         "WORLD",
      "OTHERS"};
  return names;
}

std::string SjisUpper(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (IsLeadByte(b)) {
      // The second byte of a Shift-JIS character may lie in the range of a to z: in 83 61 the 61
      // is no letter and must stay.
      ++i;
    } else if (b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 'a' + 'A');
    }
  }
  return out;
}

// ---- side-file index ----

void SideFileIndex::SetFolder(std::string folder) {
  std::lock_guard guard(lock_);
  // An index already built keeps answering for the former folder until Reset().
  folder_ = std::move(folder);
}

std::string SideFileIndex::Folder() {
  std::lock_guard guard(lock_);
  return folder_;
}

void SideFileIndex::Reset() {
  std::lock_guard guard(lock_);
  built_ = false;
  paths_.clear();
}

int SideFileIndex::BuildCount() {
  std::lock_guard guard(lock_);
  return builds_;
}

std::string SideFileIndex::Find(std::string_view upper_name) {
  std::lock_guard guard(lock_);
  if (!built_) {
    // Set before the walk and whatever it finds, so a missing or empty folder is not walked again
    // for every song. The lock is held meanwhile, so other callers wait for the full index.
    built_ = true;
    ++builds_;
    Build(folder_);
  }
  auto it = paths_.find(std::string(upper_name));
  return it == paths_.end() ? std::string() : it->second;
}

void SideFileIndex::Build(const std::string& root) {
  FolderTrail trail;
  std::vector<FolderEntry> entries;
  // Depth first in listing order, so that of two side files of one name the first listed wins.
  auto walk = [&](auto& self, const std::string& folder) -> void {
    FolderId id;
    if (!ListFolder(folder, entries, &id) || !trail.Enter(id)) return;
    // Taken out of the shared vector, because the recursive calls below list into it.
    const std::vector<FolderEntry> here = std::move(entries);
    for (const auto& e : here) {
      if (e.kind == FolderEntry::kFolder) {
        if (!IsSkippedFolderName(e.name)) self(self, JoinPath(folder, e.name));
      } else if (EndsWithNoCase(e.name, ".VIH")) {
        paths_.try_emplace(AsciiUpper(e.name), JoinPath(folder, e.name));
      }
    }
    trail.Leave();
  };
  walk(walk, root);
}

SideFileIndex& TheSideFileIndex() {
  static SideFileIndex index;
  return index;
}

void ResetSideFileIndex() {
  TheSideFileIndex().Reset();
}

// ---- readers ----

SongInfoReader::SongInfoReader(SideFileIndex& side_files) : SongInfoReader(false, side_files) {}

SongInfoReader::SongInfoReader(bool full, SideFileIndex& side_files)
    : full_(full), side_files_(side_files), genres_(GenreNames()) {}

void SongInfoReader::Fail(std::uint32_t code) {
  if (error_ == kLibOk) error_ = code;
}

bool SongInfoReader::Passed(int cursor_result) {
  // kEnd is a normal end, and kEvent means that a pass stopped on its own at a later tick; both
  // count as passed.
  if (cursor_result != EventCursor::kError) return true;
  Fail(kLibFormat);
  return false;
}

bool SongInfoReader::Read(const std::string& path, SongInfo& info, const FolderFacts* facts) {
  error_ = kLibOk;
  SetLibraryError(kLibOk);
  info = SongInfo{};
  info.path = path;
  if (!EndsWithNoCase(path, ".MID")) {
    Fail(kLibFormat);
    SetLibraryError(error_);
    return false;
  }
  // The suffix test above guarantees at least four bytes, so the subtraction cannot wrap.
  // "songs/Tune.mid" gives the stem "Tune" and looks up "TUNE.VIH".
  const std::string_view stem = NameOf(std::string_view(path).substr(0, path.size() - 4));
  const std::string side_path = side_files_.Find(AsciiUpper(stem) + ".VIH");
  bool ok = true;
  if (!side_path.empty()) ok = ReadFile(side_path, info);
  if (ok) ok = ReadFile(path, info);
  if (ok) {
    // Last resort when no file told a title: the file name with its extension, so "tune.mid" shows
    // as "TUNE.MID".
    if (info.title.empty()) info.title = SjisUpper(Utf8ToSjis(NameOf(path)));
    const std::string folder(FolderOf(path));
    std::vector<std::string> listed;
    // The scanner hands in the folder's names once for all its songs; without them the folder is
    // listed here for this one. Either way they must be sorted for the binary search.
    const std::vector<std::string>* names = facts ? facts->sorted_file_names : nullptr;
    if (!names) {
      std::vector<FolderEntry> entries;
      ListFolder(folder, entries, nullptr);
      for (auto& e : entries) {
        if (e.kind == FolderEntry::kFile) listed.push_back(std::move(e.name));
      }
      names = &listed;
    }
    if (HasSiblingWithExtension(stem, *names, false)) info.flags |= kSongVideo;
    if (HasSiblingWithExtension(stem, *names, true)) info.flags |= kSongPicture;
    if (facts ? facts->on_cdrom : IsCdromFileSystem(folder)) info.flags |= kSongCdrom;
  }
  SetLibraryError(error_);
  return ok;
}

// Reads one file whole and walks it. A .MID file that does not exist is passed over (the side
// file may have told everything); a side file that cannot be read is an error.
bool SongInfoReader::ReadFile(const std::string& path, SongInfo& info) {
  side_file_ = EndsWithNoCase(path, ".VIH");
  content_.clear();
  // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; the S_ISREG test then
  // refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT && !side_file_) return true;
    Fail(kLibFileError);
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  try {
    if (ok) content_.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    while (ok) {
      // A full buffer is enlarged even at the true end, since only a read of 0 bytes shows it: a
      // 1000-byte file is read, the buffer grows to 5096, read() returns 0 and the size goes back
      // to 1000.
      if (used == content_.size()) content_.resize(used + 4096);  // the file grew
      const ssize_t n = read(fd, content_.data() + used, content_.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      used += static_cast<std::size_t>(n);
    }
    content_.resize(used);
  } catch (const std::bad_alloc&) {
    close(fd);
    Fail(kLibNoMemory);
    return false;
  }
  close(fd);
  if (!ok) {
    Fail(kLibFileError);
    return false;
  }
  if (content_.empty()) {
    Fail(kLibFormat);
    return false;
  }
  bool walked = WalkChunks(info, false);
  // WalkChunks() stands left of && so that it runs even after a failed first walk, whose failure
  // still counts.
  if (!side_file_ && info.title.empty()) walked = WalkChunks(info, true) && walked;
  return walked;
}

bool SongInfoReader::WalkChunks(SongInfo& info, bool name_pass) {
  const Bytes all(content_.data(), content_.size());
  std::size_t pos = 0;
  // One to three bytes left over at the end are ignored; four to seven are a chunk header cut
  // short and an error.
  while (all.size() - pos >= 4) {
    if (all.size() - pos < 8) {
      Fail(kLibFormat);
      return false;
    }
    const Bytes id = all.substr(pos, 4);
    const std::uint32_t length = (std::uint32_t{At(all, pos + 4)} << 24) |
                                 (std::uint32_t{At(all, pos + 5)} << 16) |
                                 (std::uint32_t{At(all, pos + 6)} << 8) | At(all, pos + 7);
    if (length > all.size() - pos - 8) {
      Fail(kLibFormat);
      return false;
    }
    const Bytes body = all.substr(pos + 8, length);
    pos += 8 + std::size_t{length};
    // The header chunk holds format, track count and division, not events: walking it as
    // events would turn some divisions (500 is 01 F4) into a format error.
    if (id == "MThd") continue;
    if (name_pass) {
      if (!NamePass(body, info)) return false;
      if (!info.title.empty()) return true;
      continue;
    }
    if (id == "VNIH") info.flags |= kSongVn;
    if (id == "VNKM") info.flags |= kSongVn | kSongLyrics;
    if (!InformationPass(body, info) || !SoundSetPass(body, info)) return false;
  }
  return true;
}

bool SongInfoReader::InformationPass(Bytes body, SongInfo& info) {
  std::vector<Bytes> ln_lines, hd_lines;
  bool maker_mark = false;
  EventCursor cursor(body);
  Event e;
  EventCursor::Result r;
  // Only events at tick 0 are looked at. The first later one ends the loop with r still kEvent, so
  // this pass does not see what lies behind it.
  while ((r = cursor.Next(e)) == EventCursor::kEvent && e.tick == 0) {
    if (e.status != 0xFF) continue;
    if (e.meta_type == 0x7F && e.data.size() >= 5 && At(e.data, 0) == 0x43 &&
        e.data.substr(3, 2) == "VN") {
      info.flags |= kSongVn;
      // The lyrics bit sits in the ninth byte, so data of five to eight bytes sets kSongVn alone.
      if (e.data.size() > 8 && (At(e.data, 8) & 0x10)) info.flags |= kSongLyrics;
    } else if (e.meta_type == 0x01 && Begins(e.data, "VNln")) {
      ln_lines.push_back(e.data);
    } else if (e.meta_type == 0x01 && Begins(e.data, "VNhd")) {
      hd_lines.push_back(e.data);
    } else if (e.meta_type == 0x02 && Begins(e.data, "VELMOR")) {
      maker_mark = true;
    }
  }
  // The language lines go first, so they win for the fields both kinds of line carry.
  for (Bytes line : ln_lines) {
    info.flags |= kSongVn;
    TakeLnFields(line, info);
  }
  for (Bytes line : hd_lines) {
    info.flags |= kSongVn;
    TakeHdFields(line, info);
  }
  // Not final: SoundSetPass() runs afterwards and may clear the flag on a GS reset or GM system
  // on.
  if (maker_mark) info.flags |= kSongQm;
  return Passed(r);
}

void SongInfoReader::TakeLnFields(Bytes text, SongInfo& info) {
  const auto fields = SplitFields(text);
  Store(info.title, fields, 2);
  Store(info.artist, fields, 6);
  if (!full_) return;
  Store(info.language, fields, 1);
  Store(info.composer, fields, 3);
  Store(info.lyricist, fields, 4);
  Store(info.arranger, fields, 5);
  Store(info.programmer, fields, 7);
}

void SongInfoReader::TakeHdFields(Bytes text, SongInfo& info) {
  const auto fields = SplitFields(text);
  // A line whose genre is not recognised leaves genres at 0, so a later line gets its turn.
  if (info.genres == 0 && fields.size() > 3) TakeGenres(fields[3], info);
  Store(info.artist, fields, 10);
  if (!full_) return;
  Store(info.date, fields, 1);
  Store(info.country, fields, 2);
  Store(info.beat, fields, 4);
  Store(info.instrument, fields, 5);
  Store(info.vocal, fields, 6);
  Store(info.composer, fields, 7);
  Store(info.lyricist, fields, 8);
  Store(info.arranger, fields, 9);
  Store(info.programmer, fields, 11);
}

void SongInfoReader::TakeGenres(Bytes raw, SongInfo& info) {
  const std::string field = FieldText(raw);
  auto recognise = [&](std::string_view piece) {
    for (int i = 0; i < kGenreCount; ++i) {
      if (piece == genres_[static_cast<std::size_t>(i)]) {
        // "ROCK/DANCE" sets bits 18 and 6, which is 0x40040. A piece that is not in the table is
        // ignored.
        info.genres |= 1u << i;
        if (full_ && info.genreText.empty()) info.genreText = field;
        return;
      }
    }
  };
  if (field.find('/') == std::string::npos) {
    recognise(SjisUpper(field));
    return;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = field.find('/', start);
    recognise(std::string_view(field).substr(
        start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return;
    start = slash + 1;
  }
}

bool SongInfoReader::SoundSetPass(Bytes body, SongInfo& info) {
  EventCursor cursor(body);
  Event e;
  EventCursor::Result r;
  bool note_seen = false;
  std::uint64_t note_tick = 0;
  while ((r = cursor.Next(e)) == EventCursor::kEvent) {
    // Checked before the event is used: with the first note at tick 480, a message at 480 still
    // counts, while an event at 481 ends the pass.
    if (note_seen && e.tick > note_tick) return true;
    // Only a written 0x90 status counts, a note-on of the first channel; running status and other
    // channels do not end the search.
    if (e.own_status && e.status == 0x90 && !note_seen) {
      note_seen = true;
      note_tick = e.tick;
    }
    if (e.status != 0xF0) continue;
    const Bytes d = e.data;
    const std::size_t n = d.size();
    // The data starts after the F0 byte, so the maker's byte is at 0; byte 1, the device number,
    // may be 0 to 1F. Each match overwrites the flag, so the last matching message before the
    // cut-off decides.
    if (n >= 10 && At(d, 0) == 0x41 && At(d, 1) <= 0x1F &&
        Matches(d.substr(2), {0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41})) {
      info.flags &= ~std::uint32_t{kSongQm};  // GS reset
    } else if (n >= 8 && Matches(d, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00})) {
      info.flags |= kSongQm;  // QM system on
    } else if (n > 4 && Matches(d, {0x7E, 0x7F, 0x09, 0x01})) {
      info.flags &= ~std::uint32_t{kSongQm};  // GM system on
    }
  }
  return Passed(r);
}

bool SongInfoReader::NamePass(Bytes body, SongInfo& info) {
  Bytes by_type[3];
  bool found[3] = {false, false, false};  // 0x03 track name, 0x01 text, 0x04 instrument
  EventCursor cursor(body);
  Event e;
  EventCursor::Result r;
  while ((r = cursor.Next(e)) == EventCursor::kEvent && e.tick == 0) {
    if (e.status != 0xFF) continue;
    const int slot = e.meta_type == 0x03   ? 0
                     : e.meta_type == 0x01 ? 1
                     : e.meta_type == 0x04 ? 2
                                           : -1;
    if (slot >= 0 && !found[slot]) {
      found[slot] = true;
      by_type[slot] = e.data;
    }
  }
  for (int slot = 0; slot < 3; ++slot) {
    if (found[slot]) {
      // Track name goes before text, and text before instrument name, whatever their order in the
      // chunk. An empty one still ends the choice; the title then stays empty and WalkChunks()
      // tries the next chunk.
      info.title = FieldText(by_type[slot]);
      break;
    }
  }
  return Passed(r);
}

bool ReadSongInfo(const std::string& path, SongInfo& info) {
  SongInfoReader reader;
  return reader.Read(path, info);
}

bool ReadSongDetail(const std::string& path, SongInfo& info) {
  SongDetailReader reader;
  return reader.Read(path, info);
}

}  // namespace frettle::songbook
