// Helpers of the host scenario tests: the built libmardel.so opened with dlopen, the bundled
// sample pages and their two database sets served by fake host storages, service instances
// made through the module's own factory, and one page's road through a session (chunks in,
// verdict, verdict information and its provider out), reduced to the verdict text the host
// sees and the identity of the database set that answered.
// Samples are read by each test before its threads start; a PageCheck is used by one thread,
// any number of them at once.
#ifndef SOURCE_COMPONENT_TESTS_HOST_SCENARIO_SUPPORT_H_
#define SOURCE_COMPONENT_TESTS_HOST_SCENARIO_SUPPORT_H_

#include <dlfcn.h>
#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_api/app_core/journal_info.h"
#include "host_api/app_core/object_state.h"
#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"
#include "host_api/uf/anti_phishing.h"
#include "host_api/uf/sessions.h"
#include "testing/fake_host/fake_certificate.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_http_message_header.h"
#include "testing/fake_host/fake_storage.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace host_scenario {

namespace heuristic = uf::services::anti_phishing::heuristic;
using app_core::service_manager::IStorageIoFactory;

constexpr tova::clsid_t kServiceClass = 0x0b301cbf;
constexpr char kNullSession[] = "null-session";
// The two bundled database sets, by index.
enum SetIndex { kSetA = 0, kSetB = 1 };
constexpr const char* kSetNames[] = {"set_a", "set_b"};

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
    throw std::runtime_error("bad JSON: " + errors);
  }
  return value;
}

// The host part of a URL ("https://user@a.b:8080/x" gives "a.b").
inline std::string HostOf(const std::string& url) {
  size_t begin = url.find("://");
  begin = begin == std::string::npos ? 0 : begin + 3;
  std::string host = url.substr(begin, url.find_first_of("/?#", begin) - begin);
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(']') == std::string::npos) host.erase(colon);
  return host;
}

// One sample of the manifest with its page bytes and, when it names one, its certificate.
struct Sample {
  std::string name;
  std::string url;
  std::string contentType;  // empty: the session gets no message header
  std::string body;
  std::string certificate;              // DER bytes; empty: no chain
  std::array<std::string, 2> expected;  // the verdict text per set, or kNullSession

  bool NullSessionIn(SetIndex set) const { return expected[set] == kNullSession; }
};

// A file of the samples' source folder.
inline std::string SamplePath(const std::string& path) {
  return std::string(MARDEL_SAMPLES_SOURCE_DIR) + "/" + path;
}

inline std::string TextMember(const Json::Value& object, const char* name) {
  const Json::Value& member = object[name];
  return member.isString() ? member.asString() : std::string();
}

inline std::vector<Sample> LoadSamples() {
  const Json::Value manifest = ParseJson(ReadFile(SamplePath("pages.json")));
  std::vector<Sample> samples;
  for (const Json::Value& entry : manifest) {
    Sample sample;
    sample.name = TextMember(entry, "name");
    sample.url = TextMember(entry, "url");
    sample.contentType = TextMember(entry, "content_type");
    sample.body = ReadFile(SamplePath("pages/" + TextMember(entry, "page")));
    const std::string certificate = TextMember(entry, "certificate");
    if (!certificate.empty()) {
      sample.certificate = ReadFile(std::string(MARDEL_CERTIFICATES_DIR) + "/" + certificate);
    }
    sample.expected = {TextMember(entry, "set_a"), TextMember(entry, "set_b")};
    samples.push_back(std::move(sample));
  }
  return samples;
}

// The "db_commit" of a set's source description: what its verdict statistics name.
inline std::string SetCommit(SetIndex set) {
  const Json::Value description =
      ParseJson(ReadFile(SamplePath(std::string(kSetNames[set]) + ".json")));
  return description["rules"]["db_commit"].asString();
}

// The set whose commit is `commit`, or -1.
inline int SetOfCommit(const std::array<std::string, 2>& commits, const std::string& commit) {
  for (int set = 0; set < 2; ++set) {
    if (commits[set] == commit) return set;
  }
  return -1;
}

// The host's one stream factory in front of both storages: an item is opened by the storage
// that made it.
class SampleStreams : public fake_host::FakeObject<IStorageIoFactory> {
 public:
  SampleStreams(fake_host::FakeStorage* first, fake_host::FakeStorage* second)
      : m_storages{first, second} {}

  tova::result_code_t OpenIO(tova::IObject* item, tova::IIO** io) override {
    tova::result_code_t result = tova::eInvalidArgument;
    for (fake_host::FakeStorage* storage : m_storages) {
      result = storage->OpenIO(item, io);
      if (result != tova::eInvalidArgument) break;
    }
    return result;
  }

 private:
  std::array<fake_host::FakeStorage*, 2> m_storages;
};

// The two built sample sets, each in its own storage, registered with the host's locator.
struct SampleStorages {
  explicit SampleStorages(fake_host::FakeLocator& locator) : streams(&sets[kSetA], &sets[kSetB]) {
    for (int set = 0; set < 2; ++set) {
      const std::string directory = std::string(MARDEL_SAMPLE_SETS_DIR) + "/" + kSetNames[set];
      for (const char16_t* name : {u"mardel_rule.dat", u"mardel_hash.dat", u"mardel_data.dat"}) {
        const std::u16string wide(name);
        sets[set].Put(wide, ReadFile(directory + "/" + std::string(wide.begin(), wide.end())));
      }
    }
    locator.Register(IStorageIoFactory::IID, streams.AsPrimary());
  }

  app_core::service_manager::IStorage* Storage(SetIndex set) { return &sets[set]; }
  int LiveReferences() const {
    return sets[kSetA].LiveReferences() + sets[kSetB].LiveReferences() + streams.RefCount();
  }

  std::array<fake_host::FakeStorage, 2> sets;
  SampleStreams streams;
};

// An update journal that names one database file.
inline app_core::service_manager::JournalInfo DatabaseJournal() {
  app_core::service_manager::JournalInfo journal;
  journal.entries.push_back(app_core::service_manager::JournalEntry{u"mardel_hash.dat", 0});
  return journal;
}

// libmardel.so opened for one test; closed only when it lets itself be unloaded.
class Module {
 public:
  using GetObjectFactoryFn = tova::result_code_t (*)(tova::IServiceLocator*, tova::clsid_t,
                                                     tova::IObjectFactory**);
  using CanUnloadModuleFn = tova::result_code_t (*)();

  Module() {
    m_handle = dlopen(MARDEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) throw std::runtime_error(dlerror());
    getObjectFactory =
        reinterpret_cast<GetObjectFactoryFn>(dlsym(m_handle, "tovaGetObjectFactory"));
    canUnloadModule = reinterpret_cast<CanUnloadModuleFn>(dlsym(m_handle, "tovaCanUnloadModule"));
    if (getObjectFactory == nullptr || canUnloadModule == nullptr) {
      throw std::runtime_error("libmardel.so lacks its exports");
    }
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() {
    if (canUnloadModule() == tova::sOk) dlclose(m_handle);
  }

  GetObjectFactoryFn getObjectFactory = nullptr;
  CanUnloadModuleFn canUnloadModule = nullptr;

 private:
  void* m_handle = nullptr;
};

// What the module still holds at the end: empty when it lets itself be unloaded, has freed
// every block of the host allocator and has given back every reference on the host's objects.
inline std::string Leftovers(Module& module, const fake_host::FakeHost& host,
                             const SampleStorages& storages) {
  std::string left;
  if (module.canUnloadModule() != tova::sOk) left += "module objects alive; ";
  if (host.allocator.LiveBlocks() != 0) left += "allocator blocks live; ";
  if (!host.Balanced()) left += "host references held; ";
  if (storages.LiveReferences() != 0) left += "storage references held; ";
  return left;
}

template <typename I, typename From>
tova::ObjectPtr<I> Query(const tova::ObjectPtr<From>& object) {
  tova::ObjectPtr<I> out;
  if (object) object->QueryInterface(I::IID, out.put_void());
  return out;
}

// One service instance as the host holds it: its primary interface and the ones the scenarios
// call. Empty when creation failed.
struct ServiceInstance {
  tova::ObjectPtr<app_core::service_manager::IStorageObjectState> storage;
  tova::ObjectPtr<app_core::service_manager::IStorageUpdateDelegate> update;
  tova::ObjectPtr<app_core::service_manager::IObjectState> state;
  tova::ObjectPtr<heuristic::IAntiPhishingService> service;
  tova::ObjectPtr<heuristic::IHttpSessionFactory4> sessions;

  void Reset() { *this = ServiceInstance(); }
};

// A new service through the factory of its class id; the factory is released at once.
inline tova::result_code_t CreateService(Module& module, tova::IServiceLocator* locator,
                                         ServiceInstance* instance) {
  tova::ObjectPtr<tova::IObjectFactory> factory;
  tova::result_code_t result = module.getObjectFactory(locator, kServiceClass, factory.put());
  if (result != tova::sOk) return result;
  result = factory->CreateInstance(locator, app_core::service_manager::IStorageObjectState::IID,
                                   instance->storage.put_void());
  if (result != tova::sOk) return result;
  instance->update = Query<app_core::service_manager::IStorageUpdateDelegate>(instance->storage);
  instance->state = Query<app_core::service_manager::IObjectState>(instance->storage);
  instance->service = Query<heuristic::IAntiPhishingService>(instance->storage);
  instance->sessions = Query<heuristic::IHttpSessionFactory4>(instance->storage);
  const bool complete =
      instance->update && instance->state && instance->service && instance->sessions;
  return complete ? tova::sOk : tova::eInterfaceNotSupported;
}

enum class Origin { Traffic, Plugin };

inline bool IsDetected(const std::string& verdict) {
  return verdict == "PHISHING" || verdict == "SILENT" || verdict == "SUSPICIOUS" ||
         verdict == "WHITELISTED";
}

inline bool IsSilent(const std::string& verdict) {
  return verdict == "SILENT" || verdict == "SUSPICIOUS" || verdict == "WHITELISTED";
}

// What the host learnt of one page: the verdict text (kNullSession for the null session), the
// commit of the set that answered (empty for the null session), the statistics' triggered rules
// (as JSON text) and the first fault seen.
struct PageAnswer {
  std::string verdict;
  std::string commit;
  std::string fault;
  std::string rules;
};

// One page's session, with the host objects it was given (they outlive it).
class PageCheck {
 public:
  explicit PageCheck(const Sample& sample) : m_sample(sample) {
    if (!sample.contentType.empty()) m_header.Add("Content-Type", sample.contentType);
    if (!sample.certificate.empty()) {
      m_certificate.SetDer(sample.certificate);
      m_chain.SetLeaf(&m_certificate);
    }
  }
  PageCheck(const PageCheck&) = delete;
  PageCheck& operator=(const PageCheck&) = delete;

  // Opens the session on `factory` (the traffic form with header and chain, or the plugin form).
  tova::result_code_t Open(heuristic::IHttpSessionFactory4* factory, Origin origin) {
    m_gaveChain = origin == Origin::Traffic && !m_sample.certificate.empty();
    if (origin == Origin::Plugin) {
      return factory->CreatePluginSession(m_sample.url.c_str(), nullptr, m_session.put());
    }
    return factory->CreateSessionWithHeaders(
        m_sample.url.c_str(), m_sample.contentType.empty() ? nullptr : &m_header,
        m_sample.certificate.empty() ? nullptr : &m_chain, m_session.put());
  }

  // Opens the session through the session factory generation `generation` of `service`:
  // traffic pages through 3 or 4 (with header and chain), plugin pages through 1, 2 or 4.
  tova::result_code_t Open(const ServiceInstance& service, Origin origin, int generation) {
    if (generation == 4) return Open(service.sessions.get(), origin);
    m_gaveChain = origin == Origin::Traffic && !m_sample.certificate.empty();
    const char* url = m_sample.url.c_str();
    tova::ObjectPtr<heuristic::IHttpSession> session;
    tova::result_code_t result = tova::eInterfaceNotSupported;
    if (origin == Origin::Traffic) {
      if (auto factory = Query<heuristic::IHttpSessionFactory3>(service.storage)) {
        result = factory->CreateSessionWithHeaders(
            url, m_sample.contentType.empty() ? nullptr : &m_header,
            m_sample.certificate.empty() ? nullptr : &m_chain, session.put());
      }
    } else if (generation == 1) {
      if (auto factory = Query<heuristic::IHttpSessionFactory>(service.storage)) {
        result = factory->CreatePluginSession(nullptr, url, nullptr, nullptr, session.put());
      }
    } else if (auto factory = Query<heuristic::IHttpSessionFactory2>(service.storage)) {
      const heuristic::HttpHeaders noHeaders;
      result = factory->CreatePluginSession(url, noHeaders, nullptr, session.put());
    }
    if (result != tova::sOk) return result;
    return session->QueryInterface(heuristic::IHttpSession3::IID, m_session.put_void());
  }

  // Appends the page in chunks of 1 to `maxChunk` bytes (whole when `rng` is null).
  tova::result_code_t Append(std::mt19937* rng, size_t maxChunk = 512) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_sample.body.data());
    size_t offset = 0;
    do {
      size_t size = m_sample.body.size() - offset;
      if (rng != nullptr) {
        size = std::min(size, std::uniform_int_distribution<size_t>(1, maxChunk)(*rng));
      }
      heuristic::HtmlChunk chunk;
      chunk.begin = bytes + offset;
      chunk.end = chunk.begin + size;
      const tova::result_code_t result = m_session->AppendHtml(chunk);
      if (result != tova::sOk) return result;
      offset += size;
    } while (offset < m_sample.body.size());
    return tova::sOk;
  }

  // An empty chunk: the session drops its verdict, so the next question checks the page again.
  tova::result_code_t AppendEmpty() {
    const auto* end = reinterpret_cast<const uint8_t*>(m_sample.body.data()) + m_sample.body.size();
    heuristic::HtmlChunk chunk;
    chunk.begin = end;
    chunk.end = end;
    return m_session->AppendHtml(chunk);
  }

  // The host's questions (GetVerdict, GetHeuristicVerdictInfo, the provider's verdict
  // information), checked against each other.
  PageAnswer Ask() {
    PageAnswer answer;
    heuristic::Verdict verdict;
    heuristic::Heuristic info;
    heuristic::VerdictInfo details;
    tova::ObjectPtr<heuristic::IHeuristicVerdictInfoProvider> provider;
    tova::result_code_t result = m_session->GetVerdict(&verdict);
    auto first = Query<heuristic::IHttpSession>(m_session);
    if (result == tova::sOk) result = first ? first->GetHeuristicVerdictInfo(&info) : 1;
    if (result == tova::sOk) result = m_session->GetHeuristicVerdictInfoProvider(provider.put());
    if (result == tova::sOk) result = provider ? provider->GetHeuristicVerdictInfo(&details) : 1;
    if (result != tova::sOk) {
      answer.fault = "a question failed with " + std::string(tova::GetResultName(result));
      return answer;
    }
    const std::string text(details.verdict.view());
    if (text.empty() && info.target.size() == 0) {
      answer.verdict = kNullSession;
      if (verdict.phishingDetected || info.silentVerdict) answer.fault = "null session detected";
      return answer;
    }
    answer.verdict = text;
    answer.commit = std::string(details.dbCommit.view());
    Json::Value statistics;
    try {
      statistics = ParseJson(std::string(info.target.view()));
    } catch (const std::exception& error) {
      answer.fault = error.what();
      return answer;
    }
    answer.rules = statistics["triggered_rules"].toStyledString();
    std::ostringstream fault;
    if (statistics["verdict"].asString() != text) fault << "statistics name another verdict; ";
    if (statistics["db_commit"].asString() != answer.commit)
      fault << "statistics name another set; ";
    if (verdict.phishingDetected != IsDetected(text)) fault << "phishingDetected disagrees; ";
    if (verdict.confirmedVerdict) fault << "confirmedVerdict set; ";
    if (info.silentVerdict != IsSilent(text)) fault << "silentVerdict disagrees; ";
    if (info.dbstamp != details.dbstamp) fault << "dbstamp disagrees; ";
    // Only a detected page keeps its web data; its leaf certificate is there when a chain was.
    heuristic::OptionalLeafCertificateInfo leaf;
    const tova::result_code_t leafResult = provider->GetLeafCertInfo(&leaf);
    const tova::result_code_t leafWanted = !IsDetected(text) ? tova::eNotFound
                                           : m_gaveChain     ? tova::sOk
                                                             : tova::sFalse;
    if (leafResult != leafWanted) {
      fault << "leaf certificate answer " << tova::GetResultName(leafResult) << "; ";
    } else if (leafResult == tova::sOk && (!leaf || leaf->issuerCn.size() == 0)) {
      fault << "leaf certificate without issuer; ";
    }
    answer.fault = fault.str();
    return answer;
  }

  // The session's whole road: open (as the three-argument Open), append, ask, release.
  PageAnswer Run(const ServiceInstance& service, Origin origin, int generation, std::mt19937* rng) {
    const tova::result_code_t opened = Open(service, origin, generation);
    if (opened != tova::sOk) {
      return PageAnswer{"", "", "open failed with " + std::string(tova::GetResultName(opened)), ""};
    }
    const tova::result_code_t appended = Append(rng);
    if (appended != tova::sOk) {
      return PageAnswer{"", "", "append failed with " + std::string(tova::GetResultName(appended)),
                        ""};
    }
    PageAnswer answer = Ask();
    Release();
    return answer;
  }

  void Release() { m_session.reset(); }
  // References the module still holds on this page's host objects.
  int HostReferences() const {
    return m_header.RefCount() + m_chain.RefCount() + m_certificate.RefCount();
  }

 private:
  const Sample& m_sample;
  fake_host::FakeHttpMessageHeader m_header;
  fake_host::FakeServerCertificate m_certificate;
  fake_host::FakeServerCertificateChain m_chain;
  tova::ObjectPtr<heuristic::IHttpSession3> m_session;
  bool m_gaveChain = false;
};

}  // namespace host_scenario

#endif  // SOURCE_COMPONENT_TESTS_HOST_SCENARIO_SUPPORT_H_
