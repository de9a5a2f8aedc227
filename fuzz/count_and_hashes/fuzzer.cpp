// Any text as a number, a range, a count lookup and a digest. ParseInt and ParseRange agree with
// a reference built on strtoll (no blanks, no trailing characters, int32 range), errors
// included; the count provider answers the first range that holds the number; the hash
// provider either answers cleanly or refuses a text that is not 32 bytes long.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/data_providers/count.h"
#include "engine/data_providers/hashes.h"
#include "utils/message_builder.h"

namespace {

namespace dp = phishing::data_providers;
using Item = phishing::IDataProvider::Item;
using Range = std::pair<int32_t, int32_t>;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::optional<int32_t> ReferenceInt(const std::string& text) {
  const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (digits == text.size()) return std::nullopt;
  for (size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || end != text.c_str() + text.size()) return std::nullopt;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// The range, or the error text.
std::pair<std::optional<Range>, std::string> ReferenceRange(const std::string& text) {
  const size_t semicolon = text.find(';');
  const std::optional<int32_t> min = ReferenceInt(text.substr(0, semicolon));
  const std::string upper = semicolon == std::string::npos ? "" : text.substr(semicolon + 1);
  const std::optional<int32_t> max =
      upper == "inf" ? std::numeric_limits<int32_t>::max() : ReferenceInt(upper);
  if (!min || !max) return {std::nullopt, "parse_int error"};
  if (*min > *max) {
    return {std::nullopt, MessageBuilder().Append(text).Append(" is invalid range").TakeText()};
  }
  return {Range{*min, *max}, ""};
}

// A value text as the count provider reads it: one number, or a range.
std::pair<std::optional<Range>, std::string> ReferenceValue(const std::string& text) {
  if (text.find(';') != std::string::npos) return ReferenceRange(text);
  const std::optional<int32_t> n = ReferenceInt(text);
  if (!n) return {std::nullopt, "parse_int error"};
  return {Range{*n, *n}, ""};
}

template <class Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

void CheckNumbers(const std::string& text) {
  const std::optional<int32_t> expected = ReferenceInt(text);
  int32_t value = 0;
  const std::string error = ErrorOf([&] { value = dp::ParseInt(text); });
  Check(expected ? error.empty() && value == *expected : error == "parse_int error");

  const auto [range, rangeError] = ReferenceRange(text);
  Range parsed;
  Check(ErrorOf([&] { parsed = dp::ParseRange(text); }) == rangeError);
  Check(!range || parsed == *range);
}

void CheckCount(const std::string& text) {
  static const char* kRanges[] = {"-10;-2", "3;10", "5;20", "0", "100;inf"};
  dp::Count count;
  for (const char* range : kRanges) count.Add(Item{range, false, {}});

  std::list<Item> out;
  bool found = false;
  const std::string error = ErrorOf([&] { found = count.Find(text, 0, out); });
  const std::optional<int32_t> n = ReferenceInt(text);
  if (!n) {
    Check(error == "parse_int error" && out.empty());
  } else {
    const char* first = nullptr;
    for (const char* range : kRanges) {
      const Range r = *ReferenceValue(range).first;
      if (!first && r.first <= *n && *n <= r.second) first = range;
    }
    Check(error.empty() && found == (first != nullptr) && out.size() == (first ? 1u : 0u));
    Check(!first || out.front().value == first);
  }

  // An item whose value is the text: added when it names a range, refused unchanged otherwise.
  const auto [range, rangeError] = ReferenceValue(text);
  Check(ErrorOf([&] { count.Add(Item{text, true, {}}); }) == rangeError);
  if (range) {
    Check(ErrorOf([&] { count.Update(Item{text, false, {}}); }).empty());
  }
}

void CheckHashes(const std::string& text) {
  dp::Hashes hashes;
  hashes.Add(Item{std::string(32, '\0'), true, {}});
  std::list<Item> out;
  bool found = false;
  const std::string error = ErrorOf([&] { found = hashes.Find(text, 1, out); });
  if (text.size() != 32) {
    Check(error == "Incorrect hash size: " + std::to_string(text.size()) && out.empty());
    Check(ErrorOf([&] { hashes.Add(Item{text, false, {}}); }) == error);
    return;
  }
  Check(error.empty() && found == (text == std::string(32, '\0')) && out.size() == (found ? 1 : 0));
  hashes.Add(Item{text, false, {}});
  out.clear();
  Check(hashes.Find(text, 0, out) && out.size() == 1 && out.front().value == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckNumbers(text);
  CheckCount(text);
  CheckHashes(text);
  return 0;
}
