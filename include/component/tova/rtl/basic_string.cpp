/*
 * Builds, grows, copies and swaps the framework's strings. The constructors first delegate to one
 * that sets up an empty inline string with its allocator reference, then fill it through append or
 * take over the source's text. append and assign both make room with reserve_extra, move the units
 * in and let set_size write the terminator. Where the source may lie in the string's own text, a
 * local PendingFree keeps the replaced heap buffer until the move is done.
 */
#include "tova/rtl/basic_string.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tova {
namespace types {

namespace {

template <typename CharT>
size_t TextLength(const CharT* text) {
  size_t n = 0;
  if (text != nullptr) {
    while (text[n] != CharT()) ++n;
  }
  return n;
}

}  // namespace

template <typename CharT>
basic_string_t<CharT>::basic_string_t(const CharT* text, const abi_v1_allocator& allocator)
    : basic_string_t(text, TextLength(text), allocator) {}

// Delegation: once the empty string exists, a throwing append runs the destructor, which
// releases the allocator reference.
template <typename CharT>
basic_string_t<CharT>::basic_string_t(const CharT* text, size_t n,
                                      const abi_v1_allocator& allocator)
    : basic_string_t(allocator) {
  // A null text arrives from the constructor above with n == 0, and append returns before it uses
  // the pointer.
  append(text, n);
}

template <typename CharT>
basic_string_t<CharT>::basic_string_t(const basic_string_t& other)
    : basic_string_t(other.m_allocator) {
  append(other.m_data, other.size());
}

template <typename CharT>
basic_string_t<CharT>::basic_string_t(basic_string_t&& other) noexcept
    : basic_string_t(other.m_allocator) {
  if (other.OwnsHeap()) {
    m_data = other.m_data;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
  } else {
    std::memcpy(m_inline, other.m_data, (other.size() + 1) * sizeof(CharT));
    m_size = other.m_size;
  }
  // Without this reset both strings would own the same heap buffer and free it twice.
  other.SetInlineEmpty();
}

template <typename CharT>
basic_string_t<CharT>::~basic_string_t() {
  // The buffer goes back first, because Release may drop the last reference to the allocator that
  // must free it.
  if (OwnsHeap()) m_allocator.Deallocate(m_data);
  m_allocator.Release();
}

template <typename CharT>
basic_string_t<CharT>& basic_string_t<CharT>::operator=(const basic_string_t& other) {
  return assign(other.m_data, other.size());
}

template <typename CharT>
basic_string_t<CharT>& basic_string_t<CharT>::operator=(basic_string_t&& other) noexcept {
  if (this != &other) {
    basic_string_t taken(std::move(other));
    // The old buffer and its allocator move together into the temporary, whose destructor frees
    // one through the other.
    swap(taken);
  }
  return *this;
}

template <typename CharT>
void basic_string_t<CharT>::reserve_extra(detail::PendingFree* record, size_t n) {
  const size_t size = this->size();
  const size_t capacity = this->capacity();
  if (capacity - size >= n) return;
  // Compared by subtraction because size + n could wrap.
  if (n > kMaxSize - size) throw std::length_error("tova::basic_string_t::reserve_extra()");
  // Doubling stops at the largest size so the byte count cannot wrap.
  const size_t doubled = capacity > kMaxSize / 2 ? kMaxSize : 2 * capacity;
  // A full inline char string (size 15, capacity 15) that needs 1 more gets max(16, 30) = 30
  // units; needing 40 it gets 55.
  const size_t newCapacity = std::max(size + n, doubled);
  CharT* buffer = static_cast<CharT*>(m_allocator.Allocate((newCapacity + 1) * sizeof(CharT)));
  if (buffer == nullptr) throw std::bad_alloc();
  std::memcpy(buffer, m_data, size * sizeof(CharT));
  if (OwnsHeap()) {
    if (record != nullptr) {
      detail::FreeWithAllocator(*record);
      record->buffer = m_data;
      // The record points at this string's own allocator member, so it must be freed while the
      // string exists and still holds that allocator.
      record->allocator = &m_allocator;
      record->count = m_capacity + 1;
    } else {
      m_allocator.Deallocate(m_data);
    }
  }
  m_data = buffer;
  m_capacity = newCapacity;
}

template <typename CharT>
basic_string_t<CharT>& basic_string_t<CharT>::append(const CharT* p, size_t n) {
  if (n == 0) return *this;
  detail::PendingFree record;
  reserve_extra(&record, n);
  std::memmove(m_data + m_size, p, n * sizeof(CharT));
  set_size(size() + n);
  detail::FreeWithAllocator(record);
  return *this;
}

template <typename CharT>
basic_string_t<CharT>& basic_string_t<CharT>::append(size_t count, CharT unit) {
  if (count == 0) return *this;
  // No record is needed: unit is a by-value copy, so nothing reads the old buffer after growth.
  reserve_extra(nullptr, count);
  std::fill_n(m_data + m_size, count, unit);
  set_size(size() + count);
  return *this;
}

template <typename CharT>
basic_string_t<CharT>& basic_string_t<CharT>::assign(const CharT* p, size_t n) {
  detail::PendingFree record;
  if (n > size()) reserve_extra(&record, n - size());
  std::memmove(m_data, p, n * sizeof(CharT));
  set_size(n);
  detail::FreeWithAllocator(record);
  return *this;
}

template <typename CharT>
void basic_string_t<CharT>::swap(basic_string_t& other) noexcept {
  if (this == &other) return;
  basic_string_t* parts[2] = {this, &other};
  const bool wasInline[2] = {is_inline(), other.is_inline()};
  CharT inlineCopy[kInlineCapacity + 1];
  std::memcpy(inlineCopy, m_inline, sizeof(inlineCopy));
  std::memcpy(m_inline, other.m_inline, sizeof(inlineCopy));
  std::memcpy(other.m_inline, inlineCopy, sizeof(inlineCopy));
  std::swap(m_data, other.m_data);
  std::swap(m_size, other.m_size);
  std::swap(m_capacity, other.m_capacity);
  std::swap(m_allocator, other.m_allocator);
  // An inline text keeps pointing at its own object's buffer.
  for (int i = 0; i < 2; ++i) {
    // With this inline and other on the heap, i = 1 sees wasInline[0] and points other at its own
    // buffer, while this keeps the heap pointer it received.
    if (wasInline[1 - i]) parts[i]->m_data = parts[i]->m_inline;
  }
}

template class basic_string_t<char>;
template class basic_string_t<char16_t>;
template class basic_string_t<char32_t>;

}  // namespace types
}  // namespace tova
