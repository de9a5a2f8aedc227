// The page check as a host runs it, for the host-side benchmarks: libmardel.so opened with
// dlopen (exported names only), one anti-phishing service on the fake host given a database
// set (SetStorage), and one page's road through it. Setup failures abort: they are not figures.
// After construction `CheckPage` may be called from any number of threads at once.
#ifndef BENCH_HOST_PAGE_CHECK_HOST_PAGE_FIXTURE_H_
#define BENCH_HOST_PAGE_CHECK_HOST_PAGE_FIXTURE_H_

#include <cstddef>
#include <string>

#include "bench/host_page_check/bench_sets.h"
#include "host_api/app_core/object_state.h"
#include "host_api/uf/anti_phishing.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_storage.h"
#include "tools/database_builder/database_builder.h"

namespace host_bench {

inline constexpr size_t kChunkSize = 64 * 1024;

class HostPageCheck {
 public:
  // MARDEL_BENCH_MODULE names another build of the module, for before-and-after figures;
  // `modulePath`, when given, names the module instead.
  explicit HostPageCheck(const database_builder::DatabaseSet& set,
                         const char* modulePath = nullptr);
  ~HostPageCheck();
  HostPageCheck(const HostPageCheck&) = delete;
  HostPageCheck& operator=(const HostPageCheck&) = delete;

  // Creates a traffic session for kPageUrl with a "text/html" header, appends `page` in
  // kChunkSize chunks, asks GetVerdict and GetHeuristicVerdictInfo (the statistics JSON) and
  // releases the session. Returns phishingDetected and, when asked, the JSON's "verdict" text;
  // aborts when a call fails.
  bool CheckPage(const std::string& page, std::string* verdictName = nullptr) const;

  // The same check with the steady-clock seconds of each host call added to `seconds`.
  struct CallSeconds {
    double create = 0;   // CreateSessionWithHeaders
    double append = 0;   // every AppendHtml
    double verdict = 0;  // GetVerdict (the engine check)
    double info = 0;     // QueryInterface and GetHeuristicVerdictInfo (the statistics JSON)
    double release = 0;  // the session's last Release (its teardown)
  };
  void CheckPageTimed(const std::string& page, CallSeconds& seconds) const;

 private:
  void* m_module = nullptr;
  fake_host::FakeHost m_host;
  fake_host::FakeStorage m_storage;
  app_core::service_manager::IStorageObjectState* m_service = nullptr;
  uf::services::anti_phishing::heuristic::IHttpSessionFactory4* m_factory = nullptr;
};

}  // namespace host_bench

#endif  // BENCH_HOST_PAGE_CHECK_HOST_PAGE_FIXTURE_H_
