// Builds a page from any bytes (URL, content-type value and body, split at the first two NUL
// bytes) and asks for every item twice, in an order drawn from the input, then counts tags with
// a few filters. Item computations may fail only with std::runtime_error, and a failed item stays
// missing without failing again. A second extractor over the same bytes, asked for its items in
// the reverse order, holds the same values and counts the same tags.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/logical_ast/tag_filter.h"
#include "fuzz/check.h"
#include "fuzz/web_items.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_item.h"

namespace {

using fuzz::Require;
using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;

std::string_view TakeField(std::string_view& input) {
  const size_t end = input.find('\0');
  std::string_view field = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return field;
}

// The first read may fail; every later one answers from the cache, without failing.
void ReadTwice(WebDataExtractor& page, const std::vector<WebDataItem>& keys) {
  std::vector<bool> missing(web_analysis::kWebDataItemCount);
  for (WebDataItem key : keys) missing[static_cast<unsigned>(key)] = !fuzz::ReadItem(page, key);
  for (WebDataItem key : keys) {
    const bool present = page.GetValue(key) != nullptr;
    Require(present != missing[static_cast<unsigned>(key)]);
  }
}

std::optional<int64_t> Count(WebDataExtractor& page, const TagFilter& filter) {
  try {
    return page.CountHtmlTags(filter);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string url(TakeField(input));
  const std::string contentType(TakeField(input));
  WebDataExtractor page(url, std::string(input), contentType, nullptr, nullptr);
  WebDataExtractor again(url, std::string(input), contentType, nullptr, nullptr);

  std::vector<WebDataItem> keys = fuzz::ShuffledItems(data, size);
  ReadTwice(page, keys);
  std::reverse(keys.begin(), keys.end());
  for (WebDataItem key : keys) fuzz::ReadItem(again, key);
  for (WebDataItem key : keys) Require(fuzz::SameItem(page, again, key));

  static const char* const kFilters[] = {
      "tags(input)", "tags(input).attribute(type)avalue(password)", "tags_regex(^<input)",
      "tags_regex(.*type=.password.*)", "tags(a).attribute_regex(^on)avalue_regex(.)"};
  for (const char* text : kFilters) {
    const TagFilter filter = ParseTagFilter(text);
    Require(Count(page, filter) == Count(again, filter));
  }
  return 0;
}
