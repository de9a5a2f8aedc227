// Builds a page from any bytes (URL, content-type value and body, split at the first two NUL
// bytes) and asks for every item twice, in an order drawn from the input, then counts tags with
// a few filters. Only std::exception kinds may escape, and an item that failed once must stay
// missing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <string_view>

#include "engine/logical_ast/tag_filter.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_item.h"

namespace {

using web_analysis::WebDataItem;

std::string_view TakeField(std::string_view& input) {
  const size_t end = input.find('\0');
  std::string_view field = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string url(TakeField(input));
  const std::string contentType(TakeField(input));
  web_analysis::WebDataExtractor page(url, std::string(input), contentType, nullptr, nullptr);

  std::array<unsigned, web_analysis::kWebDataItemCount> keys;
  for (unsigned key = 0; key < keys.size(); ++key) keys[key] = key;
  std::seed_seq seed(data, data + std::min<size_t>(size, 16));
  std::mt19937 random(seed);
  std::array<bool, web_analysis::kWebDataItemCount> failed{};
  for (int round = 0; round < 2; ++round) {
    std::shuffle(keys.begin(), keys.end(), random);
    for (unsigned key : keys) {
      const auto item = static_cast<WebDataItem>(key);
      try {
        const bool present = page.GetValue(item) != nullptr;
        if (failed[key] && present) std::abort();
      } catch (const std::exception&) {
        // Only the key without functor fails again; a failed computation is not repeated.
        if (failed[key] && key != 34) std::abort();
        failed[key] = true;
      }
    }
  }
  static const char* const kFilters[] = {
      "tags(input)", "tags(input).attribute(type)avalue(password)", "tags_regex(^<input)",
      "tags_regex(.*type=.password.*)", "tags(a).attribute_regex(^on)avalue_regex(.)"};
  for (const char* text : kFilters) {
    try {
      page.CountHtmlTags(ParseTagFilter(text));
    } catch (const std::exception&) {
    }
  }
  return 0;
}
