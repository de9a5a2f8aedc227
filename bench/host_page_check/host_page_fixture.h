// The page check as a host runs it, for the host-side benchmarks: libmardel.so opened with
// dlopen (exported names only), one anti-phishing service on the fake host given a database
// set (SetStorage), and one page's road through it. Also the two database sets the benchmarks
// compare (sample set A and a generated set of 100,000 items and 1,000 rules) and pages of a
// given size made by repeating sample content. Setup failures abort: they are not figures.
// After construction `CheckPage` may be called from any number of threads at once.
#ifndef BENCH_HOST_PAGE_CHECK_HOST_PAGE_FIXTURE_H_
#define BENCH_HOST_PAGE_CHECK_HOST_PAGE_FIXTURE_H_

#include <cstddef>
#include <string>

#include "host_api/app_core/object_state.h"
#include "host_api/uf/anti_phishing.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_storage.h"
#include "tools/database_builder/database_builder.h"

namespace host_bench {

inline constexpr size_t kChunkSize = 64 * 1024;
// Not among the trusted domains of either set, so every page gets the whole check.
inline constexpr char kPageUrl[] = "https://secure-login.example-payments.test/account/verify";

class HostPageCheck {
 public:
  explicit HostPageCheck(const database_builder::DatabaseSet& set);
  ~HostPageCheck();
  HostPageCheck(const HostPageCheck&) = delete;
  HostPageCheck& operator=(const HostPageCheck&) = delete;

  // Creates a traffic session for kPageUrl with a "text/html" header, appends `page` in
  // kChunkSize chunks, asks GetVerdict and GetHeuristicVerdictInfo and releases the session.
  // Returns phishingDetected; aborts when a call fails.
  bool CheckPage(const std::string& page) const;
  // The same check, answering the "verdict" text of the statistics JSON (for the labels).
  std::string Verdict(const std::string& page) const;

 private:
  void* m_module = nullptr;
  fake_host::FakeHost m_host;
  fake_host::FakeStorage m_storage;
  app_core::service_manager::IStorageObjectState* m_service = nullptr;
  uf::services::anti_phishing::heuristic::IHttpSessionFactory4* m_factory = nullptr;
};

// Sample set A, from the built sample sets.
const database_builder::DatabaseSet& SampleSetA();
// 100,000 data items (trusted domains, included and exact substrings, URLs, patterns), 1,000
// hash records and 1,000 rules (V1 rules over the builtin matches, V2 rule trees), described in
// JSON and built with the database builder.
const database_builder::DatabaseSet& GeneratedSet();

// A page of at least `bytes` bytes: the sample article page's head, its body content repeated.
std::string RepeatedPage(size_t bytes);

}  // namespace host_bench

#endif  // BENCH_HOST_PAGE_CHECK_HOST_PAGE_FIXTURE_H_
