#pragma once
// The program's numbered texts (UTF-8). Every user-facing message is looked up here by number.

#include <initializer_list>
#include <string>
#include <string_view>

namespace frettle {

// The text of string `id`, or an empty view when the table has no such string.
std::string_view LoadString(int id);

// The text of string `id` with %1, %2 … replaced by `args` in order.
std::string FormatString(int id, std::initializer_list<std::string_view> args = {});

}  // namespace frettle
