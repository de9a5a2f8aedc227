// The framework's owning string (tova::string8_t, tova::string16_t, tova::string32_t): texts
// that exceptions, properties, records and host interfaces exchange. A short text lives in a
// 16-byte inline buffer; a longer one in a heap buffer from the held host allocator (which the
// string references), or from malloc when it holds none. One thread at a time.
#ifndef TOVA_RTL_BASIC_STRING_H_
#define TOVA_RTL_BASIC_STRING_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host_api/tova/types.h"
#include "tova/rtl/abi_allocator.h"
#include "tova/rtl/pending_free.h"

namespace tova {
namespace types {

// Units: char (UTF-8), char16_t (UTF-16) or char32_t. Layout: data, size, capacity, allocator,
// inline buffer. Failures: std::bad_alloc when memory is refused, std::length_error
// "tova::basic_string_t::reserve_extra()" beyond max_size(); the string is then unchanged.
template <typename CharT>
class basic_string_t {
 public:
  using value_type = CharT;
  using size_type = size_t;
  using view_type = std::basic_string_view<CharT>;

  static constexpr size_t kInlineCapacity = 16 / sizeof(CharT) - 1;  // 15, 7, 3
  static constexpr size_t kMaxSize = SIZE_MAX / sizeof(CharT) - 1;

  // Empty, inline, no allocator.
  basic_string_t() noexcept { SetInlineEmpty(); }
  // Empty, inline, holding (and referencing) `allocator`.
  explicit basic_string_t(const abi_v1_allocator& allocator) noexcept : m_allocator(allocator) {
    SetInlineEmpty();
    m_allocator.AddRef();
  }
  // Copies a NUL-terminated text; a null pointer gives an empty string.
  basic_string_t(const CharT* text, const abi_v1_allocator& allocator = {});
  // Copies [text, text + n).
  basic_string_t(const CharT* text, size_t n, const abi_v1_allocator& allocator = {});
  explicit basic_string_t(view_type text, const abi_v1_allocator& allocator = {})
      : basic_string_t(text.data(), text.size(), allocator) {}
  // Shares the source's allocator; a heap text gets its own buffer.
  basic_string_t(const basic_string_t& other);
  // Takes over a heap buffer (or copies an inline text); shares the allocator with its own
  // reference. The source is left empty and inline, still holding its allocator.
  basic_string_t(basic_string_t&& other) noexcept;
  ~basic_string_t();

  // Replaces the text, keeping this string's allocator.
  basic_string_t& operator=(const basic_string_t& other);
  // Takes the source's buffer and allocator; the old content is released.
  basic_string_t& operator=(basic_string_t&& other) noexcept;
  basic_string_t& operator=(view_type text) {
    assign(text.data(), text.size());
    return *this;
  }

  const CharT* data() const noexcept { return m_data; }
  CharT* data() noexcept { return m_data; }
  const CharT* c_str() const noexcept { return m_data; }
  size_t size() const noexcept { return static_cast<size_t>(m_size); }
  size_t length() const noexcept { return size(); }
  size_t capacity() const noexcept { return static_cast<size_t>(m_capacity); }
  bool empty() const noexcept { return m_size == 0; }
  static constexpr size_t max_size() noexcept { return kMaxSize; }
  const abi_v1_allocator& allocator() const noexcept { return m_allocator; }
  bool is_inline() const noexcept { return m_data == m_inline; }
  view_type view() const noexcept { return view_type(m_data, size()); }
  operator view_type() const noexcept { return view(); }  // NOLINT

  const CharT* begin() const noexcept { return m_data; }
  const CharT* end() const noexcept { return m_data + m_size; }
  CharT* begin() noexcept { return m_data; }
  CharT* end() noexcept { return m_data + m_size; }
  const CharT& operator[](size_t i) const noexcept { return m_data[i]; }
  CharT& operator[](size_t i) noexcept { return m_data[i]; }

  // Makes room for n more units; size and text unchanged, no terminator written. With a
  // record, a replaced heap buffer goes into it (after releasing what it held) instead of
  // being freed, so the old text stays readable until detail::FreeWithAllocator.
  void reserve_extra(detail::PendingFree* record, size_t n);
  // Makes room for `total` units in all.
  void reserve(size_t total) {
    if (total > size()) reserve_extra(nullptr, total - size());
  }
  // Sets the size after the caller wrote units into reserved room, and the terminator.
  // Requires n <= capacity().
  void set_size(size_t n) noexcept {
    m_size = n;
    m_data[n] = CharT();
  }

  // Appends n units; p may point into this string's own text. n == 0 does nothing.
  basic_string_t& append(const CharT* p, size_t n);
  basic_string_t& append(view_type text) { return append(text.data(), text.size()); }
  basic_string_t& append(size_t count, CharT unit);
  basic_string_t& push_back(CharT unit) {
    if (m_size < m_capacity) {
      m_data[m_size] = unit;
      set_size(size() + 1);
      return *this;
    }
    return append(&unit, 1);
  }
  basic_string_t& operator+=(view_type text) { return append(text); }
  basic_string_t& operator+=(CharT unit) { return push_back(unit); }

  // Replaces the whole text with [p, p + n) (which may lie inside it); size becomes n.
  basic_string_t& assign(const CharT* p, size_t n);
  basic_string_t& assign(view_type text) { return assign(text.data(), text.size()); }
  // Empties the text; keeps the buffer.
  void clear() noexcept { set_size(0); }

  void swap(basic_string_t& other) noexcept;

  friend bool operator==(const basic_string_t& a, const basic_string_t& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator!=(const basic_string_t& a, const basic_string_t& b) noexcept {
    return !(a == b);
  }
  friend bool operator==(const basic_string_t& a, view_type b) noexcept { return a.view() == b; }
  friend bool operator!=(const basic_string_t& a, view_type b) noexcept { return a.view() != b; }
  friend bool operator<(const basic_string_t& a, const basic_string_t& b) noexcept {
    return a.view() < b.view();
  }

 private:
  void SetInlineEmpty() noexcept {
    for (CharT& unit : m_inline) unit = CharT();
    m_data = m_inline;
    m_size = 0;
    m_capacity = kInlineCapacity;
  }
  bool OwnsHeap() const noexcept { return m_capacity != 0 && m_data != m_inline; }

  CharT* m_data = nullptr;
  uint64_t m_size = 0;
  uint64_t m_capacity = 0;
  abi_v1_allocator m_allocator;
  CharT m_inline[kInlineCapacity + 1];
};

extern template class basic_string_t<char>;
extern template class basic_string_t<char16_t>;
extern template class basic_string_t<char32_t>;

}  // namespace types

using string32_t = types::basic_string_t<char32_t>;

}  // namespace tova

#endif  // TOVA_RTL_BASIC_STRING_H_
