// Declared exception properties: compile-time keys (mpl_v2::mpl_string), the traits that give
// each key its value type, kind and 32-bit type hash, and property_info, the key-bound value
// handed to the property-carrying tova::exception constructor. Compile-time data only; any
// thread.
#ifndef TOVA_RTL_ERROR_HANDLING_PROPERTY_INFO_H_
#define TOVA_RTL_ERROR_HANDLING_PROPERTY_INFO_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/basic_string_view.h"
#include "tova/rtl/type_descriptor.h"

namespace tova {
namespace mpl_v2 {

// A compile-time character string.
template <char... Cs>
struct mpl_string {
  static constexpr char value[sizeof...(Cs) + 1] = {Cs..., '\0'};
  static constexpr size_t size = sizeof...(Cs);
  static constexpr basic_string_view view() noexcept { return basic_string_view(value, size); }
};

namespace detail {

constexpr size_t ConstexprLength(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

template <const char* kText, typename Indexes>
struct MakeMplString;
template <const char* kText, size_t... I>
struct MakeMplString<kText, std::index_sequence<I...>> {
  using type = mpl_string<kText[I]...>;
};

}  // namespace detail

// The mpl_string of a constexpr character array with linkage.
template <const char* kText>
using mpl_string_of =
    typename detail::MakeMplString<kText,
                                   std::make_index_sequence<detail::ConstexprLength(kText)>>::type;

}  // namespace mpl_v2

namespace property_keys {

inline constexpr char kResult[] = "tova.result";
inline constexpr char kIid[] = "tova.iid";
inline constexpr char kServiceKey[] = "tova.serviceKey";
inline constexpr char kVersion[] = "tova.version";
inline constexpr char kOsResult[] = "os.result";
inline constexpr char kOsModuleResult[] = "os.module_result";

using Result = mpl_v2::mpl_string_of<kResult>;
using Iid = mpl_v2::mpl_string_of<kIid>;
using ServiceKey = mpl_v2::mpl_string_of<kServiceKey>;
using Version = mpl_v2::mpl_string_of<kVersion>;
using OsResult = mpl_v2::mpl_string_of<kOsResult>;
using OsModuleResult = mpl_v2::mpl_string_of<kOsModuleResult>;

}  // namespace property_keys

// Per key: the declared value type, the stored type, the kind of the stored value and the
// type hash. Specialised for every key the framework knows.
template <typename Key>
struct property_type_traits;

template <>
struct property_type_traits<property_keys::Result> {
  using declared_type = result_code_t;
  using stored_type = int32_t;
  static constexpr detail::PropertyKind kind = detail::PropertyKind::Int32;
  static constexpr uint32_t type_hash = 0x2b193a6f;
};

template <>
struct property_type_traits<property_keys::Iid> {
  using declared_type = iid_t;
  using stored_type = uint32_t;
  static constexpr detail::PropertyKind kind = detail::PropertyKind::UInt32;
  static constexpr uint32_t type_hash = 0x7b884055;
};

template <>
struct property_type_traits<property_keys::ServiceKey> {
  using declared_type = uint32_t;
  using stored_type = uint32_t;
  static constexpr detail::PropertyKind kind = detail::PropertyKind::UInt32;
  static constexpr uint32_t type_hash = 0x674a5ef8;
};

template <>
struct property_type_traits<property_keys::Version> {
  using declared_type = string8_t;
  using stored_type = string8_t;
  static constexpr detail::PropertyKind kind = detail::PropertyKind::String8;
  static constexpr uint32_t type_hash = 0xe6979d2f;
};

// One property value bound to its compile-time key.
template <typename Key, typename Traits = property_type_traits<Key>>
struct property_info {
  static_assert(Key::size <= 31, "property key longer than 31 characters");
  using key_type = Key;
  using traits = Traits;
  using value_type = typename Traits::declared_type;

  value_type value;
};

template <typename T>
struct is_property_info : std::false_type {};
template <typename Key, typename Traits>
struct is_property_info<property_info<Key, Traits>> : std::true_type {};

}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_PROPERTY_INFO_H_
