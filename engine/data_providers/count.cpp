/*
 * Parses value texts into closed int32 ranges and looks numbers up by scanning those ranges in
 * insertion order. Stored values and looked-up texts go through the same strict integer parser, so
 * both follow one syntax. Add fixes an entry's bounds, Update swaps only its item, and Find
 * compares against the bounds.
 */
#include "engine/data_providers/count.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/data_providers/provider_errors.h"
#include "utils/message_builder.h"

namespace phishing {
namespace data_providers {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

[[noreturn]] void ThrowParseError() { throw std::runtime_error("parse_int error"); }

// A single number is the range of that number alone.
std::pair<int32_t, int32_t> ParseValue(std::string_view text) {
  if (text.find(';') == std::string_view::npos) {
    const int32_t n = ParseInt(text);
    return {n, n};
  }
  return ParseRange(text);
}

}  // namespace

int32_t ParseInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) ThrowParseError();
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') ThrowParseError();
    const int32_t digit = c - '0';
    // Negative numbers accumulate downwards, so that the lowest one fits.
    if (negative) {
      // Tests before multiplying, since signed overflow is undefined. At -214748364 a digit 8
      // gives the limit -214748364 and passes, reaching kMin; a digit 9 gives -214748363 and
      // throws.
      if (value < (kMin + digit) / 10) ThrowParseError();
      value = value * 10 - digit;
    } else {
      if (value > (kMax - digit) / 10) ThrowParseError();
      value = value * 10 + digit;
    }
  }
  return value;
}

std::pair<int32_t, int32_t> ParseRange(std::string_view text) {
  const size_t semicolon = text.find(';');
  // Without a semicolon substr takes the whole text and upper stays empty, which ParseInt rejects.
  // In "1;2;3" upper is "2;3", rejected as well.
  const int32_t min = ParseInt(text.substr(0, semicolon));
  const std::string_view upper =
      semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
  // "inf" is accepted only as the upper bound and means kMax, so the range still includes the
  // largest int32_t.
  const int32_t max = upper == "inf" ? kMax : ParseInt(upper);
  if (min > max) {
    throw std::runtime_error(
        MessageBuilder().Append(std::string(text)).Append(" is invalid range").TakeText());
  }
  return {min, max};
}

void Count::Add(const Item& item) {
  // Parsing comes first, so a malformed value throws before entries changes.
  const auto [min, max] = ParseValue(item.value);
  entries.push_back(Entry{item, min, max});
}

void Count::Update(const Item& item) {
  // Compares texts, not ranges: "7" and "+7" are different entries here.
  const auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry& e) { return e.item.value == item.value; });
  if (entry == entries.end()) ThrowItemNotExists(item.value);
  entry->item = item;  // an equal value text: the range stays
}

bool Count::Find(std::string_view text, uint32_t, std::list<Item>& out) const {
  const int32_t n = ParseInt(text);
  for (const Entry& entry : entries) {
    // With "3;10" stored before "7", looking up 7 answers "3;10".
    if (entry.min <= n && n <= entry.max) {
      out.push_back(entry.item);
      return true;
    }
  }
  return false;
}

}  // namespace data_providers
}  // namespace phishing
