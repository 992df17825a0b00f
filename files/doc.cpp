/*
 * Loads a song file into the editor and derives from its master block the settings the chord view
 * needs. Both Load forms build a padded image, have its format checked, reset the song and let it
 * read the image. They leave through Finish on success and failure alike, which drops the image,
 * hands the song to playback and derives the settings. Progress calls from the song reach the
 * display only while one is open.
 */
#include "files/doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/smf.h"
#include "platform/message.h"
#include "res/strings.h"

namespace frettle {
namespace {

// Zero bytes kept after the file data; imageSize leaves them out, so the format check sees them as
// outside the file.
constexpr std::uint32_t kImagePadding = 16;

// Key capo and key index by sharps/flats -7 ... +7, major and minor rows.
constexpr std::uint8_t kKeyCapo[2][15] = {
    {2, 4, 1, 1, 1, 1, 3, 0, 0, 0, 0, 0, 2, 4, 1},
    {4, 1, 1, 1, 3, 3, 0, 0, 0, 2, 2, 4, 4, 1, 1},
};
// One more sharp moves the index up seven semitones, modulo 12: C major in column 7 has 7, and G
// major in column 8 has 14 - 12 = 2.
constexpr int kKeyIndex[2][15] = {
    {6, 1, 8, 3, 10, 5, 0, 7, 2, 9, 4, 11, 6, 1, 8},
    {5, 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5, 0, 7},
};

constexpr const char* kSections[16] = {"Intro", "Ending", "Fill-in", "A", "B", "C", "D", "E",
                                       "F",     "G",      "H",       "I", "J", "K", "L", "M"};
constexpr const char* kPrimes[8] = {"", "'", "''", "'''", "''''", "'''''", "''''''", "'''''''"};

// The size test comes before the third byte is read, so a shorter event simply does not match.
bool IsMeta7F(const CEvnt& e, std::uint8_t third) {
  return e.GetStatus() == 0xFF && e.GetMetaType() == 0x7F && e.GetSzData() >= 3 && e.GetData()[2] == third;
}

// Leading decimal digits of `s` ("" and non-digits read as 0), saturating.
int ReadNumber(std::string_view s) {
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    // Capped after each digit, so a long run of digits cannot overflow.
    if (v > 1000000) v = 1000000;
  }
  return static_cast<int>(v);
}

}  // namespace

// Numbers are stored less one: "$Lyrc:4,2" gives 3 and 1, and a 0 or an empty number gives -1.
// Without a comma in the second field, values[1] keeps what the caller put there.
bool ParseLyricSetup(std::string_view text, int values[2]) {
  if (text.size() <= 4 || text.substr(0, 5) != "$Lyrc") return false;
  // Split at ':' that is not the second byte of a double-byte character. A byte above 0x7F that
  // follows no lead byte is itself a lead byte.
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  bool trail = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (trail) {
      trail = false;
      continue;
    }
    if (b > 0x7F) {
      trail = true;
    } else if (b == ':') {
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(text.substr(start));
  if (fields.size() < 2) return false;
  const std::string_view field = fields[1];
  const std::size_t comma = field.find(',');
  if (comma == std::string_view::npos) {
    values[0] = ReadNumber(field) - 1;
  } else {
    values[0] = ReadNumber(field.substr(0, comma)) - 1;
    std::string_view rest = field.substr(comma + 1);
    values[1] = ReadNumber(rest.substr(0, rest.find(','))) - 1;
  }
  return true;
}

// 0x13 has section 3, "A", and one prime, giving "A'". A high nibble above 7 adds no primes.
std::string RehearsalMarkName(std::uint8_t mark) {
  std::string name = kSections[mark & 0x0F];
  if ((mark >> 4) <= 7) name += kPrimes[mark >> 4];
  return name;
}

CK7WDoc::CK7WDoc() : song_(std::make_unique<CEditor>(this)) {}

// The song is the first member and so the last destroyed; detaching it here keeps it from calling
// back into a document that is already torn down.
CK7WDoc::~CK7WDoc() { song_->SetOwner(nullptr); }

bool CK7WDoc::LoadImage(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The size limit leaves room for the padding within 32 bits, which the cast to imageSize relies
  // on.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<std::uint64_t>(st.st_size) <= 0xFFFFFFFFull - kImagePadding;
  if (ok) {
    const auto length = static_cast<std::size_t>(st.st_size);
    image_.assign(length + kImagePadding, 0);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::read(fd, image_.data() + done, length - done);
      // A signal can interrupt the read before any byte arrives; that is no failure, so the read
      // is repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // a short read fails the load
      done += static_cast<std::size_t>(n);
    }
    ok = done == length;
    if (ok) image_.resize(length + kImagePadding);
    file_.imageSize = static_cast<std::uint32_t>(length);
  }
  ::close(fd);
  return ok;
}

bool CK7WDoc::Load(const std::string& path) {
  image_.clear();
  image_.shrink_to_fit();
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  path_ = error ? path : full.string();
  file_ = _EDT_FILE{};
  if (!LoadImage(path)) {
    image_.clear();
    return Finish(false);
  }
  const auto size = file_.imageSize;
  CheckFileFormat(image_.data(), size, file_);
  if (file_.kind == _EDT_FILE::kNone) return Finish(false);
  if (!song_->InitEditor()) {
    // Finish follows this with message 904, so the user sees both.
    ShowMessage(905, MsgIcon::Stop);
    return Finish(false);
  }
  CSmf smf;
  // file_ points into image_, which must therefore stay unchanged until this call returns.
  const bool loaded = song_->Load(file_, smf) != 0;
  return Finish(loaded);
}

bool CK7WDoc::Load(const std::uint8_t* bytes, std::size_t size, const std::string& path) {
  path_ = path;
  file_ = _EDT_FILE{};
  if (size > 0xFFFFFFFFull - kImagePadding) return Finish(false);
  image_.assign(size + kImagePadding, 0);
  // With size 0, bytes may be null, which memcpy does not allow even for a zero length.
  if (size) std::memcpy(image_.data(), bytes, size);
  CheckFileFormat(image_.data(), static_cast<std::uint32_t>(size), file_);
  if (file_.kind == _EDT_FILE::kNone) return Finish(false);
  if (!song_->InitEditor()) {
    ShowMessage(905, MsgIcon::Stop);
    return Finish(false);
  }
  CSmf smf;
  return Finish(song_->Load(file_, smf) != 0);
}

bool CK7WDoc::Finish(bool loaded) {
  EndProgress();
  // The image is released as soon as loading ends; the record keeps only the check results.
  image_.clear();
  image_.shrink_to_fit();
  // The pointer would otherwise refer to memory that was just released.
  file_.image = nullptr;
  if (!loaded) {
    // Done before the two steps below, so that playback and DeriveSettings get the emptied song
    // instead of a partly read one.
    song_->InitEditor();
    ShowMessage(904, MsgIcon::Stop);
  }
  if (playback_) playback_->SetSong(*song_);
  DeriveSettings();
  return loaded;
}

void CK7WDoc::DeriveSettings() {
  settings_ = SongSettings{};
  CRealBlk* master = song_->GetMstrRealBlk();
  if (!master) return;
  for (EvntPos pos = master->GetHeadPos(); pos;) {
    // GetNext also moves pos on, so the continue statements below cannot stall the loop.
    const CEvnt& e = *master->GetNext(pos);
    if (e.GetStatus() != 0xFF) continue;
    const std::uint8_t* d = e.GetData();
    const std::uint32_t n = e.GetSzData();
    if (IsMeta7F(e, 0x10)) {
      // Guitar information: 43 7B 10 f s c, then the open strings before the capo.
      if (n < 6) continue;
      settings_.guitarPresent = true;
      // The bit is inverted: clear gives 0, while set leaves guitarFlag as it was, 1 by default.
      if ((d[3] & 0x20) == 0) settings_.guitarFlag = 0;
      settings_.guitarPart = d[3] & 0x1F;
      settings_.instrument = d[4] & 0x0F;
      settings_.capo = d[5];
      const std::uint32_t strings = n - 6;
      // Strings beyond the 32 that fit are dropped. The capo is added to each note kept: an open
      // 40 with capo 2 is stored as 42.
      const std::uint32_t stored = strings < 32 ? strings : 32;
      for (std::uint32_t k = 0; k < stored; ++k)
        settings_.strings[k] = static_cast<std::uint8_t>(d[6 + k] + d[5]);
      settings_.stringCount = static_cast<std::uint8_t>(stored);
    } else if (e.GetMetaType() == 0x59 && e.GetTime() == 0) {
      if (n < 2) continue;
      // The count is signed, flats being negative: 0xFD is -3, which picks column 4 and, in major,
      // capo 1 and index 10.
      const int sf = static_cast<std::int8_t>(d[0]);
      const int mi = d[1];
      if (sf >= -7 && sf <= 7) {
        const int row = mi != 0 ? 1 : 0;
        settings_.keyCapo = kKeyCapo[row][sf + 7];
        settings_.keyIndex = kKeyIndex[row][sf + 7];
      }
      settings_.minor = mi;
    } else if (e.GetMetaType() == 0x07 && n > 4) {
      ParseLyricSetup(std::string_view(reinterpret_cast<const char*>(d), n), settings_.lyricSetup);
    } else if (IsMeta7F(e, 0x02)) {
      if (n < 4) continue;
      settings_.marks.push_back({RehearsalMarkName(d[3]), e.GetTime()});
    }
  }
  // The capo suggested by the key is only a fallback: a guitar event with capo 0 keeps its 0.
  if (!settings_.guitarPresent) settings_.capo = settings_.keyCapo;
}

// ---- Progress display ----

void CK7WDoc::ShowProgress() {
  if (progressOpen_) return;
  progressOpen_ = true;
  if (progress_) progress_->Open();
}

void CK7WDoc::SetProgressText(int stringId) {
  if (progressOpen_ && progress_) progress_->SetText(stringId, LoadString(stringId));
}

void CK7WDoc::SetProgressRange(std::uint32_t lo, std::uint32_t hi) {
  if (!progressOpen_ || !progress_) return;
  // The display requires hi > lo, so 0 ... 0 becomes 0 ... 1.
  if (hi == lo) ++hi;
  progress_->SetRange(lo, hi);
}

void CK7WDoc::SetProgressPos(std::uint32_t pos) {
  if (progressOpen_ && progress_) progress_->SetPos(pos);
}

void CK7WDoc::EndProgress() {
  // Finish calls this for loads that never opened a display too, so a call without one must do
  // nothing.
  if (!progressOpen_) return;
  progressOpen_ = false;
  if (progress_) progress_->Close();
}

}  // namespace frettle
