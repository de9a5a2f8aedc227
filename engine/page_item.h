// ReadPageItem: how a matcher reads a page item whose computation may fail on hostile input
// (an HTML text the parser gives up on, say). Such a failure is traced and the item counts as
// having no value, so one bad page does not fail the whole check; a missing prerequisite
// ("Missing value for key: "), a value of another type ("Bad cast for key: ") and running out
// of memory stay errors.
// One thread at a time per page, as for every read of the extractor.
#ifndef ENGINE_PAGE_ITEM_H_
#define ENGINE_PAGE_ITEM_H_

#include <exception>
#include <new>

#include "engine/ml_tracer.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"
#include "web_analysis/web_data_item.h"

namespace phishing {
namespace analysis {

namespace detail {

// Rethrows `error` when it is a getter's own failure; otherwise traces it at level 500 as
// "Caught exception <text> while reading item <key>" (when `tracer` is set).
void HandlePageItemFailure(const std::exception& error, web_analysis::WebDataItem key,
                           ml::ITracer2* tracer);

}  // namespace detail

// The item's value; null when it has none or its computation failed.
template <typename T>
const T* ReadPageItem(web_analysis::WebDataExtractor& page, web_analysis::WebDataItem key,
                      ml::ITracer2* tracer) {
  try {
    return web_analysis::GetWebDataItemPtr<T>(page, key);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    detail::HandlePageItemFailure(error, key, tracer);
    return nullptr;
  }
}

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_PAGE_ITEM_H_
