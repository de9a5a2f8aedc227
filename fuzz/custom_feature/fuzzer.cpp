// Evaluates a few custom features on a page built from any bytes (URL, content-type value and
// body, split at the first two NUL bytes): page-part texts and their captured groups looked up
// in exact, inclusion and pattern providers, sizes and tag counts in a count provider. Only
// std::exception kinds may escape, a failed evaluation must leave the context as it was, and
// a feature is true exactly when one of its records holds a non-silent item.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/count.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/include.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/feature_custom.h"
#include "web_analysis/web_data_extractor.h"

namespace {

using Texts = std::vector<std::string>;

// Cuts the text before the first NUL off the front of `input` and moves `input` past that NUL, so
// successive calls yield successive fields. With no NUL left the whole rest is the field and
// `input` becomes empty; a later call then returns an empty field. The view points into the
// caller's buffer.
std::string_view TakeField(std::string_view& input) {
  const size_t end = input.find('\0');
  std::string_view field = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return field;
}

// Registers one provider under the name "p" and the given check, the pair by which the features
// find it. Items alternate between loud and silent, starting loud, so the order of `values`
// decides which can make a feature true: of "a", "b", "login", the middle one is silent.
template <class Provider>
void Fill(phishing::DataProviderMap& map, const std::string& check, const Texts& values) {
  auto provider = phishing::EmplaceDataProvider<Provider>(map, {"p", check});
  bool silent = false;
  for (const std::string& value : values) {
    provider->Add({value, silent, {}});
    silent = !silent;
  }
}

struct Features {
  std::vector<std::unique_ptr<logical_ast::FeatureCustom>> all;

  Features() {
    auto map = std::make_shared<phishing::DataProviderMap>();
    Fill<phishing::data_providers::Strings>(*map, "equal", {"a", "b", "login", "x@y", "0"});
    // The last value is a lone UTF-8 lead byte, so it can also occur inside a multi-byte
    // character.
    Fill<phishing::data_providers::Include>(*map, "include", {"pass", "http", "<", "\xc3"});
    Fill<phishing::data_providers::Regexes>(*map, "regex-default",
                                            {".*(a|b)+c.*", "^[^@]+@", "(?i).*sign.*"});
    // A count of 0 or 12 finds a loud range, 2 finds only the silent "1;3", and 5 falls in the gap
    // and finds nothing.
    Fill<phishing::data_providers::Count>(*map, "count", {"0", "1;3", "10;inf"});
    std::shared_ptr<phishing::IDataProviders> providers =
        std::make_shared<phishing::DataProvidersImpl>(map);
    const Texts values = {"url",
                          "html",
                          "header_titles",
                          "comments",
                          "javascript",
                          "html_normalized_hash",
                          "sashimi_lite_hash"};
    const Texts lookups = {"equal", "include", "regex-default"};
    Add(lookups, values, "", providers);
    // Covers set, empty and unset groups: "ab@" sets the first to "ab" and the second to empty,
    // while "ab" matches the last alternative and sets the third group alone.
    Add(lookups, values, "(\\w+)@(\\w*)|([a-z]+)", providers);
    // The nested repetition gives a backtracking matcher many ways to split a run of a and b that
    // no c follows.
    Add(lookups, {"html"}, "((a|b)+)+c", providers);
    Add({"count"}, {"url", "html", "header_titles", "comments", "javascript"}, "", providers);
    Add({"count"},
        {"tags(input)", "tags(input).attribute(type)avalue(password)", "tags_regex(^<a[ ])",
         "tags(a).attribute_regex(^on)"},
        "", providers);
  }

  void Add(const Texts& checks, const Texts& names, const std::string& regex,
           const std::shared_ptr<phishing::IDataProviders>& providers) {
    all.push_back(std::make_unique<logical_ast::FeatureCustom>("f", checks, "p", names, regex,
                                                               providers, 0, true, nullptr));
  }
};

// Looks only at records from index `from` on, which must not exceed the size of the list; with no
// new records the answer is false.
bool HasLoudItem(const logical_ast::Computer::FeatureInfos& records, size_t from) {
  return std::any_of(records.begin() + from, records.end(), [](const auto& record) {
    const auto& items = record->GetItems();
    return std::any_of(items.begin(), items.end(), [](const auto& item) { return !item.silent; });
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Features features;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The order of the two calls fixes the layout: "u\0t\0body" gives the URL "u", the type "t" and
  // leaves "body", which may itself hold NUL bytes.
  const std::string url(TakeField(input));
  const std::string contentType(TakeField(input));
  auto page = std::make_shared<web_analysis::WebDataExtractor>(url, std::string(input), contentType,
                                                               nullptr, nullptr);
  // One context serves all features of this input, so records pile up across the loop; a new one
  // per input keeps runs independent.
  logical_ast::Computer context(std::make_shared<phishing::SessionResources>());
  for (const auto& feature : features.all) {
    // Marks where this feature's records begin, so that those of earlier features don't count
    // towards its result.
    const size_t before = context.GetTriggeredFeatures().size();
    try {
      const bool result = feature->Evaluate(&context, page, nullptr);
      if (result != HasLoudItem(context.GetTriggeredFeatures(), before)) std::abort();
    } catch (const std::exception&) {
      if (context.GetTriggeredFeatures().size() != before) std::abort();
    }
  }
  return 0;
}
