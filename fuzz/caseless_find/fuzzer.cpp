// A literal text (the first line) searched without regard to case in a subject (the rest): the
// caseless find must answer as the wrapper's search of "(?i)" and the escaped text, for any
// bytes; a text the wrapper does not compile is skipped. The check of the text's pattern fails
// exactly when the compile does, with its text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/regex/caseless_find.h"
#include "utils/regex/regex.h"

namespace rx = utils::regex::pcre2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view what = input.substr(0, newline);
  const std::string_view subject =
      input.substr(newline == std::string_view::npos ? input.size() : newline + 1);
  bool expected = false;
  std::string compileError;
  try {
    static rx::RegexContext session;
    expected = rx::Regex("(?i)" + rx::Escape(what), false).Search(subject, &session);
  } catch (const rx::Exception& error) {
    compileError = error.what();
  }
  std::string checkError;
  try {
    rx::CheckCaselessPattern(what);
  } catch (const rx::Exception& error) {
    checkError = error.what();
  }
  if (checkError != compileError) __builtin_trap();
  if (!compileError.empty()) return 0;
  if (rx::CaselessFind(what, subject) != expected) __builtin_trap();
  return 0;
}
