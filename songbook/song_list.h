#pragma once
// The songbook's index lists: one list per (title or artist) x (kana row あ か さ た な は ま
// や ら わ, or other), each kept in a list file sorted by the reading of its texts.
//
// List file layout (little-endian): a 32-byte header (header size 32, file size, record count,
// year, month, day of the last change, 14 zero bytes), then the records in key order. A record:
// record header size 16, record size 36 + t + a + p, year, month, day it was added, 2 zero bytes,
// then t, the title and its zero byte, a, the artist and its zero byte, p, the path and its zero
// byte, genre bits, flags. A missing or zero-length file is an empty list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "songbook/song_info.h"

namespace frettle::songbook {

// ---- list ids and rows ----

enum ListKind : int { kByTitle = 1, kByArtist = 2 };
constexpr int kRowCount = 11;  // row index 0 = other, 1..10 = あ..わ
constexpr std::uint32_t kOtherRowWord = 0xFFFF;

// High word the kind, low word the row (1..10, 0xFFFF for other).
constexpr std::uint32_t MakeListId(int kind, int row_index) {
  return (static_cast<std::uint32_t>(kind) << 16) |
         (row_index == 0 ? kOtherRowWord : static_cast<std::uint32_t>(row_index));
}
// False for a bad id.
bool DecodeListId(std::uint32_t id, int& kind, int& row_index);

// "他", "あ" … "わ" (UTF-8), the tab labels of the rows.
std::string_view RowLabel(int row_index);
// "SONGBKSO.LST" … "SONGBKAW.LST".
std::string_view ListFileName(int kind, int row_index);

// The hiragana reading of a Shift-JIS text: the hiragana and long-vowel marks between its first
// single-byte "(" and the next ")", with ゝ repeating the character before it.
std::string Reading(std::string_view sjis);
// Row index (0..10) of a text: by the first character of its reading; 0 (other) without one.
int KanaRow(std::string_view sjis);
// Sort key of a text in a list: the whole text in an "other" list, else its reading.
std::string SortKey(std::string_view sjis, bool other_list);

struct ListDate {
  std::uint16_t year = 0, month = 0, day = 0;
};
ListDate Today();  // local date

// ---- test hooks ----
// Fixes the date that inserts and removals write (nullptr: the real date).
void SetTodayForTesting(const ListDate* date);
// Called by a save after its temporary file is written and flushed, before it replaces the list
// file; returning false ends the save there, as if the process had died at that moment.
using SaveFaultHook = bool (*)(const std::string& list_path);
void SetSaveFaultHookForTesting(SaveFaultHook hook);

// ---- one list ----

class SongList {
 public:
  SongList() = default;
  ~SongList() { Close(); }
  SongList(const SongList&) = delete;
  SongList& operator=(const SongList&) = delete;

  // Gives the list its id and file path (empty: an in-memory list). A list that had a path is
  // first closed and emptied. A named list is not written back until it is loaded or cleared.
  void SetName(std::uint32_t id, std::string path);
  std::uint32_t Id() const { return id_; }
  const std::string& Path() const { return path_; }

  // Opens the file (created when missing) and reads it whole. Another process holding the file
  // makes it read-only. kLibListSize: the file is damaged and its records are not taken.
  std::uint32_t Load();
  // Writes the list back by replacing its file atomically. kLibReadOnly when the file could only
  // be opened for reading; kLibListSize when the list's file was never read (so its records
  // would be lost). A list without a path is not saved. The file is closed afterwards.
  std::uint32_t Save();
  void Close();
  bool Writable() const { return writable_; }

  // Drops the records; the file is untouched until the next save.
  void Clear();
  int Count() const { return static_cast<int>(records_.size()); }
  // Title, artist, path, genres and flags of record `index`; false when out of range.
  bool Record(int index, SongInfo& info) const;
  const std::string& Key(int index) const { return records_[static_cast<std::size_t>(index)]->key; }
  bool ContainsPath(std::string_view path) const;

  // Files the song after every record whose key is less than or equal to its key.
  std::uint32_t Insert(const SongInfo& info);
  // Drops every record whose path begins with `prefix` (bytes compared).
  std::uint32_t RemoveByPrefix(std::string_view prefix);

  // The list's file image; empty when the list has no records.
  std::string Image() const;

 private:
  struct Rec {
    std::string bytes;  // the record as stored
    std::string key;
    std::string path;
    std::uint32_t title_at = 0, title_len = 0, artist_at = 0, artist_len = 0;
    std::uint32_t genres = 0, flags = 0;
  };
  static bool ParseRecord(std::string_view bytes, Rec& rec);
  std::uint32_t Open();
  std::uint32_t TakeImage(std::string_view image);
  void SetKey(Rec& rec) const;
  void SetHeaderDate(const ListDate& date);
  void IndexPath(const std::string& path, int delta);

  std::uint32_t id_ = 0;
  std::string path_;
  int fd_ = -1;
  bool writable_ = false;
  bool trusted_ = true;  // the records may replace the file's
  std::string header_;   // the file header as read (32 bytes or more); empty with no records
  std::vector<std::unique_ptr<Rec>> records_;
  std::unordered_map<std::string, int> path_counts_;
};

}  // namespace frettle::songbook
