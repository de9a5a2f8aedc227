#include "source/component/object_factories.h"

#include "source/component/sender_factory.h"
#include "source/component/service/anti_phishing_service_impl.h"
#include "tova/object/ifaces.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_factory.h"
#include "tova/object/object_root.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

namespace {

// Factory of a class that is not built yet: every CreateInstance answers eNotImplemented.
class PendingClassFactory : public tova::ObjectRootEx<tova::NoServiceStrategy>,
                            public tova::object::Ifaces<tova::IObjectFactory> {
 public:
  tova::result_code_t CreateInstance(tova::IServiceLocator* /*locator*/, tova::iid_t /*iid*/,
                                     void** out) override {
    if (out == nullptr) return tova::eInvalidArgument;
    *out = nullptr;
    return tova::eNotImplemented;
  }
};

tova::result_code_t MakePendingClassFactory(tova::IServiceLocator* locator,
                                            tova::IObjectFactory** out) noexcept {
  return tova::MakeFactoryObject<PendingClassFactory>(locator, tova::IObjectFactory::IID,
                                                      reinterpret_cast<void**>(out));
}

using FactoryMaker = tova::result_code_t (*)(tova::IServiceLocator*, tova::IObjectFactory**);

struct ClassEntry {
  tova::clsid_t clsid;
  FactoryMaker make;
};

// A built class T enters as &tova::MakeObjectFactory<T>.
constexpr ClassEntry kClasses[] = {
    {kSessionFactoryClassId, &MakePendingClassFactory},
    {kAntiPhishingServiceClassId, &tova::MakeObjectFactory<AntiPhishingService>},
    {kSessionFactoryAuditModeClassId, &MakePendingClassFactory},
};

}  // namespace

tova::result_code_t GetObjectFactory(tova::IServiceLocator* locator, tova::clsid_t clsid,
                                     tova::IObjectFactory** out) noexcept {
  if (out == nullptr) return tova::eInvalidArgument;
  for (const ClassEntry& entry : kClasses) {
    if (entry.clsid == clsid) return entry.make(locator, out);
  }
  try {
    tova::result_code_t result = anti_phishing::CreateSenderFactory(locator, clsid, out);
    if (result != tova::eNotImplemented) return result;
  } catch (...) {
    return tova::ManageExceptionWithLocator(locator, tova::kObjectConstructionMessage);
  }
  *out = nullptr;
  return tova::eNotImplemented;
}

tova::result_code_t CanUnloadModule() noexcept {
  return tova::ModuleObjectCounter::Value() == 0 ? tova::sOk : tova::sFalse;
}

}  // namespace mardel
}  // namespace ostrel
