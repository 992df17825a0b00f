#include "platform/text.h"

#include <gtest/gtest.h>

namespace frettle {
namespace {

TEST(Text, ShiftJisRoundTripsJapaneseAndHalfWidthKana) {
  const std::string utf8 = "ﾌﾚﾄﾙ 歌本 あいう ABC";
  const std::string sjis = Utf8ToSjis(utf8);
  EXPECT_EQ(std::string("\xCC\xDA\xC4\xD9", 4), sjis.substr(0, 4));
  EXPECT_EQ(utf8, SjisToUtf8(sjis));
}

TEST(Text, BrokenBytesBecomeReplacementsAndConversionGoesOn) {
  EXPECT_EQ("AB\xEF\xBF\xBD", SjisToUtf8("AB\x81"));  // lead byte with no trail byte
  EXPECT_EQ("A?B", Utf8ToSjis("A\xF0\x9F\x8E\xB8" "B"));  // guitar emoji has no Shift-JIS form
  EXPECT_EQ("", SjisToUtf8(""));
}

}  // namespace
}  // namespace frettle
