// Owning handle on one reference of a framework interface: releases it when destroyed.
// `Adopt` takes over a reference the caller already owns (a creation or an out-parameter);
// the constructor from a raw pointer adds one. One handle is used by one thread at a time.
#ifndef TOVA_OBJECT_OBJECT_PTR_H_
#define TOVA_OBJECT_OBJECT_PTR_H_

#include <utility>

namespace tova {

template <typename I>
class ObjectPtr {
 public:
  ObjectPtr() noexcept = default;
  explicit ObjectPtr(I* object) noexcept : m_object(object) {
    if (m_object != nullptr) m_object->AddRef();
  }
  ObjectPtr(const ObjectPtr& other) noexcept : ObjectPtr(other.m_object) {}
  ObjectPtr(ObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ~ObjectPtr() { reset(); }

  ObjectPtr& operator=(ObjectPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }

  static ObjectPtr Adopt(I* object) noexcept {
    ObjectPtr handle;
    handle.m_object = object;
    return handle;
  }

  void reset() noexcept {
    if (I* object = std::exchange(m_object, nullptr)) object->Release();
  }
  // Gives the reference up to the caller.
  I* detach() noexcept { return std::exchange(m_object, nullptr); }

  I* get() const noexcept { return m_object; }
  I* operator->() const noexcept { return m_object; }
  explicit operator bool() const noexcept { return m_object != nullptr; }
  // For out-parameters: releases the held reference and exposes the slot.
  I** put() noexcept {
    reset();
    return &m_object;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

 private:
  I* m_object = nullptr;
};

}  // namespace tova

#endif  // TOVA_OBJECT_OBJECT_PTR_H_
