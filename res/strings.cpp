/*
 * Looks up texts by number in a constant table and fills numbered placeholders in them.
 * FormatString takes its text from LoadString, whose binary search needs the ids in ascending
 * order: an entry put in out of place can make lookups miss it or its neighbours.
 */
#include "res/strings.h"

#include <algorithm>
#include <vector>

namespace frettle {
namespace {

struct Entry {
  int id;
  std::string_view text;
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {112, "VELMOR"},
    {115, "メモリ不足でファイルを読み込むことができませんでした。"},
    {116, "標準ゴシック"},
    {117, "-12"},
    {119, "128"},
    {122, "%1 このファイルは、ＭＩＤＩファイルではありません。"},
    {900, "すでに起動しています"},
    {903, "ﾌｧｲﾙﾛｰﾄﾞに失敗しました。"},
    {904, "このﾌｧｲﾙのﾌｫｰﾏｯﾄはｻﾎﾟｰﾄしていません。"},
    {905, "Editor Initialize Error"},
    {912, "このﾌｧｲﾙのﾌｫｰﾏｯﾄはｻﾎﾟｰﾄしていません。"},
    {914, "ﾒﾓﾘｰが足りません。"},
    {915, "ｱﾝﾄﾞｩに失敗しました。"},
    {916, "ﾘﾄﾞｩに失敗しました。"},
    {918, "ｱﾝﾄﾞｩﾊﾞｯﾌｧｰを削除します。\nよろしいですか。"},
    {919, "ｱﾝﾄﾞｩ､ﾘﾄﾞｩに失敗しました。\nｱﾝﾄﾞｩﾊﾞｯﾌｧｰを削除します。"},
    {922, "分子が誤っています。"},
    {923, "分母が大きすぎます｡"},
    {932, "SMF 0 ﾛｰﾄﾞ中 ..."},
    {933, "SMF 1 ﾛｰﾄﾞ中 ..."},
    {934, "VN ｲﾝﾌｫﾒｰｼｮﾝﾍｯﾀﾞｰﾛｰﾄﾞ中 ..."},
    {935, "VN ｶﾗｵｹﾒｯｾｰｼﾞﾛｰﾄﾞ中 ..."},
    {952, "Midi In ﾄﾞﾗｲﾊﾞｰｵｰﾌﾟﾝに失敗しました。"},
    {953, "Midi Out ﾄﾞﾗｲﾊﾞｰｵｰﾌﾟﾝに失敗しました。"},
    {954, "Midi Thru ﾄﾞﾗｲﾊﾞｰｵｰﾌﾟﾝに失敗しました。"},
    {958, "MIDI受信エラーが起きました"},
    {994, "CORE Timer Error"},
    {1931, "-14"},
    {1932, "128"},
    {1933, "標準ゴシック"},
    {3013, "項目が選択されていません。"},
    {3014, "予約リストがいっぱいです。"},
    {3016, "%1 このファイルは、開けませんでした。"},
    {3022, "VN"},
    {3023, "曲名"},
    {3024, "アーティスト名"},
    {3025, "あ"},
    {3026, "か"},
    {3027, "さ"},
    {3028, "た"},
    {3029, "な"},
    {3030, "は"},
    {3031, "ま"},
    {3032, "や"},
    {3033, "ら"},
    {3034, "わ"},
    {3035, "他"},
    {3040, "ドライブ"},
    {3041, "ボリュームラベル"},
    {3048, "歌本ファイルの作成に失敗しました。"},
    {3049, "演奏中は受け付けません。"},
    {3052, "全曲を予約リストから削除してよろしいですか？"},
    {3053, "○"},
    {4172, "-15"},
    {4173, "128"},
    {4174, "ＭＳ Ｐゴシック"},
    {4175, "-16"},
    {4176, "128"},
    {4177, "Arial"},
    {20385, "作詞："},
    {20386, "作曲："},
    {20388, "歌手："},
    {20392, "https://example.org/frettle/songs/"},
};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view LoadString(int id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, int key) { return e.id < key; });
  // lower_bound stops at the first id not below the key, so a gap must be ruled out: 113 lands on
  // 115 and gives an empty view. The end test comes first because an id above the last entry
  // leaves nothing to dereference.
  return (it != std::end(kStrings) && it->id == id) ? it->text : std::string_view{};
}

std::string FormatString(int id, std::initializer_list<std::string_view> args) {
  std::string_view text = LoadString(id);
  std::vector<std::string_view> list(args);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Scanning bytes is fine in UTF-8, where '%' never occurs inside a multibyte character. Just
    // one digit is read, so "%12" means the first argument followed by "2".
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      // A placeholder without an argument vanishes from the result. Inserted text is not scanned
      // again, so a "%1" inside a file name stays as it is.
      if (n < list.size()) out += list[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace frettle
