// The list of interfaces a framework class implements, in order. A class derives from
// `tova::object::Ifaces<I1, I2, ...>`; its wrapper (tova::detail::ObjectImpl, tova::Object,
// tova::SimpleObjectBase) answers QueryInterface with the ids of that list, id 0 giving I1.
// Each listed interface gets its own base, so an interface that extends another listed one
// still yields a distinct, correctly adjusted pointer. Lookup reads constants only; any thread.
#ifndef TOVA_OBJECT_IFACES_H_
#define TOVA_OBJECT_IFACES_H_

#include "host_api/tova/iobject.h"

namespace tova {
namespace object {
namespace detail {

// Holds one listed interface as a base of its own.
template <typename I>
class IfaceBase : public I {
 protected:
  IfaceBase() = default;
  ~IfaceBase() = default;
};

}  // namespace detail

template <typename First, typename... Rest>
class Ifaces : public detail::IfaceBase<First>, public detail::IfaceBase<Rest>... {
 public:
  using PrimaryInterface = First;

  // The interface of `iid` (0: the first one) as the caller is to receive it, or null.
  void* FindInterface(iid_t iid) noexcept {
    if (iid == IObject::IID || iid == First::IID) return Primary();
    void* found = nullptr;
    (void)((iid == Rest::IID ? (found = As<Rest>(), true) : false) || ...);
    return found;
  }

  // The object as its first interface; unambiguous also when interfaces repeat IObject.
  First* Primary() noexcept { return As<First>(); }
  IObject* PrimaryObject() noexcept { return Primary(); }

  // The object as listed interface I.
  template <typename I>
  I* As() noexcept {
    return static_cast<I*>(static_cast<detail::IfaceBase<I>*>(this));
  }

 protected:
  Ifaces() = default;
  ~Ifaces() = default;
};

}  // namespace object
}  // namespace tova

#endif  // TOVA_OBJECT_IFACES_H_
