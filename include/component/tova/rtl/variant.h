// The framework's typed value (tova::types::variant_t): a 32-bit kind and its payload. Texts and
// byte vectors are built with the allocator the value holds (null means malloc and free).
// Assigning a value of another kind destroys the old payload first. One thread at a time.
#ifndef TOVA_RTL_VARIANT_H_
#define TOVA_RTL_VARIANT_H_

#include <cstdint>
#include <new>
#include <utility>

#include "tova/datetime/datetime.h"
#include "tova/rtl/abi_allocator.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace tova {
namespace types {

// Kinds of the payload. Other kinds of the framework type are not stored by this module.
enum variant_kind : uint32_t {
  kVariantEmpty = 1,
  kVariantBool = 2,
  kVariantInt64 = 6,
  kVariantDateTime = 12,
  kVariantString8 = 14,   // string8_t
  kVariantString16 = 15,  // string16_t
  kVariantBytes = 4103,   // vector_t<unsigned char>
};

class variant_t {
 public:
  using bytes_t = vector_t<unsigned char>;

  // Empty (kind 1), no allocator.
  variant_t() noexcept = default;
  // Empty, holding (and referencing) `allocator` for the texts and vectors it will build.
  explicit variant_t(const abi_v1_allocator& allocator) noexcept : m_allocator(allocator) {
    m_allocator.AddRef();
  }
  // Shares the source's allocator; the payload is copied.
  variant_t(const variant_t& other) : variant_t(other.m_allocator) { CopyPayload(other); }
  // Takes over the payload; shares the allocator with its own reference. The source is left
  // empty, still holding its allocator.
  variant_t(variant_t&& other) noexcept : variant_t(other.m_allocator) {
    MovePayload(std::move(other));
  }
  ~variant_t() {
    Destroy();
    m_allocator.Release();
  }

  // Replaces the payload with a copy and shares the source's allocator.
  variant_t& operator=(const variant_t& other) {
    if (this != &other) {
      variant_t copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  // Takes the source's payload and allocator.
  variant_t& operator=(variant_t&& other) noexcept {
    if (this != &other) {
      Destroy();
      other.m_allocator.AddRef();
      m_allocator.Release();
      m_allocator = other.m_allocator;
      MovePayload(std::move(other));
    }
    return *this;
  }

  uint32_t kind() const noexcept { return m_kind; }
  const abi_v1_allocator& allocator() const noexcept { return m_allocator; }

  // Makes the value empty (kind 1).
  void clear() noexcept { Destroy(); }
  void set_bool(bool value) noexcept {
    Destroy();
    m_bool = value;
    m_kind = kVariantBool;
  }
  void set_int64(int64_t value) noexcept {
    Destroy();
    m_int64 = value;
    m_kind = kVariantInt64;
  }
  void set_datetime(datetime_t value) noexcept {
    Destroy();
    m_datetime = value;
    m_kind = kVariantDateTime;
  }
  // The payload takes over the text (and its allocator).
  void set_string8(string8_t&& text) noexcept {
    Destroy();
    new (m_storage) string8_t(std::move(text));
    m_kind = kVariantString8;
  }
  void set_string16(string16_t&& text) noexcept {
    Destroy();
    new (m_storage) string16_t(std::move(text));
    m_kind = kVariantString16;
  }
  void set_bytes(bytes_t&& bytes) noexcept {
    Destroy();
    new (m_storage) bytes_t(std::move(bytes));
    m_kind = kVariantBytes;
  }

  // The payload when the value is of that kind, else null.
  const bool* get_if_bool() const noexcept { return m_kind == kVariantBool ? &m_bool : nullptr; }
  const int64_t* get_if_int64() const noexcept {
    return m_kind == kVariantInt64 ? &m_int64 : nullptr;
  }
  const datetime_t* get_if_datetime() const noexcept {
    return m_kind == kVariantDateTime ? &m_datetime : nullptr;
  }
  const string8_t* get_if_string8() const noexcept {
    return m_kind == kVariantString8 ? std::launder(reinterpret_cast<const string8_t*>(m_storage))
                                     : nullptr;
  }
  const string16_t* get_if_string16() const noexcept {
    return m_kind == kVariantString16 ? std::launder(reinterpret_cast<const string16_t*>(m_storage))
                                      : nullptr;
  }
  const bytes_t* get_if_bytes() const noexcept {
    return m_kind == kVariantBytes ? std::launder(reinterpret_cast<const bytes_t*>(m_storage))
                                   : nullptr;
  }

 private:
  template <typename T>
  T& As() noexcept {
    return *std::launder(reinterpret_cast<T*>(m_storage));
  }

  // Frees a text or vector through its own allocator; the value is then empty.
  void Destroy() noexcept {
    switch (m_kind) {
      case kVariantString8:
        As<string8_t>().~string8_t();
        break;
      case kVariantString16:
        As<string16_t>().~string16_t();
        break;
      case kVariantBytes:
        As<bytes_t>().~bytes_t();
        break;
      default:
        break;
    }
    m_kind = kVariantEmpty;
  }

  // Requires this value to be empty.
  void CopyPayload(const variant_t& other) {
    switch (other.m_kind) {
      case kVariantString8:
        new (m_storage) string8_t(*other.get_if_string8());
        break;
      case kVariantString16:
        new (m_storage) string16_t(*other.get_if_string16());
        break;
      case kVariantBytes:
        new (m_storage) bytes_t(*other.get_if_bytes());
        break;
      default:
        CopyScalar(other);
        break;
    }
    m_kind = other.m_kind;
  }

  // Requires this value to be empty; leaves the source empty.
  void MovePayload(variant_t&& other) noexcept {
    switch (other.m_kind) {
      case kVariantString8:
        new (m_storage) string8_t(std::move(other.As<string8_t>()));
        break;
      case kVariantString16:
        new (m_storage) string16_t(std::move(other.As<string16_t>()));
        break;
      case kVariantBytes:
        new (m_storage) bytes_t(std::move(other.As<bytes_t>()));
        break;
      default:
        CopyScalar(other);
        break;
    }
    m_kind = other.m_kind;
    other.Destroy();
  }

  void CopyScalar(const variant_t& other) noexcept {
    switch (other.m_kind) {
      case kVariantBool:
        m_bool = other.m_bool;
        break;
      case kVariantInt64:
        m_int64 = other.m_int64;
        break;
      case kVariantDateTime:
        m_datetime = other.m_datetime;
        break;
      default:
        break;
    }
  }

  static constexpr size_t kStorageSize = sizeof(string8_t) > sizeof(bytes_t) ? sizeof(string8_t)
                                                                             : sizeof(bytes_t);
  static_assert(sizeof(string16_t) <= kStorageSize, "UTF-16 text must fit the payload");

  uint32_t m_kind = kVariantEmpty;
  union {
    bool m_bool;
    int64_t m_int64 = 0;
    datetime_t m_datetime;
    alignas(string8_t) alignas(bytes_t) unsigned char m_storage[kStorageSize];
  };
  abi_v1_allocator m_allocator;
};

}  // namespace types
}  // namespace tova

#endif  // TOVA_RTL_VARIANT_H_
