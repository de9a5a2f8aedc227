// The host's optional record: the value's storage followed by a presence flag. Used for the
// verdict-information parts that a page may lack. One thread at a time.
#ifndef HOST_API_TOVA_OPTIONAL_H_
#define HOST_API_TOVA_OPTIONAL_H_

#include <new>
#include <utility>

namespace tova {
namespace types {

template <typename T>
class optional_t {
 public:
  optional_t() noexcept = default;
  optional_t(const optional_t& other) {
    if (other.m_engaged) emplace(*other);
  }
  optional_t(optional_t&& other) noexcept(noexcept(T(std::declval<T&&>()))) {
    if (other.m_engaged) emplace(std::move(*other));
  }
  ~optional_t() { reset(); }

  optional_t& operator=(const optional_t& other) {
    if (this != &other) {
      if (!other.m_engaged) {
        reset();
      } else if (m_engaged) {
        **this = *other;
      } else {
        emplace(*other);
      }
    }
    return *this;
  }
  optional_t& operator=(optional_t&& other) noexcept(noexcept(T(std::declval<T&&>()))) {
    if (this != &other) {
      if (!other.m_engaged) {
        reset();
      } else if (m_engaged) {
        **this = std::move(*other);
      } else {
        emplace(std::move(*other));
      }
    }
    return *this;
  }

  // Destroys a held value first; on a throw of T's constructor the optional is empty.
  template <typename... Args>
  T& emplace(Args&&... args) {
    reset();
    T* value = ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    m_engaged = true;
    return *value;
  }
  void reset() noexcept {
    if (m_engaged) {
      m_engaged = false;
      Get()->~T();
    }
  }

  bool has_value() const noexcept { return m_engaged; }
  explicit operator bool() const noexcept { return m_engaged; }
  // Only while has_value().
  T& operator*() noexcept { return *Get(); }
  const T& operator*() const noexcept { return *Get(); }
  T* operator->() noexcept { return Get(); }
  const T* operator->() const noexcept { return Get(); }

 private:
  T* Get() noexcept { return std::launder(reinterpret_cast<T*>(m_storage)); }
  const T* Get() const noexcept { return std::launder(reinterpret_cast<const T*>(m_storage)); }

  alignas(T) unsigned char m_storage[sizeof(T)];
  bool m_engaged = false;
};

}  // namespace types
}  // namespace tova

#endif  // HOST_API_TOVA_OPTIONAL_H_
