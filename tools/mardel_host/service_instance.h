// Pieces the module-driving commands share: creating one anti-phishing service instance or one
// session factory the way the host does, giving either a database storage, opening a traffic
// session through the service, and printing a session's Verdict and Heuristic records. Each
// step prints its result. Main thread only.
#ifndef TOOLS_MARDEL_HOST_SERVICE_INSTANCE_H_
#define TOOLS_MARDEL_HOST_SERVICE_INSTANCE_H_

#include <ostream>
#include <string>

#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/session_factory.h"
#include "host_api/uf/anti_phishing.h"
#include "host_api/uf/verdict_records.h"
#include "tools/mardel_host/host_services.h"
#include "tools/mardel_host/loaded_module.h"

namespace mardel_host {

// The module's classes the commands create.
constexpr tova::clsid_t kServiceClassId = 0x0b301cbf;
constexpr tova::clsid_t kSessionFactoryClassId = 0xc8de99fc;
constexpr tova::clsid_t kAuditSessionFactoryClassId = 0x3ec85b27;

// One service instance as its IObjectState (one reference), or null; the result is printed
// after `name`.
app_core::service_manager::IObjectState* CreateService(const LoadedModule& module,
                                                       HostServices& host, const char* name,
                                                       std::ostream& out);

// A session factory of class `classId` as its ISessionFactory3 (one reference), or null; the
// result is printed after `name`.
ostrel::mardel::ISessionFactory3* CreateSessionFactory(const LoadedModule& module,
                                                       HostServices& host, tova::clsid_t classId,
                                                       const char* name, std::ostream& out);

// SetStorage of `object` (a service or a session factory) over `storage`; the result is printed
// after "SetStorage(<label>)".
tova::result_code_t GiveStorage(tova::IObject* object, DirectoryStorage& storage,
                                const std::string& label, std::ostream& out);

// A traffic session for `url` through the service's IHttpSessionFactory4, with the message
// header and certificate chain given (either may be null); the result is printed. Null when a
// step failed, with its code in `*result`.
uf::services::anti_phishing::heuristic::IHttpSession3* CreateTrafficSession(
    app_core::service_manager::IObjectState* service, const std::string& url,
    uf::services::anti_phishing::heuristic::IHttpMessageHeader* header,
    uf::services::anti_phishing::heuristic::IServerCertificateChain* chain, std::ostream& out,
    tova::result_code_t* result);

void PrintVerdict(tova::result_code_t result,
                  const uf::services::anti_phishing::heuristic::Verdict& verdict,
                  std::ostream& out);
// With `withTarget` false the statistics text of `target` is left out.
void PrintHeuristic(tova::result_code_t result,
                    const uf::services::anti_phishing::heuristic::Heuristic& info,
                    std::ostream& out, bool withTarget = true);

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_SERVICE_INSTANCE_H_
