/*
 * Finds the factory for a class id and reports whether the module still has live objects.
 * GetObjectFactory searches the fixed table first and asks CreateSenderFactory only for an id not
 * found there.
 */
#include "source/component/object_factories.h"

#include "source/component/sender_factory.h"
#include "source/component/service/anti_phishing_service_impl.h"
#include "source/component/session_factory_impl.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_factory.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

namespace {

using FactoryMaker = tova::result_code_t (*)(tova::IServiceLocator*, tova::IObjectFactory**);

struct ClassEntry {
  tova::clsid_t clsid;
  FactoryMaker make;
};

// A new class of the module needs just an entry here; its id must differ from the others, as the
// first match wins.
constexpr ClassEntry kClasses[] = {
    {kSessionFactoryClassId, &tova::MakeObjectFactory<SessionFactory>},
    {kAntiPhishingServiceClassId, &tova::MakeObjectFactory<AntiPhishingService>},
    {kSessionFactoryAuditModeClassId, &tova::MakeObjectFactory<detail::SessionFactoryAuditMode>},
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
    // Only eNotImplemented means the id is unknown there too. Any other code, a failure included,
    // is the final answer and goes back unchanged.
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
