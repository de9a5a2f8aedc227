// Reference counting and interface lookup shared by the fake host's objects.
// Test support only; never linked into the module. Counts are atomic.
#ifndef TESTING_FAKE_HOST_FAKE_OBJECT_H_
#define TESTING_FAKE_HOST_FAKE_OBJECT_H_

#include <atomic>
#include <initializer_list>
#include <utility>

#include "host_api/tova/iobject.h"

namespace fake_host {

constexpr tova::result_code_t kInterfaceNotSupported = static_cast<tova::result_code_t>(0x80000001);

// Implements AddRef/Release/QueryInterface for a fake that derives from `Primary` and
// optionally further interfaces. Fakes live on the stack or in test fixtures: Release never
// deletes, and tests assert the count is back to its start (RefCount() == 0).
template <typename Primary, typename... Others>
class FakeObject : public Primary, public Others... {
 public:
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return --m_refs; }
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override {
    if (out == nullptr) return static_cast<tova::result_code_t>(0x80000046);
    *out = nullptr;
    void* found = nullptr;
    if (iid == 0 || iid == Primary::IID) {
      found = static_cast<Primary*>(this);
    } else {
      (void)((iid == Others::IID ? (found = static_cast<Others*>(this), true) : false) || ...);
    }
    if (found == nullptr || !Answers(iid)) return kInterfaceNotSupported;
    *out = found;
    AddRef();
    return 0;
  }
  // The object as its primary interface (unambiguous when several are implemented).
  Primary* AsPrimary() { return static_cast<Primary*>(this); }
  // References held by others right now (0 when balanced).
  int RefCount() const { return static_cast<int>(m_refs.load()); }

 protected:
  // A fake may hide an interface it implements (e.g. a tracer without a level source).
  virtual bool Answers(tova::iid_t) const { return true; }

 private:
  std::atomic<uint32_t> m_refs{0};
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_OBJECT_H_
