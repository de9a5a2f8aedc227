// Typed reads of web data items: the pointer getter returns null for an item without value, the
// reference getters fail with fixed texts for a missing item, a value of another type and a
// page of another content type. They read through GetValue, so they compute on first use; one
// thread at a time per extractor.
#ifndef WEB_ANALYSIS_WEB_DATA_GETTERS_H_
#define WEB_ANALYSIS_WEB_DATA_GETTERS_H_

#include <boost/any.hpp>
#include <stdexcept>
#include <string>

#include "web_analysis/content_type.h"
#include "web_analysis/utils/data_cacher.h"
#include "web_analysis/utils/item_value.h"
#include "web_analysis/web_data_item.h"

namespace web_analysis {

using WebDataCacher = utils::IDataCacher<WebDataItem>;

namespace detail {

[[noreturn]] inline void ThrowBadCast(WebDataItem key, const char* message) {
  throw std::runtime_error("Bad cast for key: " + utils::KeyText(key) +
                           ", message: " + (message != nullptr ? message : "(null)"));
}

[[noreturn]] inline void ThrowMissing(WebDataItem key) {
  throw std::runtime_error("Missing value for key: " + utils::KeyText(key));
}

}  // namespace detail

// Null when the item holds no value; "Bad cast for key: <key>, message: <text>" for a value of
// another type. Errors of the cache and of the item's computation pass through.
template <typename T>
const T* GetWebDataItemPtr(WebDataCacher& data, WebDataItem key) {
  const boost::any* value = nullptr;
  try {
    value = data.GetValue(key);
  } catch (const boost::bad_any_cast& error) {
    detail::ThrowBadCast(key, error.what());
  }
  if (value == nullptr) return nullptr;
  const T* typed = utils::ItemValueCast<T>(*value);
  if (typed == nullptr) detail::ThrowBadCast(key, boost::bad_any_cast().what());
  return typed;
}

// As GetWebDataItemPtr; an item without value throws "Missing value for key: <key>".
template <typename T>
const T& GetWebDataItem(WebDataCacher& data, WebDataItem key) {
  const T* value = GetWebDataItemPtr<T>(data, key);
  if (value == nullptr) detail::ThrowMissing(key);
  return *value;
}

// As GetWebDataItem, for a page of the required content type only: otherwise throws
// "Can't get WebDataItem(<key>). Content type is not <type>" before the item is touched.
template <typename T>
const T& GetWebDataItem(WebDataCacher& data, WebDataItem key, ContentType required) {
  const ContentType actual = GetWebDataItem<ContentType>(data, WebDataItem::ContentType);
  if (actual != required) {
    throw std::runtime_error("Can't get WebDataItem(" + utils::KeyText(key) +
                             "). Content type is not " + ContentTypeToString(required));
  }
  return GetWebDataItem<T>(data, key);
}

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_WEB_DATA_GETTERS_H_
