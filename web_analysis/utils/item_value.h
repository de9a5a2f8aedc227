// How a value of type T sits in a cache entry (boost::any). boost::any only holds copyable
// types, so a move-only value (the parsed document) is kept behind a shared pointer in a
// MoveOnlyItem; the cache never copies its values, so the pointer is never really shared.
// MakeItemValue wraps a value for SetValue, ItemValueCast reads it back. Any thread.
#ifndef WEB_ANALYSIS_UTILS_ITEM_VALUE_H_
#define WEB_ANALYSIS_UTILS_ITEM_VALUE_H_

#include <boost/any.hpp>
#include <memory>
#include <type_traits>
#include <utility>

namespace web_analysis {
namespace utils {

template <typename T>
class MoveOnlyItem {
 public:
  explicit MoveOnlyItem(T&& value) : m_value(std::make_shared<T>(std::move(value))) {}
  const T& Get() const { return *m_value; }

 private:
  std::shared_ptr<T> m_value;
};

template <typename T>
using ItemStorage = std::conditional_t<std::is_copy_constructible<T>::value, T, MoveOnlyItem<T>>;

template <typename T>
boost::any MakeItemValue(T&& value) {
  using Value = std::decay_t<T>;
  return boost::any(ItemStorage<Value>(std::forward<T>(value)));
}

// The held T, or null when the value holds another type.
template <typename T>
const T* ItemValueCast(const boost::any& value) {
  const auto* stored = boost::any_cast<ItemStorage<T>>(&value);
  if (stored == nullptr) return nullptr;
  if constexpr (std::is_copy_constructible<T>::value) {
    return stored;
  } else {
    return &stored->Get();
  }
}

}  // namespace utils
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_UTILS_ITEM_VALUE_H_
