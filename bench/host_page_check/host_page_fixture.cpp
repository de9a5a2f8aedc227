/*
 * Loads the built module, reaches it through its one exported factory function and runs pages
 * through it over host interfaces. The constructor goes from class factory to service to session
 * factory and keeps the last two for the object's lifetime. A check then opens one session from
 * that factory, appends the page, asks for the verdict, then the heuristic information, and
 * releases the session. CheckPage and CheckPageTimed make these calls in the same order, so a
 * change to one belongs in the other or their figures stop describing the same work.
 */
#include "bench/host_page_check/host_page_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host_api/tova/iobject.h"
#include "host_api/uf/http_message_header.h"
#include "host_api/uf/sessions.h"
#include "testing/fake_host/fake_object.h"

namespace host_bench {
namespace {

namespace heuristic = uf::services::anti_phishing::heuristic;
using GetObjectFactoryFn = tova::result_code_t (*)(tova::IServiceLocator*, tova::clsid_t,
                                                   tova::IObjectFactory**);

constexpr tova::clsid_t kServiceClassId = 0x0b301cbf;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "host page check setup failed: %s\n", what);
  std::abort();
}

// Only negative codes count as failures; zero and positive ones pass. The cast prints the code's
// bit pattern, so -1 shows as 0xffffffff.
void Require(tova::result_code_t result, const char* what) {
  if (result >= 0) return;
  std::fprintf(stderr, "host page check: %s failed: 0x%08x\n", what, static_cast<unsigned>(result));
  std::abort();
}

// The response header of an HTML page. One per page, as a host has.
class HtmlHeader : public fake_host::FakeObject<heuristic::IHttpMessageHeader> {
 public:
  // The name must match exactly, in lower case. For another name the list is left as it was and
  // the call still succeeds.
  tova::result_code_t GetValues(const char* name,
                                tova::types::vector_t<tova::string8_t>* values) override {
    if (std::string_view(name) == "content-type") values->push_back(tova::string8_t("text/html"));
    return 0;
  }
};

}  // namespace

HostPageCheck::HostPageCheck(const database_builder::DatabaseSet& set, const char* modulePath) {
  m_host.locator.Register(app_core::service_manager::IStorageIoFactory::IID,
                          m_storage.AsIoFactory());
  // Per-page traces stay off, as on a host in normal operation.
  m_host.tracer.SetMaxLevel(300);
  m_host.tracer.OfferLevelSource(true);
  m_storage.Put(u"mardel_rule.dat", set.rule);
  m_storage.Put(u"mardel_hash.dat", set.hash);
  m_storage.Put(u"mardel_data.dat", set.data);

  // The argument wins over the environment variable, which wins over the path compiled in.
  // RTLD_NOW resolves symbols here, so an unresolved one fails setup and lazy binding stays out of
  // the timed calls.
  const char* path = modulePath != nullptr ? modulePath : std::getenv("MARDEL_BENCH_MODULE");
  m_module = dlopen(path != nullptr ? path : MARDEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  // dlerror() is evaluated on success too and may then be null, which is harmless because Require
  // returns before it prints.
  Require(m_module != nullptr, dlerror());
  auto getFactory = reinterpret_cast<GetObjectFactoryFn>(dlsym(m_module, "tovaGetObjectFactory"));
  Require(getFactory != nullptr, "tovaGetObjectFactory");
  tova::IObjectFactory* classFactory = nullptr;
  Require(getFactory(m_host.locator.AsPrimary(), kServiceClassId, &classFactory),
          "tovaGetObjectFactory");
  void* service = nullptr;
  Require(
      classFactory->CreateInstance(m_host.locator.AsPrimary(),
                                   app_core::service_manager::IStorageObjectState::IID, &service),
      "CreateInstance");
  classFactory->Release();
  m_service = static_cast<app_core::service_manager::IStorageObjectState*>(service);
  Require(m_service->SetStorage(&m_storage), "SetStorage");
  // A second interface of the same service, with a reference of its own, hence the two releases in
  // the destructor.
  Require(m_service->QueryInterface(heuristic::IHttpSessionFactory4::IID,
                                    reinterpret_cast<void**>(&m_factory)),
          "IHttpSessionFactory4");
}

HostPageCheck::~HostPageCheck() {
  // Both references go while m_storage and m_host still exist, since members are destroyed after
  // this body.
  m_factory->Release();
  m_service->Release();
  // The module stays mapped: unloading is the dlopen tests' business.
}

namespace {

// Returns a session whose one reference the caller must release. A page of 150,000 bytes goes in
// as chunks of 65,536, 65,536 and 18,928; an empty page makes no AppendHtml call.
heuristic::IHttpSession3* OpenAndAppend(heuristic::IHttpSessionFactory4* factory,
                                        HtmlHeader& header, const std::string& page) {
  heuristic::IHttpSession3* session = nullptr;
  Require(factory->CreateSessionWithHeaders(kPageUrl, &header, nullptr, &session),
          "CreateSessionWithHeaders");
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  for (size_t at = 0; at < page.size(); at += kChunkSize) {
    const size_t size = std::min(kChunkSize, page.size() - at);
    Require(session->AppendHtml(heuristic::HtmlChunk{bytes + at, bytes + at + size}), "AppendHtml");
  }
  return session;
}

// The "verdict" text of a statistics JSON.
std::string VerdictName(std::string_view json) {
  // Matches the key only without spaces around the colon. In {"verdict":"phishing"} the key is
  // found at 1 and is 11 long, so the text runs from 12 to the quote at 20. Without a closing
  // quote the rest of the JSON is returned.
  constexpr std::string_view kKey = "\"verdict\":\"";
  const size_t at = json.find(kKey);
  if (at == std::string_view::npos) return "?";
  const size_t begin = at + kKey.size();
  return std::string(json.substr(begin, json.find('"', begin) - begin));
}

// The session's heuristic verdict information, read through its first interface.
heuristic::Heuristic HeuristicInfo(heuristic::IHttpSession3* session) {
  heuristic::IHttpSession* first = nullptr;
  Require(session->QueryInterface(heuristic::IHttpSession::IID, reinterpret_cast<void**>(&first)),
          "IHttpSession");
  heuristic::Heuristic info;
  Require(first->GetHeuristicVerdictInfo(&info), "GetHeuristicVerdictInfo");
  // Gives back only the reference QueryInterface added, so the caller's later Release is the one
  // that tears the session down.
  first->Release();
  return info;
}

}  // namespace

bool HostPageCheck::CheckPage(const std::string& page, std::string* verdictName) const {
  // Declared before the session is opened, so that it outlives the session's release.
  HtmlHeader header;
  heuristic::IHttpSession3* session = OpenAndAppend(m_factory, header, page);
  heuristic::Verdict verdict;
  Require(session->GetVerdict(&verdict), "GetVerdict");
  // Fetched even when no name is wanted, so that a timed check includes the statistics JSON either
  // way.
  const heuristic::Heuristic info = HeuristicInfo(session);
  if (verdictName != nullptr) *verdictName = VerdictName(info.target.view());
  session->Release();
  return verdict.phishingDetected;
}

void HostPageCheck::CheckPageTimed(const std::string& page, CallSeconds& seconds) const {
  using Clock = std::chrono::steady_clock;
  // Each lap ends where the next begins, on a single clock reading: readings at 0, 3 and 10
  // microseconds give 3 to create and 7 to append. Times are added, not assigned, so the caller
  // can sum several runs in one CallSeconds and must start from zeros.
  auto lap = [last = Clock::now()](double& into) mutable {
    const Clock::time_point now = Clock::now();
    into += std::chrono::duration<double>(now - last).count();
    last = now;
  };
  HtmlHeader header;
  heuristic::IHttpSession3* session = nullptr;
  Require(m_factory->CreateSessionWithHeaders(kPageUrl, &header, nullptr, &session),
          "CreateSessionWithHeaders");
  lap(seconds.create);
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  for (size_t at = 0; at < page.size(); at += kChunkSize) {
    const size_t size = std::min(kChunkSize, page.size() - at);
    Require(session->AppendHtml(heuristic::HtmlChunk{bytes + at, bytes + at + size}), "AppendHtml");
  }
  lap(seconds.append);
  heuristic::Verdict verdict;
  Require(session->GetVerdict(&verdict), "GetVerdict");
  lap(seconds.verdict);
  // The discarded result is destroyed at the end of this statement, so its destruction counts as
  // info and not as release.
  HeuristicInfo(session);
  lap(seconds.info);
  session->Release();
  lap(seconds.release);
}

}  // namespace host_bench
