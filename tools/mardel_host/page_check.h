// One page checked the way a host checks it, shared by the scan and samples commands: a traffic
// session opened through a service that has its database set, the page appended in chunks, and
// the verdict, the verdict details and the Heuristic record read back. Every step is printed;
// the first failing one is kept. Main thread only.
#ifndef TOOLS_MARDEL_HOST_PAGE_CHECK_H_
#define TOOLS_MARDEL_HOST_PAGE_CHECK_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host_api/app_core/object_state.h"
#include "host_api/uf/anti_phishing.h"
#include "host_api/uf/sessions.h"
#include "tools/mardel_host/host_report.h"

namespace mardel_host {

// The page is handed to a session in chunks of at most this many bytes.
constexpr size_t kChunkSize = 1024;

// Records the first failing call; the check is complete while none failed.
class ScanSteps {
 public:
  // True when `result` succeeded; otherwise the call is kept as the failure.
  bool Check(const std::string& call, tova::result_code_t result) {
    if (TOVA_SUCCEEDED(result)) return true;
    if (m_failure.empty()) m_failure = call + ": " + Describe(result);
    return false;
  }
  void Fail(const std::string& what) {
    if (m_failure.empty()) m_failure = what;
  }
  bool Complete() const { return m_failure.empty(); }
  // The first failing call with its code and name; empty while complete.
  const std::string& Failure() const { return m_failure; }

 private:
  std::string m_failure;
};

// Calls `append` on each chunk of `page` of at most kChunkSize bytes; the first failure ends.
// Prints `name` with the page size, the number of chunks and the result.
template <typename Append>
tova::result_code_t AppendInChunks(const std::string& page, Append append, std::ostream& out,
                                   const char* name) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  tova::result_code_t result = tova::sOk;
  size_t chunks = 0;
  for (size_t at = 0; at < page.size() && TOVA_SUCCEEDED(result); at += kChunkSize, ++chunks) {
    const size_t size = std::min(kChunkSize, page.size() - at);
    result =
        append(uf::services::anti_phishing::heuristic::HtmlChunk{bytes + at, bytes + at + size});
  }
  out << name << "(" << page.size() << " bytes, " << chunks << " chunk(s) of at most " << kChunkSize
      << "): " << Describe(result) << '\n';
  return result;
}

struct TrafficVerdict {
  bool null_session = false;       // the service whitelisted the URL
  std::string verdict;             // the verdict details' verdict text; empty for the null session
  std::vector<std::string> rules;  // the triggered rules
};

// The traffic session for `url` through `service` with the header and chain given (either may
// be null), `page` appended in chunks; prints each step, the verdict line and the verdict form
// of the statistics. Failures are recorded in `steps`.
TrafficVerdict CheckTrafficPage(
    app_core::service_manager::IObjectState* service, const std::string& url,
    const std::string& page, uf::services::anti_phishing::heuristic::IHttpMessageHeader* header,
    uf::services::anti_phishing::heuristic::IServerCertificateChain* chain, ScanSteps& steps,
    std::ostream& out);

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_PAGE_CHECK_H_
