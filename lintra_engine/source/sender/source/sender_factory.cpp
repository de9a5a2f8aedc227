#include "source/component/sender_factory.h"

#include "lintra_engine/source/sender/source/anti_phishing_sender_impl.h"
#include "tova/object/object.h"
#include "tova/object/object_factory.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace anti_phishing {

namespace {

// The host allocator gives each sender 120 bytes: three interface tables, the allocator,
// tracer and locator, the mutex, the next instance, the previous redirector, the peer-to-peer
// side and the reference count.
template <uint32_t ClassId>
using SenderObject = tova::Object<AntiPhishingSender2<ClassId>, tova::LocatorObjectFactory>;
static_assert(sizeof(SenderObject<kSenderClassId>) == 120, "sender object size");
static_assert(sizeof(SenderObject<kSenderClassId2>) == 120, "sender object size");

}  // namespace

tova::result_code_t CreateSenderFactory(tova::IServiceLocator* locator, tova::clsid_t clsid,
                                        tova::IObjectFactory** out) {
  if (out == nullptr) return tova::eInvalidArgument;
  switch (clsid) {
    case kSenderClassId:
      return tova::MakeObjectFactory<AntiPhishingSender2<kSenderClassId>>(locator, out);
    case kSenderClassId2:
      return tova::MakeObjectFactory<AntiPhishingSender2<kSenderClassId2>>(locator, out);
    default:
      *out = nullptr;
      return tova::eNotImplemented;
  }
}

}  // namespace anti_phishing
}  // namespace ostrel
