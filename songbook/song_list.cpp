/*
 * Keeps lists of songs in binary files, each list sorted by a key drawn from the title or the
 * artist. The list id picks which text gives the key and whether that key is the whole text or its
 * hiragana reading. Loading checks the whole file image before any record replaces the list's
 * contents; inserts and removals then change only memory until a save builds a new image. The
 * trusted_ flag links these steps: after a path is set, saving is refused until a load succeeds or
 * the list is cleared. A file lock, held by the open descriptor, keeps two processes from writing
 * one list at once.
 */
#include "songbook/song_list.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <new>

#include "songbook/folder_walk.h"

namespace frettle::songbook {
namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kRecordHeaderSize = 16;

// Each byte is made unsigned before it is widened, since a plain char of 0x80 or more could
// otherwise spread its sign over the higher bits. Callers check beforehand that four bytes exist
// at `at`.
std::uint32_t Le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// Overwrites bytes that must already be there; Append32 is the variant that lengthens the string.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

void Put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

void Append32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}

// Shift-JIS codes the reading keeps.
constexpr std::uint16_t kLongVowel = 0x815B;   // ー
constexpr std::uint16_t kRepeatMark = 0x8154;  // ゝ

// First bytes of double-byte characters. The gap from 0xA0 to 0xDF holds single-byte half-width
// katakana, which must not swallow the byte after them.
bool IsLeadByte(std::uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::atomic<bool> g_fixed_today{false};
std::atomic<std::uint32_t> g_fixed_date{0};
std::atomic<SaveFaultHook> g_save_hook{nullptr};

// A write may take only part of the data, so the rest is offered again until nothing is left. A
// result of zero counts as failure, or the loop could spin for ever.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReadAll(int fd, std::string& out) {
  out.clear();
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

// Examples: 0x00010003 gives kind 1, row 3; 0x0002FFFF gives kind 2, row 0. A low word of 0 is
// refused, as row 0 is written as 0xFFFF. On failure neither output is touched, which SetKey
// relies on.
bool DecodeListId(std::uint32_t id, int& kind, int& row_index) {
  const std::uint32_t high = id >> 16, low = id & 0xFFFF;
  if (high != kByTitle && high != kByArtist) return false;
  if (low == kOtherRowWord) {
    row_index = 0;
  } else if (low >= 1 && low <= 10) {
    row_index = static_cast<int>(low);
  } else {
    return false;
  }
  kind = static_cast<int>(high);
  return true;
}

std::string_view RowLabel(int row_index) {
  static constexpr std::string_view labels[kRowCount] = {"他", "あ", "か", "さ", "た", "な",
                                                         "は", "ま", "や", "ら", "わ"};
  return row_index >= 0 && row_index < kRowCount ? labels[row_index] : std::string_view();
}

// The tables are indexed by row, with "other" first. A kind that is not kByArtist gets the title
// names; a row out of range gets an empty name.
std::string_view ListFileName(int kind, int row_index) {
  static constexpr std::string_view titles[kRowCount] = {
      "SONGBKSO.LST", "SONGBKSA.LST", "SONGBKSK.LST", "SONGBKSS.LST",
      "SONGBKST.LST", "SONGBKSN.LST", "SONGBKSH.LST", "SONGBKSM.LST",
      "SONGBKSY.LST", "SONGBKSR.LST", "SONGBKSW.LST"};
  static constexpr std::string_view artists[kRowCount] = {
      "SONGBKAO.LST", "SONGBKAA.LST", "SONGBKAK.LST", "SONGBKAS.LST",
      "SONGBKAT.LST", "SONGBKAN.LST", "SONGBKAH.LST", "SONGBKAM.LST",
      "SONGBKAY.LST", "SONGBKAR.LST", "SONGBKAW.LST"};
  if (row_index < 0 || row_index >= kRowCount) return {};
  return kind == kByArtist ? artists[row_index] : titles[row_index];
}

// Walks by whole characters so that a second byte is not taken for the start of another character.
// Without a closing bracket the reading runs to the end of the text; without an opening one it is
// empty.
std::string Reading(std::string_view text) {
  std::string reading;
  bool inside = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (IsLeadByte(b)) {
      // A lead byte with nothing after it is a cut-off character and ends the reading.
      if (i + 1 >= text.size()) break;
      const auto code = static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(text[i + 1]));
      ++i;
      if (!inside) continue;
      // Other double-byte characters inside the brackets, such as kanji and katakana, are dropped,
      // so they affect neither the row nor the sort order.
      if ((code >= 0x829F && code <= 0x82F1) || code == kLongVowel) {
        reading += static_cast<char>(code >> 8);
        reading += static_cast<char>(code & 0xFF);
      } else if (code == kRepeatMark && reading.size() >= 2) {
        reading += reading.substr(reading.size() - 2);
      }
    } else if (!inside && b == '(') {
      inside = true;
    } else if (inside && b == ')') {
      break;
    }
  }
  return reading;
}

int KanaRow(std::string_view text) {
  const std::string reading = Reading(text);
  // Hiragana have 0x82 as first byte. A reading that starts with the long-vowel mark starts with
  // 0x81 and so goes to "other".
  if (reading.size() < 2 || static_cast<std::uint8_t>(reading[0]) != 0x82) return 0;
  // The second byte of the last character in each row, voiced and small forms included. The first
  // limit not below the character decides: 0xAA is above 0xA8 but within 0xB2, giving row 2.
  static constexpr std::uint8_t last_of_row[10] = {0xA8, 0xB2, 0xBC, 0xC7, 0xCC,
                                                   0xDB, 0xE0, 0xE6, 0xEB, 0xF1};
  const auto second = static_cast<std::uint8_t>(reading[1]);
  if (second < 0x9F) return 0;
  for (int row = 0; row < 10; ++row) {
    if (second <= last_of_row[row]) return row + 1;
  }
  return 0;
}

std::string SortKey(std::string_view text, bool other_list) {
  return other_list ? std::string(text) : Reading(text);
}

ListDate Today() {
  if (g_fixed_today.load()) {
    // Year in the high half, then one byte each for month and day: 7 May 2024 is 0x07E80507. One
    // atomic word keeps the three parts from being read half changed.
    const std::uint32_t packed = g_fixed_date.load();
    return {static_cast<std::uint16_t>(packed >> 16),
            static_cast<std::uint16_t>((packed >> 8) & 0xFF),
            static_cast<std::uint16_t>(packed & 0xFF)};
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint16_t>(local.tm_year + 1900),
          static_cast<std::uint16_t>(local.tm_mon + 1), static_cast<std::uint16_t>(local.tm_mday)};
}

void SetTodayForTesting(const ListDate* date) {
  // The date is stored before the flag, so a thread that sees the flag newly set also sees the
  // date.
  if (date)
    g_fixed_date.store(std::uint32_t{date->year} << 16 | std::uint32_t{date->month} << 8 |
                       date->day);
  g_fixed_today.store(date != nullptr);
}

void SetSaveFaultHookForTesting(SaveFaultHook hook) {
  g_save_hook.store(hook);
}

// ---- SongList ----

void SongList::SetName(std::uint32_t id, std::string path) {
  if (!path_.empty()) {
    Close();
    Clear();
  }
  id_ = id;
  path_ = std::move(path);
  // Must come after Clear(), which sets the flag to true. A named list starts untrusted because
  // its file may hold records not yet read.
  trusted_ = path_.empty();
}

void SongList::Close() {
  // Closing the descriptor also gives up the lock taken in Open().
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  writable_ = false;
}

void SongList::Clear() {
  header_.clear();
  records_.clear();
  path_counts_.clear();
  // Clearing is a deliberate emptying, so a save may now replace the file with an empty one.
  // Callers that only need the members emptied must set the flag again afterwards.
  trusted_ = true;
}

// Exclusive read-write access, the file created when missing; when another process holds it,
// read-only access. The lock is taken on the file that is at the path after locking: a save
// by another process may have replaced it meanwhile.
std::uint32_t SongList::Open() {
  Close();
  // Each round handles one replacement of the file between open and lock. After eight such rounds
  // the read-only opening below is used.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) break;
    // Does not wait: a lock held elsewhere leads straight to read-only access.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      break;
    }
    struct stat held {
    }, named{};
    // Device and inode numbers tell whether the locked file is still the one under this name. If a
    // rename has put another there, this lock would guard a file nobody else opens.
    if (fstat(fd, &held) == 0 && stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      writable_ = true;
      return kLibOk;
    }
    close(fd);
  }
  // No lock is needed to read, since a save swaps in a complete file by rename and does not
  // rewrite the old one in place.
  fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return kLibFileError;
  writable_ = false;
  return kLibOk;
}

std::uint32_t SongList::Load() {
  std::uint32_t code = Open();
  if (code != kLibOk) {
    SetLibraryError(code);
    return code;
  }
  std::string image;
  try {
    if (!ReadAll(fd_, image)) code = kLibFileError;
    if (code == kLibOk) code = TakeImage(image);
  } catch (const std::bad_alloc&) {
    code = kLibNoMemory;
  }
  if (code != kLibOk) SetLibraryError(code);
  return code;
}

std::uint32_t SongList::TakeImage(std::string_view image) {
  Clear();
  // Turns true again only for an empty file or as the last step below, so a refused image or a
  // lack of memory leaves a list that Save() will not write over the file.
  trusted_ = false;
  if (image.empty()) {
    trusted_ = true;
    return kLibOk;
  }
  // The size field first; then every record must lie inside the file, so that a damaged file
  // is refused as a whole rather than read past its end.
  if (image.size() < 12 || Le32(image, 4) != image.size()) return kLibListSize;
  const std::uint32_t header_size = Le32(image, 0);
  const std::uint32_t count = Le32(image, 8);
  if (header_size < kHeaderSize || header_size > image.size()) return kLibListSize;
  // Gathered apart from records_, so an error in a late record does not leave the earlier ones in
  // the list.
  std::vector<std::unique_ptr<Rec>> records;
  std::size_t at = header_size;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Eight bytes are needed to read the record's own size. `at` does not pass the image's end, so
    // the subtraction cannot wrap; comparing with what remains also avoids an overflow in at +
    // size.
    if (image.size() - at < 8) return kLibListSize;
    const std::uint32_t size = Le32(image, at + 4);
    if (size > image.size() - at) return kLibListSize;
    auto rec = std::make_unique<Rec>();
    rec->bytes = image.substr(at, size);
    if (!ParseRecord(rec->bytes, *rec)) return kLibListSize;
    SetKey(*rec);
    records.push_back(std::move(rec));
    at += size;
  }
  if (at != image.size()) return kLibListSize;
  // A header longer than 32 bytes is kept whole, so its extra bytes return to the file at the next
  // save.
  header_ = image.substr(0, header_size);
  records_ = std::move(records);
  for (const auto& r : records_) IndexPath(r->path, 1);
  trusted_ = true;
  return kLibOk;
}

// Fills `rec` only once every length has been checked. Title and artist are stored as offsets into
// the bytes, which stay valid when the record moves; they must be used with the same bytes that
// were parsed.
bool SongList::ParseRecord(std::string_view b, Rec& rec) {
  if (b.size() < 8) return false;
  const std::uint32_t header = Le32(b, 0);
  if (header < kRecordHeaderSize || header > b.size()) return false;
  std::size_t at = header;
  std::uint32_t text_at[3], text_len[3];
  for (int t = 0; t < 3; ++t) {
    if (b.size() - at < 4) return false;
    const std::uint32_t n = Le32(b, at);
    at += 4;
    if (n > b.size() - at) return false;
    const std::string_view field = b.substr(at, n);
    text_at[t] = static_cast<std::uint32_t>(at);
    // The text ends at its first zero byte, or at the field's end when it has none: find then
    // returns npos and min picks the field size.
    text_len[t] = static_cast<std::uint32_t>(std::min(field.find('\0'), field.size()));
    at += n;
  }
  if (b.size() - at < 8) return false;
  rec.title_at = text_at[0];
  rec.title_len = text_len[0];
  rec.artist_at = text_at[1];
  rec.artist_len = text_len[1];
  rec.path.assign(b.substr(text_at[2], text_len[2]));
  rec.genres = Le32(b, at);
  rec.flags = Le32(b, at + 4);
  return true;
}

void SongList::SetKey(Rec& rec) const {
  // These defaults hold when the id is not a valid one, so such a list is sorted by whole title.
  int kind = kByTitle, row = 0;
  DecodeListId(id_, kind, row);
  const std::string_view bytes(rec.bytes);
  const std::string_view text = kind == kByArtist ? bytes.substr(rec.artist_at, rec.artist_len)
                                                  : bytes.substr(rec.title_at, rec.title_len);
  rec.key = SortKey(text, row == 0);
}

// Counts records per path because one path may occur in several. The entry goes away at zero, so
// ContainsPath need only ask whether one exists.
void SongList::IndexPath(const std::string& path, int delta) {
  auto it = path_counts_.try_emplace(path, 0).first;
  it->second += delta;
  if (it->second <= 0) path_counts_.erase(it);
}

void SongList::SetHeaderDate(const ListDate& date) {
  Put16(header_, 12, date.year);
  Put16(header_, 14, date.month);
  Put16(header_, 16, date.day);
}

bool SongList::Record(int index, SongInfo& info) const {
  if (index < 0 || index >= Count()) return false;
  const Rec& r = *records_[static_cast<std::size_t>(index)];
  info = SongInfo{};
  info.title = r.bytes.substr(r.title_at, r.title_len);
  info.artist = r.bytes.substr(r.artist_at, r.artist_len);
  info.path = r.path;
  info.genres = r.genres;
  info.flags = r.flags;
  return true;
}

bool SongList::ContainsPath(std::string_view path) const {
  return path_counts_.find(std::string(path)) != path_counts_.end();
}

std::uint32_t SongList::Insert(const SongInfo& info) {
  try {
    const ListDate today = Today();
    auto rec = std::make_unique<Rec>();
    std::string& b = rec->bytes;
    // The 36 bytes are the 16-byte record header, three 4-byte lengths and 8 bytes for genres and
    // flags. Texts of 5, 3 and 10 bytes give 36 + 6 + 4 + 11 = 57.
    const std::size_t size =
        36 + info.title.size() + 1 + info.artist.size() + 1 + info.path.size() + 1;
    b.reserve(size);
    Append32(b, kRecordHeaderSize);
    Append32(b, static_cast<std::uint32_t>(size));
    // Makes room for the date at offsets 8 to 13; the last two bytes stay zero.
    b.append(8, '\0');
    Put16(b, 8, today.year);
    Put16(b, 10, today.month);
    Put16(b, 12, today.day);
    for (const std::string* text : {&info.title, &info.artist, &info.path}) {
      Append32(b, static_cast<std::uint32_t>(text->size() + 1));
      b += *text;
      b += '\0';
    }
    Append32(b, info.genres);
    Append32(b, info.flags);
    if (!ParseRecord(b, *rec)) return kLibFormat;  // cannot happen: built above
    SetKey(*rec);
    std::string header = header_;
    // An empty list has no header of its own, so a new one is made. Its size and count fields stay
    // zero until Image() fills them in.
    if (records_.empty()) {
      header.assign(kHeaderSize, '\0');
      Put32(header, 0, kHeaderSize);
    }
    const std::string& key = rec->key;
    const auto at =
        std::partition_point(records_.begin(), records_.end(),
                             [&](const std::unique_ptr<Rec>& r) { return r->key <= key; });
    // Copied now because `rec` is null once it has been moved into the list.
    const std::string path = rec->path;
    records_.insert(at, std::move(rec));
    header_ = std::move(header);
    SetHeaderDate(today);
    IndexPath(path, 1);
  } catch (const std::bad_alloc&) {
    SetLibraryError(kLibNoMemory);
    return kLibNoMemory;
  }
  return kLibOk;
}

std::uint32_t SongList::RemoveByPrefix(std::string_view prefix) {
  try {
    std::vector<std::unique_ptr<Rec>> kept;
    // Room for all records is taken before the first is moved, so running out of memory here
    // leaves the list untouched and push_back does not allocate midway.
    kept.reserve(records_.size());
    for (auto& r : records_) {
      if (!std::string_view(r->path).starts_with(prefix)) kept.push_back(std::move(r));
    }
    const bool was_trusted = trusted_;
    std::string header = header_;
    Clear();
    // Removing records says nothing about whether the file was read, so the value from before
    // Clear() is put back.
    trusted_ = was_trusted;
    // With nothing kept, the header stays empty too and the image becomes zero bytes long.
    if (kept.empty()) return kLibOk;
    records_ = std::move(kept);
    if (header.empty()) {
      header.assign(kHeaderSize, '\0');
      Put32(header, 0, kHeaderSize);
    }
    header_ = std::move(header);
    SetHeaderDate(Today());
    for (const auto& r : records_) IndexPath(r->path, 1);
  } catch (const std::bad_alloc&) {
    SetLibraryError(kLibNoMemory);
    return kLibNoMemory;
  }
  return kLibOk;
}

std::string SongList::Image() const {
  if (records_.empty()) return {};
  std::size_t size = header_.size();
  for (const auto& r : records_) size += r->bytes.size();
  std::string image;
  image.reserve(size);
  image = header_;
  // Size and record count are written only into the copy; those in header_ may be out of date
  // after inserts and removals.
  Put32(image, 4, static_cast<std::uint32_t>(size));
  Put32(image, 8, static_cast<std::uint32_t>(records_.size()));
  for (const auto& r : records_) image += r->bytes;
  return image;
}

// The new image goes to a temporary file beside the list file, is flushed to the disk and then
// renamed over it: a crash or a full disk leaves either the old file or the new one, whole.
std::uint32_t SongList::Save() {
  if (path_.empty()) return kLibOk;
  // Every failure closes the file, and with it the lock, before the error code is set.
  auto fail = [&](std::uint32_t code) {
    Close();
    SetLibraryError(code);
    return code;
  };
  if (!trusted_) return fail(kLibListSize);
  // Opened afresh: the lock must be on the file that is at the path now.
  if (const std::uint32_t code = Open(); code != kLibOk) return fail(code);
  if (!writable_) return fail(kLibReadOnly);
  std::string image;
  try {
    image = Image();
  } catch (const std::bad_alloc&) {
    return fail(kLibNoMemory);
  }
  const std::string temp = path_ + ".tmp";
  // The name is fixed, so a leftover from an interrupted save is emptied and reused. A symbolic
  // link under that name makes the open fail instead of being followed.
  const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) return fail(kLibFileError);
  struct stat held {};
  // The rename replaces the file's permissions along with its contents, so the old mode is copied
  // to the new file.
  if (fstat(fd_, &held) == 0) fchmod(out, held.st_mode & 07777);
  bool ok = WriteAll(out, image) && fsync(out) == 0;
  // close() stands first so that it runs even when writing failed.
  ok = close(out) == 0 && ok;
  if (ok) {
    // This exit leaves the temporary file in place, as a process that died here would.
    if (SaveFaultHook hook = g_save_hook.load(); hook && !hook(path_)) return fail(kLibFileError);
  }
  if (!ok || rename(temp.c_str(), path_.c_str()) != 0) {
    unlink(temp.c_str());
    return fail(kLibFileError);
  }
  const std::string folder(FolderOf(path_));
  // Flushing the folder puts the rename itself on the disk. The list is already replaced by now,
  // so a failure here does not fail the save.
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  Close();  // the descriptor held the replaced file
  return kLibOk;
}

}  // namespace frettle::songbook
