// How a value of type T sits in a cache entry (boost::any). A copyable value is held as it is.
// A value held by shared pointer, in a SharedItem, reads as a T all the same: boost::any only
// holds copyable types, so a move-only value (the parsed document) is kept so, and so is a
// value that other owners share (a page text that a document is parsed from in place).
// MakeItemValue and MakeSharedItemValue wrap a value for SetValue, ItemValueCast reads it back,
// SharedItemCast gives its shared pointer. Any thread.
#ifndef WEB_ANALYSIS_UTILS_ITEM_VALUE_H_
#define WEB_ANALYSIS_UTILS_ITEM_VALUE_H_

#include <boost/any.hpp>
#include <memory>
#include <type_traits>
#include <utility>

namespace web_analysis {
namespace utils {

template <typename T>
class SharedItem {
 public:
  // `value` is not null.
  explicit SharedItem(std::shared_ptr<const T> value) : m_value(std::move(value)) {}
  explicit SharedItem(T&& value) : m_value(std::make_shared<const T>(std::move(value))) {}
  const std::shared_ptr<const T>& Get() const { return m_value; }

 private:
  std::shared_ptr<const T> m_value;
};

template <typename T>
using ItemStorage = std::conditional_t<std::is_copy_constructible<T>::value, T, SharedItem<T>>;

template <typename T>
boost::any MakeItemValue(T&& value) {
  using Value = std::decay_t<T>;
  return boost::any(ItemStorage<Value>(std::forward<T>(value)));
}

template <typename T>
boost::any MakeSharedItemValue(std::shared_ptr<const T> value) {
  return boost::any(SharedItem<T>(std::move(value)));
}

// The shared pointer of a T held by one, or null when the value holds something else.
template <typename T>
const std::shared_ptr<const T>* SharedItemCast(const boost::any& value) {
  const auto* shared = boost::any_cast<SharedItem<T>>(&value);
  return shared != nullptr ? &shared->Get() : nullptr;
}

// The held T, or null when the value holds another type.
template <typename T>
const T* ItemValueCast(const boost::any& value) {
  if constexpr (std::is_copy_constructible<T>::value) {
    if (const auto* stored = boost::any_cast<T>(&value)) return stored;
  }
  const std::shared_ptr<const T>* shared = SharedItemCast<T>(value);
  return shared != nullptr ? shared->get() : nullptr;
}

}  // namespace utils
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_UTILS_ITEM_VALUE_H_
