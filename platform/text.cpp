/*
 * Converts between UTF-8 and CP932 with iconv. Each public function has one static Converter,
 * opened on first use, whose mutex lets one call at a time through. Convert runs iconv until it
 * stops, then either grows the buffer or writes a replacement and skips the offending input, and
 * repeats until no input is left.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace frettle {
namespace {

// iconv descriptors are not thread-safe; one per direction, guarded.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }

  std::string Convert(std::string_view in, std::string_view replacement, std::size_t skip_width) {
    std::string out;
    if (in.empty()) return out;
    std::lock_guard lock(mutex_);
    // With no usable descriptor the bytes come back unchanged.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    // Resets the shift state, so nothing left from an earlier call affects this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    while (src_left > 0) {
      std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      if (r != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        // Resizing may move the buffer, so the write position is kept as an offset.
        std::size_t used = static_cast<std::size_t>(dst - out.data());
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dst_left = out.size() - used;
        continue;
      }
      // EILSEQ or EINVAL: replace one unit and go on.
      if (dst_left < replacement.size()) {
        std::size_t used = static_cast<std::size_t>(dst - out.data());
        out.resize(out.size() * 2 + replacement.size());
        dst = out.data() + used;
        dst_left = out.size() - used;
      }
      for (char c : replacement) *dst++ = c;
      dst_left -= replacement.size();
      std::size_t step = skip_width;
      // Width 0 measures the sequence by its lead byte: 0xF0 skips 4 bytes and leaves one '?', not
      // four. A stray byte such as 0x9F skips 1.
      if (skip_width == 0) {  // one UTF-8 sequence
        unsigned char lead = static_cast<unsigned char>(*src);
        step = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      }
      // A sequence cut off at the end claims more than is left; without the cap src_left would
      // wrap around.
      if (step > src_left) step = src_left;
      src += step;
      src_left -= step;
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  static Converter conv("UTF-8", "CP932");
  return conv.Convert(sjis, "\xEF\xBF\xBD", 1);
}

std::string Utf8ToSjis(std::string_view utf8) {
  static Converter conv("CP932", "UTF-8");
  return conv.Convert(utf8, "?", 0);
}

}  // namespace frettle
