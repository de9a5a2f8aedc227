// Wrappers that make a class T a framework object handed to the host:
// - `tova::Object<T, tova::LocatorObjectFactory>`: storage from the host allocator found on the
//   creating locator; T is constructed as T(IServiceLocator*) and must hold that allocator
//   through `tova::AllocatorProvider` (e.g. ObjectRootEx<LocatorServiceStrategy>). Made by
//   `Create`; the last Release destroys T and gives the memory back through T's allocator.
// - `tova::Object<T, tova::SimpleObjectFactory>`: storage from operator new (factory objects).
// Both add an atomic 32-bit reference count (1 at creation), count in the module's live-object
// counter and answer QueryInterface over T's `tova::object::Ifaces` list. AddRef, Release and
// QueryInterface may be called from any thread.
#ifndef TOVA_OBJECT_OBJECT_H_
#define TOVA_OBJECT_OBJECT_H_

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "host_api/tova/iallocator.h"
#include "host_api/tova/iservice_locator.h"
#include "tova/object/module_object_counter.h"
#include "tova/rtl/result_codes.h"

namespace tova {

struct LocatorObjectFactory {};
struct SimpleObjectFactory {};

template <typename T, typename Factory>
class Object;

namespace detail {

// AddRef, Release and QueryInterface over a reference count; Derived destroys itself in
// Destroy() when the count reaches zero.
template <typename Derived, typename T>
class CountedObject : public T {
 public:
  using T::T;

  uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_seq_cst) + 1; }

  uint32_t Release() override {
    uint32_t refs = m_refs.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (refs == 0) static_cast<Derived*>(this)->Destroy();
    return refs;
  }

  result_code_t QueryInterface(iid_t iid, void** out) override {
    if (out == nullptr) return eInvalidArgument;
    *out = this->FindInterface(iid);
    if (*out == nullptr) return eInterfaceNotSupported;
    m_refs.fetch_add(1, std::memory_order_seq_cst);
    return sOk;
  }

 protected:
  ~CountedObject() = default;

 private:
  std::atomic<uint32_t> m_refs{1};
};

}  // namespace detail

template <typename T>
class Object<T, LocatorObjectFactory> final
    : private ObjectModuleAutoLockTyped<T>,
      public detail::CountedObject<Object<T, LocatorObjectFactory>, T> {
 public:
  // Creates one object with one reference into *out (not written on failure):
  // the locator's negative result when it has no allocator (eUnexpected when it reports success
  // with none); std::bad_alloc when the allocator
  // gives no memory; T's constructor's exception after the memory went back. The caller's
  // catch-all converts the exceptions.
  static result_code_t Create(IServiceLocator* locator, Object** out) {
    if (locator == nullptr || out == nullptr) return eInvalidArgument;
    void* service = nullptr;
    result_code_t result = locator->GetInterface(IAllocator::IID, 0, &service);
    if (result < 0) return result;
    IAllocator* allocator = static_cast<IAllocator*>(service);
    if (allocator == nullptr) return eUnexpected;  // a lookup that succeeded without an object
    try {
      void* memory = allocator->Alloc(sizeof(Object));
      if (memory == nullptr) throw std::bad_alloc();
      Object* object = nullptr;
      try {
        object = new (memory) Object(locator);
      } catch (...) {
        allocator->Free(memory);
        throw;
      }
      // Release frees through the allocator T holds: it must be the one the memory came from.
      if (object->GetAllocator() != allocator) {
        object->~Object();
        allocator->Free(memory);
        allocator->Release();
        return eUnexpected;
      }
      *out = object;
    } catch (...) {
      allocator->Release();
      throw;
    }
    allocator->Release();
    return sOk;
  }

 private:
  friend class detail::CountedObject<Object, T>;

  explicit Object(IServiceLocator* locator) : detail::CountedObject<Object, T>(locator) {}
  ~Object() = default;

  void Destroy() noexcept {
    IAllocator* allocator = this->GetAllocator();
    allocator->AddRef();
    void* memory = this;
    this->~Object();
    allocator->Free(memory);
    allocator->Release();
  }
};

template <typename T>
class Object<T, SimpleObjectFactory> final
    : private ObjectModuleAutoLockTyped<T>,
      public detail::CountedObject<Object<T, SimpleObjectFactory>, T> {
 public:
  template <typename... Args>
  explicit Object(Args&&... args) : detail::CountedObject<Object, T>(std::forward<Args>(args)...) {}

 private:
  friend class detail::CountedObject<Object, T>;
  ~Object() = default;
  void Destroy() noexcept { delete this; }
};

}  // namespace tova

#endif  // TOVA_OBJECT_OBJECT_H_
