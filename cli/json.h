/*
 * Builds JSON text in one growing string through chained calls. Keys, values and opening brackets
 * go through Separate, which places commas from two pieces of state: a stack with one entry per
 * open object or array, and a mark that a key was just written. The structure is not checked, so
 * the caller has to balance Begin and End calls and write a key before each value in an object.
 */
#pragma once
// A small streaming JSON writer for frettle-cli's --json output. Strings must be UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frettle::cli {

class JsonWriter {
 public:
  JsonWriter& BeginObject() { return Open('{'); }
  JsonWriter& EndObject() { return Close('}'); }
  JsonWriter& BeginArray() { return Open('['); }
  JsonWriter& EndArray() { return Close(']'); }

  // Inside an object: the key of the next value.
  JsonWriter& Key(std::string_view key) {
    Separate();
    AppendString(key);
    out_ += ':';
    after_key_ = true;
    return *this;
  }

  JsonWriter& Value(std::string_view s) { Separate(); AppendString(s); return *this; }
  // Without this overload a string literal would pick Value(bool), since pointer to bool is a
  // standard conversion and ranks above the one to string_view.
  JsonWriter& Value(const char* s) { return Value(std::string_view(s)); }
  JsonWriter& Value(const std::string& s) { return Value(std::string_view(s)); }
  JsonWriter& Value(bool b) { Separate(); out_ += b ? "true" : "false"; return *this; }
  JsonWriter& Value(std::int64_t n) { Separate(); out_ += std::to_string(n); return *this; }
  JsonWriter& Value(int n) { return Value(static_cast<std::int64_t>(n)); }
  JsonWriter& Value(unsigned n) { return Value(static_cast<std::int64_t>(n)); }
  JsonWriter& Value(long long n) { return Value(static_cast<std::int64_t>(n)); }
  JsonWriter& Value(unsigned long n) { return Value(static_cast<std::int64_t>(n)); }
  JsonWriter& Value(double d) { Separate(); out_ += std::to_string(d); return *this; }
  JsonWriter& Null() { Separate(); out_ += "null"; return *this; }

  const std::string& str() const { return out_; }

 private:
  JsonWriter& Open(char c) {
    Separate();
    out_ += c;
    first_.push_back(true);
    return *this;
  }
  JsonWriter& Close(char c) {
    out_ += c;
    if (!first_.empty()) first_.pop_back();
    return *this;
  }
  // In {"a":1,"b":2} the key "b" gets the comma because first_ is already false there, while 1 and
  // 2 get none because a key precedes them.
  void Separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_.empty()) {
      if (!first_.back()) out_ += ',';
      first_.back() = false;
    }
  }
  void AppendString(std::string_view s) {
    out_ += '"';
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up are not negative and taken
    // for control characters.
    for (unsigned char c : s) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            static const char* hex = "0123456789abcdef";
            out_ += "\\u00";
            out_ += hex[c >> 4];
            out_ += hex[c & 15];
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
  }

  std::string out_;
  std::vector<bool> first_;
  bool after_key_ = false;
};

}  // namespace frettle::cli
