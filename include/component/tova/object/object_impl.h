// The framework's wrapper of a class T with malloc storage: `tova::detail::ObjectImpl<T>` adds
// the atomic reference count (1 at creation) and one step of the module's live-object counter
// from construction to destruction, and answers QueryInterface over T's `tova::object::Ifaces`
// list. The last Release runs T's destructor and frees the storage. Make one with
// `tova::MakeObject<T>(constructor arguments...)`. AddRef, Release and QueryInterface may be
// called from any thread.
//
//   class Stream : public tova::object::Ifaces<tova::IIO> { ... IIO methods ... };
//   tova::ObjectPtr<tova::IIO> io = tova::ObjectPtr<tova::IIO>::Adopt(
//       tova::MakeObject<Stream>(args)->Primary());
#ifndef TOVA_OBJECT_OBJECT_IMPL_H_
#define TOVA_OBJECT_OBJECT_IMPL_H_

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "host_api/tova/iobject.h"
#include "tova/object/module_object_counter.h"
#include "tova/rtl/result_codes.h"

namespace tova {

// Storage policy of ObjectImpl: the system library's malloc and free.
struct abi_v2_allocator {
  static void* Allocate(size_t size) noexcept { return std::malloc(size); }
  static void Deallocate(void* block) noexcept { std::free(block); }
};

namespace detail {

// Reference count and live-object count of one object.
class ObjectLifetimeBase : private ObjectModuleAutoLockTyped<ObjectLifetimeBase> {
 protected:
  ObjectLifetimeBase() noexcept = default;
  ObjectLifetimeBase(const ObjectLifetimeBase&) = delete;
  ObjectLifetimeBase& operator=(const ObjectLifetimeBase&) = delete;
  ~ObjectLifetimeBase() = default;

  uint32_t IncrementRefs() noexcept { return m_refs.fetch_add(1, std::memory_order_seq_cst) + 1; }
  // The new count; 0 tells the one caller that must destroy the object.
  uint32_t DecrementRefs() noexcept { return m_refs.fetch_sub(1, std::memory_order_seq_cst) - 1; }

 private:
  std::atomic<uint32_t> m_refs{1};
};

template <typename T, typename Allocator = abi_v2_allocator, typename Lifetime = ObjectLifetimeBase>
class ObjectImpl final : private Lifetime, public T {
 public:
  template <typename... Args>
  explicit ObjectImpl(Args&&... args) : T(std::forward<Args>(args)...) {}

  uint32_t AddRef() override { return this->IncrementRefs(); }

  uint32_t Release() override {
    uint32_t refs = this->DecrementRefs();
    if (refs == 0) delete this;
    return refs;
  }

  result_code_t QueryInterface(iid_t iid, void** out) override {
    if (out == nullptr) return eInvalidArgument;
    *out = this->FindInterface(iid);
    if (*out == nullptr) return eInterfaceNotSupported;
    this->IncrementRefs();
    return sOk;
  }

  static void* operator new(size_t size) {
    void* block = Allocator::Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  static void operator delete(void* block) noexcept { Allocator::Deallocate(block); }

 private:
  ~ObjectImpl() = default;
};

}  // namespace detail

// A new object with one reference (the caller's). Throws std::bad_alloc when malloc fails and
// whatever T's constructor throws; nothing is left behind then.
template <typename T, typename... Args>
detail::ObjectImpl<T>* MakeObject(Args&&... args) {
  return new detail::ObjectImpl<T>(std::forward<Args>(args)...);
}

}  // namespace tova

#endif  // TOVA_OBJECT_OBJECT_IMPL_H_
