// One page check as a host makes it (a traffic session of the anti-phishing service, the page
// in chunks, the verdict, the verdict information and the six records of its provider, the
// releases) with the Nth allocation of the module failing, for every N until the check needs
// no more. The engine is linked into this binary, whose operator new and operator delete (every
// form) are replaced: an allocation counts when the test thread is inside a call into the
// module and not inside a call back into the host; the host allocator's blocks count too.
//
// Every run must end the way the host can live with: each call answers a code (no exception
// leaves it), a call that failed answers as without the failure when asked once more (nothing
// is left half-built), the answers the host reads are those of a run without failures, and
// after the releases the module holds no block it allocated, no object and no host reference.
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/html_session.h"
#include "host_api/ostrel/session_factory.h"
#include "host_api/uf/anti_phishing.h"
#include "host_api/uf/sessions.h"
#include "host_api/uf/verdict_info_provider.h"
#include "source/component/object_factories.h"
#include "source/component/service/anti_phishing_service_impl.h"
#include "source/component/tests/service_test_support.h"
#include "testing/fake_host/fake_certificate.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_http_message_header.h"
#include "testing/fake_host/fake_storage.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace {

// The failing heap: counts the allocations of the module's calls and fails the one chosen.
namespace heap {

thread_local bool t_counted = false;  // the test thread is inside a call into the module

long g_count = 0;   // counted allocations since Arm
long g_failAt = 0;  // the one that fails; 0: none
bool g_failed = false;
bool g_traced = false;  // the failing allocation prints where it was made

void PrintStack() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  __sanitizer_print_stack_trace();
#endif
}

// Blocks allocated while counted and not yet freed, kept in memory of their own.
template <typename T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <typename U>
  MallocAllocator(const MallocAllocator<U>&) {}
  T* allocate(size_t n) {
    void* block = std::malloc(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { std::free(block); }
  bool operator==(const MallocAllocator&) const { return true; }
  bool operator!=(const MallocAllocator&) const { return false; }
};
using BlockSet =
    std::unordered_set<void*, std::hash<void*>, std::equal_to<void*>, MallocAllocator<void*>>;
std::mutex g_liveMutex;

// Never destroyed: operator delete may run after every static destructor.
BlockSet& Live() {
  static BlockSet* const live = new (std::malloc(sizeof(BlockSet))) BlockSet();
  return *live;
}

void Arm(long failAt, bool traced = false) {
  g_count = 0;
  g_failAt = failAt;
  g_failed = false;
  g_traced = traced;
  std::lock_guard<std::mutex> lock(g_liveMutex);
  Live().clear();
}

size_t LiveBlocks() {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  return Live().size();
}

// Whether the allocation being made now is the one that fails.
bool FailsNow() {
  if (!t_counted) return false;
  if (++g_count != g_failAt) return false;
  g_failed = true;
  if (g_traced) PrintStack();
  return true;
}

void* Allocate(size_t size, size_t alignment) {
  if (FailsNow()) return nullptr;
  void* block = nullptr;
  if (alignment == 0) {
    block = std::malloc(size == 0 ? 1 : size);
  } else {
    block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  }
  if (block != nullptr && t_counted) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    Live().insert(block);
  }
  return block;
}

void* AllocateOrThrow(size_t size, size_t alignment) {
  void* block = Allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Free(void* block) {
  if (block == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    Live().erase(block);
  }
  std::free(block);
}

// Marks a call into the module (its allocations count) or back into the host (they do not).
class Scope {
 public:
  explicit Scope(bool counted) : m_saved(t_counted) { t_counted = counted; }
  ~Scope() { t_counted = m_saved; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  bool m_saved;
};

}  // namespace heap
}  // namespace

void* operator new(std::size_t size) { return heap::AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return heap::AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return heap::Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return heap::Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return heap::AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return heap::AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return heap::Allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return heap::Allocate(size, static_cast<size_t>(alignment));
}
void operator delete(void* block) noexcept { heap::Free(block); }
void operator delete[](void* block) noexcept { heap::Free(block); }
void operator delete(void* block, std::size_t) noexcept { heap::Free(block); }
void operator delete[](void* block, std::size_t) noexcept { heap::Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { heap::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { heap::Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { heap::Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { heap::Free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { heap::Free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { heap::Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  heap::Free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  heap::Free(block);
}

namespace {

namespace heuristic = uf::services::anti_phishing::heuristic;

// The host's objects as the module sees them: each call goes to a fake outside the count,
// since what the fake allocates is the host's; the host allocator's blocks are the module's and
// count (a failing one answers null).
class HostAllocator : public fake_host::FakeObject<tova::IAllocator> {
 public:
  explicit HostAllocator(tova::IAllocator* host) : m_host(host) {}
  void* Alloc(size_t size) override {
    if (heap::FailsNow()) return nullptr;
    heap::Scope host(false);
    return m_host->Alloc(size);
  }
  void* Realloc(void* pointer, size_t size) override {
    if (heap::FailsNow()) return nullptr;
    heap::Scope host(false);
    return m_host->Realloc(pointer, size);
  }
  void Free(void* pointer) override {
    heap::Scope host(false);
    m_host->Free(pointer);
  }

 private:
  tova::IAllocator* m_host;
};

class HostTracer : public fake_host::FakeObject<tova::ITracer, tova::trace::ITraceLevelSource> {
 public:
  explicit HostTracer(fake_host::FakeTracer* host) : m_host(host) {}
  tova::result_code_t AllocRecord(uint32_t level, char** record, size_t size) override {
    heap::Scope host(false);
    return m_host->AllocRecord(level, record, size);
  }
  tova::result_code_t CommitRecord(char* buffer, size_t length) override {
    heap::Scope host(false);
    return m_host->CommitRecord(buffer, length);
  }
  const uint32_t* GetMaxLevel() override { return m_host->GetMaxLevel(); }

 private:
  fake_host::FakeTracer* m_host;
};

class HostLocator : public fake_host::FakeObject<tova::IServiceLocator> {
 public:
  explicit HostLocator(tova::IServiceLocator* host) : m_host(host) {}
  tova::result_code_t GetInterface(tova::iid_t iid, uint32_t serviceKey, void** out) override {
    heap::Scope host(false);
    return m_host->GetInterface(iid, serviceKey, out);
  }

 private:
  tova::IServiceLocator* m_host;
};

class HostHeader : public fake_host::FakeObject<heuristic::IHttpMessageHeader> {
 public:
  explicit HostHeader(heuristic::IHttpMessageHeader* host) : m_host(host) {}
  tova::result_code_t GetValues(const char* name,
                                tova::types::vector_t<tova::string8_t>* values) override {
    heap::Scope host(false);
    return m_host->GetValues(name, values);
  }

 private:
  heuristic::IHttpMessageHeader* m_host;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Bundled samples, PHISHING under set B: the market article by a substring, the message
// centre page by its template. Both come with a leaf certificate.
struct Sample {
  const char* url;
  const char* page;
};
constexpr Sample kArticle = {"https://news.harbour.test/winter-market", "article.html"};
constexpr Sample kTemplatePage = {"https://inbox.nordbank-notice.test/open", "template_fit.html"};
constexpr char kContentType[] = "text/html; charset=utf-8";
constexpr size_t kChunkSize = 256;
constexpr tova::result_code_t kEscaped = static_cast<tova::result_code_t>(0x8fffffffu);

std::string Text(const tova::string8_t& text) { return std::string(text.data(), text.size()); }

std::string Hex(const heuristic::Hash& hash) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : hash) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

template <typename Texts>
std::string Join(const Texts& texts) {
  std::string joined;
  for (const auto& text : texts) joined += " " + Text(text);
  return joined;
}

std::string Describe(const heuristic::VerdictInfo& info) {
  std::ostringstream out;
  out << Text(info.verdict) << " silent " << info.silentVerdict << " stamp " << info.dbstamp
      << " commit " << Text(info.dbCommit) << " version " << Text(info.moduleVersion) << " time "
      << info.dbTimestamp << " target " << Text(info.target);
  return out.str();
}

std::string Describe(const heuristic::TriggeredItems& items) {
  std::ostringstream out;
  for (const auto& rule : items.rules) {
    out << " rule " << Text(rule.name) << " " << rule.isWhite << rule.isSilent;
  }
  out << " matches" << Join(items.matches) << " substrings";
  for (const auto& hash : items.substrings) out << " " << Hex(hash);
  out << " silent";
  for (const auto& hash : items.silentSubstrings) out << " " << Hex(hash);
  return out.str();
}

std::string Describe(const heuristic::TriggeredItemsMeta& meta) {
  return "attacks" + Join(meta.attackTypes) + " kits" + Join(meta.phishkits) + " targets" +
         Join(meta.targetedOrganizations) + " stolen" + Join(meta.stolenDataTypes);
}

std::string Describe(const heuristic::OptionalHtmlInfo& html) {
  if (!html.has_value()) return "none";
  return Hex(html->htmlHash) + " " + Hex(html->htmlNormalizedHash) + " " +
         Hex(html->sashimiFullHash) + " " + std::to_string(html->sashimiFullLength) + " " +
         Hex(html->sashimiLiteHash) + " " + std::to_string(html->sashimiLiteLength) + " " +
         Text(html->pageLanguage);
}

std::string Describe(const heuristic::OptionalLeafCertificateInfo& leaf) {
  if (!leaf.has_value()) return "none";
  std::string text = Hex(leaf->hash) + " " + Text(leaf->issuerCn) + " " + Text(leaf->subjectCn) +
                     " " + Text(leaf->subjectO);
  for (const auto& group : leaf->subjectAltNames) {
    text +=
        " " + std::to_string(group.type) + "/" + std::to_string(group.total) + Join(group.values);
  }
  return text;
}

// One page check: what the host read, the verdict among it, and what went wrong on the way.
struct Road {
  std::string answers;
  std::string verdict;
  std::vector<std::string> faults;
};

// The verdict name a statistics JSON gives.
std::string VerdictOf(const std::string& json) {
  const std::string key = "\"verdict\":\"";
  const size_t begin = json.find(key);
  if (begin == std::string::npos) return std::string();
  const size_t end = json.find('"', begin + key.size());
  return json.substr(begin + key.size(), end - begin - key.size());
}

class PageRoadTest : public ::testing::Test {
 protected:
  using RoadFunction = std::function<void(Road&)>;

  void SetUp() override {
    host.locator.Register(tova::IAllocator::IID, allocator.AsPrimary());
    host.locator.Register(tova::ITracer::IID, tracer.AsPrimary());
    host.locator.Register(app_core::service_manager::IStorageIoFactory::IID, storage.AsIoFactory());
    host.tracer.SetMaxLevel(800);
    const std::string set = std::string(MARDEL_SAMPLE_SETS_DIR) + "/set_b/";
    for (const char16_t* name : {u"mardel_rule.dat", u"mardel_hash.dat", u"mardel_data.dat"}) {
      const std::u16string wide(name);
      storage.Put(wide, ReadFile(set + std::string(wide.begin(), wide.end())));
    }
    leaf.SetDer(ReadFile(std::string(MARDEL_CERTIFICATES_DIR) + "/leaf_v3.der"));
    fakeHeader.Add("Content-Type", kContentType);
  }

  void TearDown() override {
    sessions.reset();
    factory.reset();
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
    EXPECT_TRUE(host.Balanced());
    EXPECT_EQ(allocator.RefCount() + tracer.RefCount() + locator.RefCount(), 0);
    EXPECT_EQ(storage.LiveReferences(), 0);
  }

  // An object of class `clsid` as `Interface`, given the storage.
  template <typename Interface>
  void Create(tova::clsid_t clsid, tova::ObjectPtr<Interface>& object) {
    tova::ObjectPtr<tova::IObjectFactory> classFactory;
    ASSERT_EQ(ostrel::mardel::GetObjectFactory(locator.AsPrimary(), clsid, classFactory.put()),
              tova::sOk);
    ASSERT_EQ(classFactory->CreateInstance(locator.AsPrimary(), Interface::IID, object.put_void()),
              tova::sOk);
    tova::ObjectPtr<app_core::service_manager::IStorageObjectState> state;
    ASSERT_EQ(object->QueryInterface(state->IID, state.put_void()), tova::sOk);
    ASSERT_EQ(state->SetStorage(&storage), tova::sOk);
  }

  // The road over `sample` without failures (after one run that fills what the module keeps
  // for good), then once with each of its allocations failing.
  void WalkEveryAllocation(const Sample& sample, const RoadFunction& road) {
    url = sample.url;
    page = ReadFile(std::string(MARDEL_SAMPLES_SOURCE_DIR) + "/pages/" + sample.page);
    heap::Arm(0);
    Run(road);
    heap::Arm(0);
    const Road reference = Run(road);
    const long allocations = heap::g_count;
    ASSERT_TRUE(reference.faults.empty()) << reference.faults.front();
    ASSERT_EQ(reference.verdict, "PHISHING") << reference.answers;
    ASSERT_GT(allocations, 100);

    // A check that runs out of memory after the matchers started answers UNKNOWN, the same
    // answers each time.
    std::string unknown;
    long runs = 0;
    long unknownRuns = 0;
    for (long n = 1; !HasFailure(); ++n) {
      heap::Arm(n);
      const Road run = Run(road);
      if (!heap::g_failed) break;
      ++runs;
      host.tracer.Clear();
      for (const std::string& fault : run.faults) {
        ADD_FAILURE() << "allocation " << n << ": " << fault;
      }
      if (HasFailure() || run.answers == reference.answers) continue;
      if (run.verdict == "UNKNOWN" && (unknown.empty() || run.answers == unknown)) {
        unknown = run.answers;
        ++unknownRuns;
        continue;
      }
      ADD_FAILURE() << "allocation " << n << " answered\n"
                    << run.answers << "in place of\n"
                    << reference.answers;
    }
    if (HasFailure()) {
      std::printf("allocation %ld, the last one failed, was made at:\n", heap::g_failAt);
      heap::Arm(heap::g_failAt, true);
      Run(road);
      return;
    }
    EXPECT_EQ(runs, allocations);
    std::printf("%ld allocations, each failed once; %ld checks answered UNKNOWN\n", runs,
                unknownRuns);
  }

  // One road, and what it left behind.
  Road Run(const RoadFunction& road) {
    Road run;
    const uint32_t objects = tova::ModuleObjectCounter::Value();
    const size_t blocks = host.allocator.LiveBlocks();
    road(run);
    if (heap::LiveBlocks() != 0) {
      run.faults.push_back(std::to_string(heap::LiveBlocks()) + " blocks left allocated");
    }
    if (tova::ModuleObjectCounter::Value() != objects) run.faults.push_back("objects left");
    if (host.allocator.LiveBlocks() != blocks) run.faults.push_back("host blocks left");
    if (fakeHeader.RefCount() + header.RefCount() + chain.RefCount() + leaf.RefCount() != 0) {
      run.faults.push_back("host references left");
    }
    return run;
  }

  // One host-facing call with its allocations counted; a failed one is asked once more, with
  // every allocation granted, and must then answer as a run without failures does.
  template <typename Call>
  tova::result_code_t Ask(const std::string& name, Road& road, Call call) {
    tova::result_code_t result = Once(name, road, call);
    if (TOVA_FAILED(result)) {
      const tova::result_code_t first = result;
      result = Once(name + " again", road, call);
      if (first != result && first != tova::eOutOfMemory && first != kEscaped) {
        road.faults.push_back(name + ": out of memory answered " + std::to_string(first));
      }
    }
    road.answers += name + ": " + std::to_string(result) + "\n";
    return result;
  }

  template <typename Call>
  tova::result_code_t Once(const std::string& name, Road& road, Call call) {
    try {
      heap::Scope module(true);
      return call();
    } catch (...) {
      road.faults.push_back(name + ": an exception left the call");
      return kEscaped;
    }
  }

  template <typename Object>
  void Release(const std::string& name, Road& road, tova::ObjectPtr<Object>& object) {
    Once(name + " release", road, [&] {
      object.reset();
      return tova::sOk;
    });
  }

  // Calls `append` for each chunk of the page.
  template <typename Append>
  void AppendPage(const std::string& name, Road& road, Append append) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
    for (size_t at = 0; at < page.size(); at += kChunkSize) {
      const heuristic::HtmlChunk chunk{bytes + at, bytes + std::min(at + kChunkSize, page.size())};
      Ask(name, road, [&] { return append(chunk); });
    }
  }

  // As a host checks a page it is shown for the first time: a traffic session of the service
  // (its URL not yet in the whitelist cache), the verdict, the verdict information and the
  // provider's six records.
  void TrafficRoad(Road& road) {
    ostrel::mardel::UrlWhitelistCache& cache = ostrel::mardel::AntiPhishingServiceTestPeer::Cache(
        static_cast<ostrel::mardel::AntiPhishingService*>(sessions.get()));
    cache.Clear();
    tova::ObjectPtr<heuristic::IHttpSession3> session;
    tova::ObjectPtr<heuristic::IHttpSession> first;
    tova::ObjectPtr<heuristic::IHeuristicVerdictInfoProvider> provider;
    Ask("CreateSessionWithHeaders", road, [&] {
      return sessions->CreateSessionWithHeaders(url.c_str(), &header, &chain, session.put());
    });
    if (session) {
      AppendPage("AppendHtml", road, [&](const auto& chunk) { return session->AppendHtml(chunk); });
      heuristic::Verdict verdict;
      Ask("GetVerdict", road, [&] { return session->GetVerdict(&verdict); });
      road.answers += std::to_string(verdict.phishingDetected) +
                      std::to_string(verdict.confirmedVerdict) + "\n";
      heuristic::Heuristic info;
      Ask("QueryInterface", road,
          [&] { return session->QueryInterface(heuristic::IHttpSession::IID, first.put_void()); });
      if (first) {
        Ask("GetHeuristicVerdictInfo", road, [&] { return first->GetHeuristicVerdictInfo(&info); });
      }
      road.answers += std::to_string(info.silentVerdict) + " " + std::to_string(info.dbstamp) +
                      " " + Text(info.target) + "\n";
      Ask("GetHeuristicVerdictInfoProvider", road,
          [&] { return session->GetHeuristicVerdictInfoProvider(provider.put()); });
    }
    if (provider) AskProvider(*provider.get(), road);
    Release("provider", road, provider);
    Release("first", road, first);
    Release("session", road, session);
    cache.Clear();  // the answer the service keeps
  }

  void AskProvider(heuristic::IHeuristicVerdictInfoProvider& provider, Road& road) {
    bool detected = false;
    Ask("GetPhishingDetected", road, [&] { return provider.GetPhishingDetected(&detected); });
    heuristic::VerdictInfo info;
    Ask("GetHeuristicVerdictInfo", road, [&] { return provider.GetHeuristicVerdictInfo(&info); });
    heuristic::TriggeredItems items;
    Ask("GetTriggeredItems", road, [&] { return provider.GetTriggeredItems(&items); });
    heuristic::TriggeredItemsMeta meta;
    Ask("GetTriggeredItemsMeta", road, [&] { return provider.GetTriggeredItemsMeta(&meta); });
    heuristic::OptionalHtmlInfo html;
    Ask("GetHtmlInfo", road, [&] { return provider.GetHtmlInfo(&html); });
    heuristic::OptionalLeafCertificateInfo leafInfo;
    Ask("GetLeafCertInfo", road, [&] { return provider.GetLeafCertInfo(&leafInfo); });
    road.verdict = Text(info.verdict);
    road.answers += std::to_string(detected) + "\n" + Describe(info) + "\n" + Describe(items) +
                    "\n" + Describe(meta) + "\n" + Describe(html) + "\n" + Describe(leafInfo) +
                    "\n";
  }

  // As the scan of the command-line host asks for the detailed statistics: an HTML session of
  // the audit-mode session factory and its detailed verdict (a check of its own, deoptimised).
  void DetailRoad(Road& road) {
    tova::ObjectPtr<ostrel::mardel::IHtmlSession> session;
    tova::ObjectPtr<ostrel::mardel::detail::IHtmlSession> detail;
    Ask("CreateSession", road,
        [&] { return factory->CreateSession(url.c_str(), &header, &chain, true, session.put()); });
    if (session) {
      AppendPage("AddHtmlChunk", road,
                 [&](const auto& chunk) { return session->AddHtmlChunk(chunk); });
      Ask("QueryInterface", road,
          [&] { return session->QueryInterface(detail->IID, detail.put_void()); });
    }
    ostrel::mardel::HtmlSessionVerdict2 verdict;
    if (detail) Ask("GetVerdictDetail", road, [&] { return detail->GetVerdictDetail(&verdict); });
    road.verdict = VerdictOf(Text(verdict.statistics));
    road.answers += std::to_string(verdict.phishingDetected) +
                    std::to_string(verdict.silentVerdict) + " " + Text(verdict.statistics) + "\n";
    Release("detail", road, detail);
    Release("session", road, session);
  }

  fake_host::FakeHost host;
  HostAllocator allocator{&host.allocator};
  HostTracer tracer{&host.tracer};
  HostLocator locator{host.locator.AsPrimary()};
  fake_host::FakeStorage storage;
  fake_host::FakeHttpMessageHeader fakeHeader;
  HostHeader header{&fakeHeader};
  // The chain and its leaf allocate nothing from the heap: the module gets them as they are.
  fake_host::FakeServerCertificate leaf;
  fake_host::FakeServerCertificateChain chain{&leaf};
  std::string url;
  std::string page;
  tova::ObjectPtr<heuristic::IHttpSessionFactory4> sessions;
  tova::ObjectPtr<ostrel::mardel::ISessionFactory3> factory;
};

TEST_F(PageRoadTest, EveryAllocationOfATrafficSessionMayFail) {
  Create(ostrel::mardel::kAntiPhishingServiceClassId, sessions);
  WalkEveryAllocation(kArticle, [this](Road& road) { TrafficRoad(road); });
}

TEST_F(PageRoadTest, EveryAllocationOfAnAuditModeHtmlSessionMayFail) {
  Create(ostrel::mardel::kSessionFactoryAuditModeClassId, factory);
  WalkEveryAllocation(kTemplatePage, [this](Road& road) { DetailRoad(road); });
}

}  // namespace
