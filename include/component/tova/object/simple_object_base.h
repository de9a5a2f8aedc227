// Base of a framework object allocated with operator new that implements its own reference
// counting: `class X : public tova::SimpleObjectBase<Strategy, I1, I2...>`; create with
// `new X(...)` (count 1), destroyed by the last Release through its virtual destructor. It
// holds the services of `Strategy` (ObjectRootEx), counts in the module's live-object counter
// while it exists and answers QueryInterface over I1, I2... AddRef, Release and QueryInterface
// may be called from any thread.
#ifndef TOVA_OBJECT_SIMPLE_OBJECT_BASE_H_
#define TOVA_OBJECT_SIMPLE_OBJECT_BASE_H_

#include <atomic>
#include <cstdint>
#include <utility>

#include "tova/object/ifaces.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_root.h"
#include "tova/rtl/result_codes.h"

namespace tova {

template <typename Strategy, typename... Interfaces>
class SimpleObjectBase : private ObjectModuleAutoLockTyped<object::Ifaces<Interfaces...>>,
                         public ObjectRootEx<Strategy>,
                         public object::Ifaces<Interfaces...> {
 public:
  template <typename... Args>
  explicit SimpleObjectBase(Args&&... args) : ObjectRootEx<Strategy>(std::forward<Args>(args)...) {}
  SimpleObjectBase(const SimpleObjectBase&) = delete;
  SimpleObjectBase& operator=(const SimpleObjectBase&) = delete;

  uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_seq_cst) + 1; }

  uint32_t Release() override {
    uint32_t refs = m_refs.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (refs == 0) delete this;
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
  virtual ~SimpleObjectBase() = default;

 private:
  std::atomic<uint32_t> m_refs{1};
};

}  // namespace tova

#endif  // TOVA_OBJECT_SIMPLE_OBJECT_BASE_H_
