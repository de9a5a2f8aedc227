// Pieces the service-driving commands share: creating one anti-phishing service instance the
// way the host does, and printing a session's Verdict and Heuristic records. Main thread only.
#ifndef TOOLS_MARDEL_HOST_SERVICE_INSTANCE_H_
#define TOOLS_MARDEL_HOST_SERVICE_INSTANCE_H_

#include <ostream>

#include "host_api/app_core/object_state.h"
#include "host_api/uf/verdict_records.h"
#include "tools/mardel_host/host_services.h"
#include "tools/mardel_host/loaded_module.h"

namespace mardel_host {

// One service instance as its IObjectState (one reference), or null; the result is printed
// after `name`.
app_core::service_manager::IObjectState* CreateService(const LoadedModule& module,
                                                       HostServices& host, const char* name,
                                                       std::ostream& out);

void PrintVerdict(tova::result_code_t result,
                  const uf::services::anti_phishing::heuristic::Verdict& verdict,
                  std::ostream& out);
void PrintHeuristic(tova::result_code_t result,
                    const uf::services::anti_phishing::heuristic::Heuristic& info,
                    std::ostream& out);

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_SERVICE_INSTANCE_H_
