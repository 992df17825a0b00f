#pragma once
// What the song needs from the document that owns it: the modified flag, the loading-progress
// display and change notification. Every operation has a harmless default so that a song
// without an owner (tools, tests) works.

#include <cstdint>

namespace frettle {

enum class HintKind : int;

class SongOwner {
 public:
  virtual ~SongOwner() = default;
  virtual void SetModifiedFlag(bool modified) { (void)modified; }

  // Progress display: Show creates it when none exists; the others do nothing without one.
  virtual void ShowProgress() {}
  virtual void SetProgressText(int stringId) { (void)stringId; }
  virtual void SetProgressRange(std::uint32_t lo, std::uint32_t hi) { (void)lo, (void)hi; }
  virtual void SetProgressPos(std::uint32_t pos) { (void)pos; }
  virtual void EndProgress() {}

  // A change was recorded in the song's hint slots (read them back with CEditor::GetHint…).
  virtual void OnSongHint(HintKind kind) { (void)kind; }
};

}  // namespace frettle
