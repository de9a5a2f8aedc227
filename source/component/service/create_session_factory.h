// Creation of the engine-level session factory that the anti-phishing service owns once it
// has its storage. Called by AntiPhishingService::SetStorage; any thread.
#ifndef SOURCE_COMPONENT_SERVICE_CREATE_SESSION_FACTORY_H_
#define SOURCE_COMPONENT_SERVICE_CREATE_SESSION_FACTORY_H_

#include "host_api/ostrel/session_factory.h"
#include "host_api/tova/iservice_locator.h"

namespace ostrel {
namespace mardel {

// A new plain session factory made through the class's locator object factory, as its
// ISessionFactory3 with one reference for the caller. A failing creation throws
// tova::CheckResultFailedException "Expression failed" carrying the failure code.
ISessionFactory3* CreateSessionFactory(tova::IServiceLocator* locator);

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SERVICE_CREATE_SESSION_FACTORY_H_
