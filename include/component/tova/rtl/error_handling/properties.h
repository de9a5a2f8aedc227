// Exception properties: named, typed values carried in an exception's shared context, one
// PropertyRecord per key, kept in the order in which their keys were first set. The setters
// run on the thread that builds or handles the exception, before it is shared; afterwards the
// records are only read. Value blocks come from malloc and go back to free.
#ifndef TOVA_RTL_ERROR_HANDLING_PROPERTIES_H_
#define TOVA_RTL_ERROR_HANDLING_PROPERTIES_H_

#include <cstddef>
#include <cstdint>

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/basic_string_view.h"
#include "tova/rtl/type_descriptor.h"
#include "tova/rtl/vector.h"

namespace tova {

class exception;

namespace detail {

// One property: the key in place (at most 31 characters, NUL-terminated, zero-filled; the last
// byte holds 31 minus the key's length), the typed value and the hash of its declared type.
// Owns its value block. Moving leaves the empty value behind; copying copies the value
// through its descriptor (std::bad_alloc or what the copy walker throws).
struct PropertyRecord {
  static constexpr size_t kMaxKeyLength = 31;

  // An empty value under `key`. A key longer than kMaxKeyLength throws std::bad_alloc.
  PropertyRecord(basic_string_view key, uint32_t typeHash);
  PropertyRecord(const PropertyRecord& other);
  PropertyRecord(PropertyRecord&& other) noexcept;
  PropertyRecord& operator=(PropertyRecord&& other) noexcept;
  PropertyRecord& operator=(const PropertyRecord&) = delete;
  ~PropertyRecord();

  basic_string_view Key() const noexcept {
    return basic_string_view(key, kMaxKeyLength - static_cast<unsigned char>(key[kMaxKeyLength]));
  }
  PropertyKind Kind() const noexcept { return static_cast<PropertyKind>(value.kind); }

  char key[kMaxKeyLength + 1];
  PropertyValue value;
  uint32_t typeHash;
};

// The context's ordered property list; created without an allocator (malloc and free).
using PropertyList = types::vector_t<PropertyRecord>;

// The first record in [first, last) whose key equals `key` byte for byte, else last.
const PropertyRecord* FindProperty(const PropertyRecord* first, const PropertyRecord* last,
                                   basic_string_view key) noexcept;
PropertyRecord* FindProperty(PropertyRecord* first, PropertyRecord* last,
                             basic_string_view key) noexcept;
// The value stored under `key`, or null when the key is absent.
const PropertyValue* FindProperty(const PropertyList& list, basic_string_view key) noexcept;
// The same over an exception's context; null also when the exception has no context.
const PropertyValue* FindProperty(const tova::exception& e, basic_string_view key) noexcept;

// Sets a kind-21 value (unsigned 32-bit): replaces the value of the record with that key, else
// appends a record. std::bad_alloc leaves the list (and a replaced record) as it was.
void SetProperty(PropertyList& list, basic_string_view key, const uint32_t& value,
                 uint32_t typeHash);
// The same for a kind-20 value (signed 32-bit; "tova.result").
void SetInt32Property(PropertyList& list, basic_string_view key, const int32_t& value,
                      uint32_t typeHash);
// Appends a kind-20 record without searching, growing the list when it is full.
void AppendProperty(PropertyList& list, basic_string_view key, const result_code_t& value,
                    const uint32_t& typeHash);
// Sets a kind-7 value: a copy of `value` (same allocator, its own reference). Any failure
// destroys the copy and leaves the list as it was.
void SetStringProperty(PropertyList& list, basic_string_view key, const string8_t& value,
                       uint32_t typeHash);

// Overloads for key literals: a key over 31 characters does not compile.
template <size_t N>
void SetProperty(PropertyList& list, const char (&key)[N], const uint32_t& value,
                 uint32_t typeHash) {
  static_assert(N - 1 <= PropertyRecord::kMaxKeyLength, "property key longer than 31");
  SetProperty(list, basic_string_view(key, N - 1), value, typeHash);
}
template <size_t N>
void SetInt32Property(PropertyList& list, const char (&key)[N], const int32_t& value,
                      uint32_t typeHash) {
  static_assert(N - 1 <= PropertyRecord::kMaxKeyLength, "property key longer than 31");
  SetInt32Property(list, basic_string_view(key, N - 1), value, typeHash);
}
template <size_t N>
void SetStringProperty(PropertyList& list, const char (&key)[N], const string8_t& value,
                       uint32_t typeHash) {
  static_assert(N - 1 <= PropertyRecord::kMaxKeyLength, "property key longer than 31");
  SetStringProperty(list, basic_string_view(key, N - 1), value, typeHash);
}

// Sets "tova.result" to `result` (kind 20, type hash 0x2b193a6f): the found record's value is
// replaced, else a record is appended with AppendProperty.
void SetResultProperty(PropertyList& list, const result_code_t& result);

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_PROPERTIES_H_
