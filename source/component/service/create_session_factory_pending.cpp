// Stands in for the session factory until the class is built: every creation fails with
// eNotImplemented. Alone in its file so that a test can link its own CreateSessionFactory;
// delete this file when the session factory brings the real one.
#include "source/component/service/create_session_factory.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

namespace {
constexpr char kSourceFile[] = "source/component/service/create_session_factory_pending";
}  // namespace

ISessionFactory3* CreateSessionFactory(tova::IServiceLocator* /*locator*/) {
  throw tova::CheckResultFailedException({kSourceFile, __LINE__}, "Expression failed",
                                         tova::eNotImplemented);
}

}  // namespace mardel
}  // namespace ostrel
