// The framework's vector (tova::types::vector_t<T>): begin, end, end of capacity and the host
// allocator it references (null means malloc and free). Byte vectors cross the host boundary
// in this layout. Strong guarantee on every growing operation. One thread at a time.
#ifndef TOVA_RTL_VECTOR_H_
#define TOVA_RTL_VECTOR_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host_api/tova/types.h"
#include "tova/rtl/abi_allocator.h"

namespace tova {
namespace types {

// Growth beyond the capacity: max(size + n, 2 x size, 4) elements. Errors: std::length_error
// "vector::append" (appending), "construct" (copying), "vector::reserve" (reserve);
// std::bad_alloc when the allocator or malloc refuses. The vector is then unchanged.
template <typename T>
class vector_t {
 public:
  using value_type = T;
  using size_type = size_t;
  using iterator = T*;
  using const_iterator = const T*;

  static constexpr size_t max_size() noexcept { return (SIZE_MAX >> 1) / sizeof(T); }

  vector_t() noexcept = default;
  explicit vector_t(const abi_v1_allocator& allocator) noexcept : m_allocator(allocator) {
    m_allocator.AddRef();
  }
  vector_t(std::initializer_list<T> items, const abi_v1_allocator& allocator = {})
      : vector_t(allocator) {
    append(items.begin(), items.end());
  }
  // Shares the source's allocator; storage of exactly the source's size.
  vector_t(const vector_t& other) : vector_t(other.m_allocator) {
    if (other.size() > max_size()) throw std::length_error("construct");
    if (other.empty()) return;
    T* buffer = Allocate(other.size());
    // Owned before the elements are copied, so a failed element copy gives the block back.
    m_begin = m_end = buffer;
    m_capEnd = buffer + other.size();
    m_end = CopyInto(other.m_begin, other.m_end, buffer, buffer);
  }
  // Takes over storage and allocator (with its own reference); the source keeps its allocator
  // and is left empty.
  vector_t(vector_t&& other) noexcept : vector_t(other.m_allocator) {
    std::swap(m_begin, other.m_begin);
    std::swap(m_end, other.m_end);
    std::swap(m_capEnd, other.m_capEnd);
  }
  ~vector_t() {
    DestroyRange(m_begin, m_end);
    if (m_begin != nullptr) m_allocator.Deallocate(m_begin);
    m_allocator.Release();
  }

  // Replaces the elements, keeping this vector's allocator.
  vector_t& operator=(const vector_t& other) {
    if (this != &other) {
      vector_t copy(m_allocator);
      copy.append(other.m_begin, other.m_end);
      swap(copy);
    }
    return *this;
  }
  // Takes the source's storage and allocator.
  vector_t& operator=(vector_t&& other) noexcept {
    if (this != &other) {
      vector_t taken(std::move(other));
      swap(taken);
    }
    return *this;
  }

  T* data() noexcept { return m_begin; }
  const T* data() const noexcept { return m_begin; }
  T* begin() noexcept { return m_begin; }
  T* end() noexcept { return m_end; }
  const T* begin() const noexcept { return m_begin; }
  const T* end() const noexcept { return m_end; }
  size_t size() const noexcept { return static_cast<size_t>(m_end - m_begin); }
  size_t capacity() const noexcept { return static_cast<size_t>(m_capEnd - m_begin); }
  bool empty() const noexcept { return m_begin == m_end; }
  const abi_v1_allocator& allocator() const noexcept { return m_allocator; }

  T& operator[](size_t i) noexcept { return m_begin[i]; }
  const T& operator[](size_t i) const noexcept { return m_begin[i]; }
  T& at(size_t i) {
    if (i >= size()) throw std::out_of_range("vector::at");
    return m_begin[i];
  }
  const T& at(size_t i) const {
    if (i >= size()) throw std::out_of_range("vector::at");
    return m_begin[i];
  }
  T& front() noexcept { return *m_begin; }
  T& back() noexcept { return *(m_end - 1); }
  const T& front() const noexcept { return *m_begin; }
  const T& back() const noexcept { return *(m_end - 1); }

  // Makes room for `total` elements in all (exactly that many when it grows).
  void reserve(size_t total) {
    if (total <= capacity()) return;
    if (total > max_size()) throw std::length_error("vector::reserve");
    Reallocate(total, nullptr, nullptr);
  }

  // Appends copies of [first, last); the range may lie inside this vector.
  void append(const T* first, const T* last) {
    const size_t n = static_cast<size_t>(last - first);
    if (n == 0) return;
    if (n <= static_cast<size_t>(m_capEnd - m_end)) {
      // Sources before the old end stay valid while the new elements are built after it.
      m_end = CopyInto(first, last, m_end, m_end);
      return;
    }
    Reallocate(GrowthFor(n), first, last);
  }
  void append(std::initializer_list<T> items) { append(items.begin(), items.end()); }
  void push_back(const T& item) { append(&item, &item + 1); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (m_end == m_capEnd) {
      T item(std::forward<Args>(args)...);  // args may refer to elements of this vector
      Reallocate(GrowthFor(1), nullptr, nullptr);
      ::new (static_cast<void*>(m_end)) T(std::move(item));
    } else {
      ::new (static_cast<void*>(m_end)) T(std::forward<Args>(args)...);
    }
    return *m_end++;
  }
  void pop_back() noexcept {
    --m_end;
    m_end->~T();
  }
  // Destroys the elements; keeps the storage.
  void clear() noexcept {
    DestroyRange(m_begin, m_end);
    m_end = m_begin;
  }
  // Shrinks to n elements or appends default-constructed ones.
  void resize(size_t n) {
    if (n <= size()) {
      DestroyRange(m_begin + n, m_end);
      m_end = m_begin + n;
      return;
    }
    ReserveForAppend(n - size());
    while (size() < n) {
      ::new (static_cast<void*>(m_end)) T();
      ++m_end;
    }
  }
  // Removes the elements of [first, last), keeping the order of the rest.
  T* erase(T* first, T* last) {
    if (first == last) return first;
    T* out = std::move(last, m_end, first);
    DestroyRange(out, m_end);
    m_end = out;
    return first;
  }
  T* erase(T* position) { return erase(position, position + 1); }

  void swap(vector_t& other) noexcept {
    std::swap(m_begin, other.m_begin);
    std::swap(m_end, other.m_end);
    std::swap(m_capEnd, other.m_capEnd);
    std::swap(m_allocator, other.m_allocator);
  }

  friend bool operator==(const vector_t& a, const vector_t& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const vector_t& a, const vector_t& b) { return !(a == b); }

 private:
  static void DestroyRange(T* first, T* last) noexcept {
    if (!std::is_trivially_destructible<T>::value) {
      for (; first != last; ++first) first->~T();
    }
  }
  // Copy-constructs [first, last) at `out`; on a throw destroys what it built from `start`
  // (only the part it built itself) and rethrows. Returns the end of the built range.
  static T* CopyInto(const T* first, const T* last, T* out, T* start) {
    if (std::is_trivially_copyable<T>::value) {
      if (first != last) std::memmove(static_cast<void*>(out), first, (last - first) * sizeof(T));
      return out + (last - first);
    }
    T* cursor = out;
    try {
      for (; first != last; ++first, ++cursor) ::new (static_cast<void*>(cursor)) T(*first);
    } catch (...) {
      DestroyRange(start, cursor);
      throw;
    }
    return cursor;
  }
  size_t GrowthFor(size_t n) const {
    const size_t size = this->size();
    if (n > max_size() - size) throw std::length_error("vector::append");
    size_t doubled = size > max_size() / 2 ? max_size() : 2 * size;
    return std::max({size + n, doubled, static_cast<size_t>(4)});
  }
  void ReserveForAppend(size_t n) {
    if (n > static_cast<size_t>(m_capEnd - m_end)) Reallocate(GrowthFor(n), nullptr, nullptr);
  }
  T* Allocate(size_t count) const {
    void* block = m_allocator.Allocate(count * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  // Moves to storage of `count` elements; copies of [first, last) are built after the old
  // elements first, so they may come from the old storage.
  void Reallocate(size_t count, const T* first, const T* last) {
    T* buffer = Allocate(count);
    const size_t size = this->size();
    T* appendedEnd;
    try {
      appendedEnd = CopyInto(first, last, buffer + size, buffer + size);
    } catch (...) {
      m_allocator.Deallocate(buffer);
      throw;
    }
    if (std::is_trivially_copyable<T>::value) {
      if (size != 0) std::memcpy(static_cast<void*>(buffer), m_begin, size * sizeof(T));
    } else if (std::is_nothrow_move_constructible<T>::value) {
      for (size_t i = 0; i < size; ++i) {
        ::new (static_cast<void*>(buffer + i)) T(std::move_if_noexcept(m_begin[i]));
      }
    } else {
      try {
        CopyInto(m_begin, m_end, buffer, buffer);
      } catch (...) {
        DestroyRange(buffer + size, appendedEnd);
        m_allocator.Deallocate(buffer);
        throw;
      }
    }
    DestroyRange(m_begin, m_end);
    if (m_begin != nullptr) m_allocator.Deallocate(m_begin);
    m_begin = buffer;
    m_end = appendedEnd;
    m_capEnd = buffer + count;
  }

  T* m_begin = nullptr;
  T* m_end = nullptr;
  T* m_capEnd = nullptr;
  abi_v1_allocator m_allocator;
};

}  // namespace types
}  // namespace tova

#endif  // TOVA_RTL_VECTOR_H_
