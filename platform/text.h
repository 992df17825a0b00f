#pragma once
// Shift-JIS (code page 932) <-> UTF-8. Song texts, list files and settings keep their
// Shift-JIS bytes; conversion happens only where text is shown or typed.

#include <string>
#include <string_view>

namespace frettle {

// Bytes that do not convert become U+FFFD; never fails.
std::string SjisToUtf8(std::string_view sjis);

// Characters with no Shift-JIS form become '?'; never fails.
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace frettle
