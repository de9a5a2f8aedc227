/*
 * Chooses, from a feature's checks and input names, which of three strategies makes its items. The
 * factory validates the checks, separates tag filters from page-part names and checks the
 * remaining names against the table the strategy will use, so configuration errors surface at
 * construction and not during evaluation. Each strategy then holds only its names or filters and
 * builds a new item list on every call.
 */
#include "engine/logical_ast/input_items_strategy.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "engine/logical_ast/tag_filter.h"
#include "web_analysis/web_data_extractor.h"

namespace logical_ast {
namespace {

constexpr char kCountCheck[] = "count";

// Items from page-part names through one of the two name tables.
template <InputItems (*Make)(const std::vector<std::string>&, PagePtr)>
class NamedItemsStrategy : public IMakeInputItemsStrategy {
 public:
  explicit NamedItemsStrategy(std::vector<std::string> names) : m_names(std::move(names)) {}
  InputItems MakeInputItems(PagePtr page) const override { return Make(m_names, std::move(page)); }

 private:
  std::vector<std::string> m_names;
};

using MakeItemValuesStrategy = NamedItemsStrategy<MakeInputItemsFromNames>;
using MakeItemCountStrategy = NamedItemsStrategy<MakeInputItemsCountFromNames>;

// One count per filter; none for a filter on a page that is not HTML.
class MakeHtmlTagsCountStrategy : public IMakeInputItemsStrategy {
 public:
  explicit MakeHtmlTagsCountStrategy(std::vector<TagFilter> filters)
      : m_filters(std::move(filters)) {}
  InputItems MakeInputItems(PagePtr page) const override {
    InputItems items;
    // Without filters the page is not needed, so a null page is an error only when there is
    // something to count.
    if (m_filters.empty()) return items;
    if (page == nullptr) throw std::runtime_error("Invalid argument: page is nullptr");
    for (const TagFilter& filter : m_filters) {
      const int64_t count = page->CountHtmlTags(filter);
      // A negative count means there is nothing to report and leaves no item, whereas zero matches
      // give the item "0", which can be looked up like any other number.
      if (count < 0) continue;
      items.push_back(
          std::make_shared<phishing::items::String>(std::to_string(static_cast<uint64_t>(count))));
    }
    return items;
  }

 private:
  std::vector<TagFilter> m_filters;
};

// Moves the names that are tag filters out of `names`, keeping the others in order.
std::vector<TagFilter> TakeTagFilters(std::vector<std::string>& names) {
  std::vector<TagFilter> filters;
  std::vector<std::string> rest;
  for (std::string& name : names) {
    TagFilter filter = ParseTagFilter(name);
    // A name whose parsed filter has no tag term is treated as a page-part name; whether that name
    // exists is decided later by the table check.
    if (filter.tag.IsNil()) {
      rest.push_back(std::move(name));
    } else {
      filters.push_back(std::move(filter));
    }
  }
  // The loop has moved strings out of `names`, so it must be replaced before the caller reads it
  // again.
  names = std::move(rest);
  return filters;
}

}  // namespace

std::unique_ptr<IMakeInputItemsStrategy> MakeInputItemsStrategy(
    const std::vector<std::string>& checks, std::vector<std::string> inputItemNames) {
  if (checks.empty()) throw std::runtime_error("Checks list is empty");
  const bool count = std::find(checks.begin(), checks.end(), kCountCheck) != checks.end();
  // The size is compared, not the distinct checks, so "count" listed twice is rejected as well.
  if (count && checks.size() > 1) {
    throw std::runtime_error("Mixing check 'count' with other checks is not allowed");
  }
  // Filters have to be taken out before the names are checked, since neither name table would
  // recognise them.
  std::vector<TagFilter> filters = TakeTagFilters(inputItemNames);
  if (filters.empty()) {
    if (count) {
      CheckInputItemCountNames(inputItemNames);
      return std::make_unique<MakeItemCountStrategy>(std::move(inputItemNames));
    }
    CheckInputItemNames(inputItemNames);
    return std::make_unique<MakeItemValuesStrategy>(std::move(inputItemNames));
  }
  // This test precedes the mixing test, so filters combined with page-part names under a check
  // other than "count" report this error.
  if (!count) throw std::runtime_error("tagFilters can be used only with check 'count'");
  if (!inputItemNames.empty()) {
    throw std::runtime_error("Mixing tagFilters with other entities is not allowed");
  }
  return std::make_unique<MakeHtmlTagsCountStrategy>(std::move(filters));
}

}  // namespace logical_ast
