// Alone in its file so that a test can link its own CreateSessionFactory.
#include "source/component/service/create_session_factory.h"

#include "source/component/session_factory_impl.h"
#include "tova/object/object.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

namespace {
constexpr char kSourceFile[] = "source/component/service/create_session_factory";
}  // namespace

ISessionFactory3* CreateSessionFactory(tova::IServiceLocator* locator) {
  using Creator = tova::Object<SessionFactory, tova::LocatorObjectFactory>;
  Creator* object = nullptr;
  tova::result_code_t result = Creator::Create(locator, &object);
  if (result < 0) {
    throw tova::CheckResultFailedException({kSourceFile, __LINE__}, "Expression failed", result);
  }
  ISessionFactory3* factory = object->As<ISessionFactory3>();
  factory->AddRef();
  object->Release();
  return factory;
}

}  // namespace mardel
}  // namespace ostrel
