#include "bench/host_page_check/host_page_fixture.h"

#include <dlfcn.h>
#include <json/value.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "host_api/tova/iobject.h"
#include "host_api/uf/http_message_header.h"
#include "host_api/uf/sessions.h"
#include "testing/engine/engine_fixture.h"
#include "testing/fake_host/fake_object.h"

namespace host_bench {
namespace {

namespace heuristic = uf::services::anti_phishing::heuristic;
using phishing::testing::Item;
using phishing::testing::RuleV1;
using GetObjectFactoryFn = tova::result_code_t (*)(tova::IServiceLocator*, tova::clsid_t,
                                                   tova::IObjectFactory**);

constexpr tova::clsid_t kServiceClassId = 0x0b301cbf;
// The sample page whose content the benchmark pages repeat: an article that gumbo and the
// pre-scan both see as flat. (Repeating the login page's form a thousand times makes the
// pre-scan refuse the page, so the check would skip every document item.)
constexpr char kSamplePage[] = "article.html";

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "host page check setup failed: %s\n", what);
  std::abort();
}

void Require(tova::result_code_t result, const char* what) {
  if (result >= 0) return;
  std::fprintf(stderr, "host page check: %s failed: 0x%08x\n", what, static_cast<unsigned>(result));
  std::abort();
}

// The response header of an HTML page. One per page, as a host has.
class HtmlHeader : public fake_host::FakeObject<heuristic::IHttpMessageHeader> {
 public:
  tova::result_code_t GetValues(const char* name,
                                tova::types::vector_t<tova::string8_t>* values) override {
    if (std::string_view(name) == "content-type") values->push_back(tova::string8_t("text/html"));
    return 0;
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Require(static_cast<bool>(in), path.c_str());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deterministic words and names for the generated set.
class Words {
 public:
  std::string Next() {
    std::string word(4 + Draw() % 7, 'a');
    for (char& c : word) c = static_cast<char>('a' + Draw() % 26);
    return word;
  }

 private:
  uint64_t Draw() {
    m_state = m_state * 6364136223846793005u + 1442695040888963407u;
    return m_state >> 33;
  }
  uint64_t m_state = 0x9E3779B97F4A7C15u;
};

// A V1 rule over one or two builtin matches; every seventh is silent.
Json::Value GeneratedRuleV1(size_t n, const char* match, const char* second) {
  Json::Value rule = RuleV1("generated-v1-" + std::to_string(n), match, 0, n % 7 == 0 ? 1 : 0);
  if (second != nullptr) rule["m"].append(second);
  return rule;
}

// A V2 rule: the substring match without a custom feature on the URL, or a URL-path pattern
// found in the page titles.
Json::Value RuleV2(size_t n, const std::string& word) {
  const std::string id = std::to_string(n);
  const std::string custom =
      R"({"self":{"type":"FeatureCustom","nameFeature":"url_words","checks":["include"],)"
      R"("nameParameters":"substrings","inputItemNames":["url"],"calculationId":"calc)" +
      std::to_string(n % 10) + R"("}})";
  const std::string regex = R"({"self":{"type":"OperatorRegex","regex":"(?i)/)" + word + "-" + id +
                            R"(-([a-z]+)[0-9]{2,4}"},"subnodes":[{"self":{"type":"PLRValue",)"
                            R"("input":"URL.PATH"}}]})";
  const std::string tree =
      R"({"self":{"type":"OperatorOr"},"subnodes":[{"self":{"type":"OperatorAnd"},)"
      R"("subnodes":[{"self":{"type":"FeatureBuiltin","name":"matchHasSubstringsNormalized"}},)"
      R"({"self":{"type":"OperatorNot"},"subnodes":[)" +
      custom + R"(]}]},{"self":{"type":"OperatorStrin"},"subnodes":[)" + regex +
      R"(,{"self":{"type":"PLRValue","input":"HTML.HEAD.TITLES"}}]}]})";
  Json::Value rule;
  rule["n"] = "generated-v2-" + id;
  rule["v"] = 1;
  if (n % 3 == 0) {
    rule["s"] = 1;
    rule["c"] = 0.5;
  }
  rule["o"].append("Bank " + std::to_string(n % 97));
  rule["m"] = tree;
  return rule;
}

Json::Value GeneratedDescription() {
  Words words;
  Json::Value description;
  Json::Value& rules = description["rules"];
  rules["db_version"] = 8;
  rules["db_timestamp"] = 1700000000;
  rules["db_commit"] = "generated-100k";
  rules["templates"] = Json::Value(Json::arrayValue);
  const char* matches[] = {"matchHasSubstringsNormalized", "matchTrustedDomain",
                           "matchUntrustedDomain",         "matchHtmlByHash",
                           "matchHtmlNormalizedByHash",    "matchTrustedUrl"};
  for (size_t n = 0; n < 900; ++n) {
    Json::Value rule = n % 10 == 0 ? GeneratedRuleV1(n, "matchTrustedDomain", nullptr)
                                   : GeneratedRuleV1(n, matches[n % 6], matches[(n / 6) % 6]);
    if (n % 10 == 0) rule["w"] = 1;  // whitelisting, on trusted domains only
    rules["rules"].append(rule);
  }
  for (size_t n = 0; n < 100; ++n) rules["rules_v2"].append(RuleV2(n, words.Next()));

  struct Share {
    const char* provider;
    int check;
    size_t count;
  };
  // 100,000 items in all.
  const Share shares[] = {{"trusted_domains", 3, 50000},
                          {"substrings", 2, 39998},
                          {"substrings", 0, 4900},
                          {"urls", 0, 5000},
                          {"substrings", 1, 100}};
  for (const Share& share : shares) {
    Json::Value provider;
    provider["name"] = share.provider;
    for (size_t i = 0; i < share.count; ++i) {
      std::string value;
      if (share.check == 3) {
        value = words.Next() + "-" + std::to_string(i) + ".example";
      } else if (share.check == 1) {
        value = "(?i)" + words.Next() + "[0-9]{2,4}" + words.Next();
      } else if (std::string_view(share.provider) == "urls") {
        value = "https://" + words.Next() + ".example/" + words.Next();
      } else {
        value = words.Next() + " " + words.Next();
      }
      provider["items"].append(Item(std::move(value), share.check, i % 50 == 0));
    }
    if (share.check == 2) {  // two texts of the sample article: the page is phishing
      provider["items"].append(Item("smoked fish", 2, false));
      provider["items"].append(Item("brass band", 2, true));
    }
    description["providers"].append(provider);
  }
  for (size_t i = 0; i < 1000; ++i) {
    Json::Value record;
    char hex[65];
    for (const char* key : {"html", "normalized"}) {
      for (size_t d = 0; d < 64; d += 8) {
        std::snprintf(hex + d, 9, "%08x", static_cast<unsigned>(i * 2654435761u + d * 97 + key[0]));
      }
      record[key] = hex;
    }
    record["silent"] = i % 10 == 0;
    description["hashes"].append(record);
  }
  return description;
}

}  // namespace

HostPageCheck::HostPageCheck(const database_builder::DatabaseSet& set) {
  m_host.locator.Register(app_core::service_manager::IStorageIoFactory::IID,
                          m_storage.AsIoFactory());
  // Per-page traces stay off, as on a host in normal operation.
  m_host.tracer.SetMaxLevel(300);
  m_host.tracer.OfferLevelSource(true);
  m_storage.Put(u"mardel_rule.dat", set.rule);
  m_storage.Put(u"mardel_hash.dat", set.hash);
  m_storage.Put(u"mardel_data.dat", set.data);

  // MARDEL_BENCH_MODULE names another build of the module, for before-and-after figures.
  const char* path = std::getenv("MARDEL_BENCH_MODULE");
  m_module = dlopen(path != nullptr ? path : MARDEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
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
  Require(m_service->QueryInterface(heuristic::IHttpSessionFactory4::IID,
                                    reinterpret_cast<void**>(&m_factory)),
          "IHttpSessionFactory4");
}

HostPageCheck::~HostPageCheck() {
  m_factory->Release();
  m_service->Release();
  // The module stays mapped: unloading is the dlopen tests' business.
}

namespace {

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

std::string AskVerdict(heuristic::IHttpSession3* session, bool* detected) {
  heuristic::Verdict verdict;
  Require(session->GetVerdict(&verdict), "GetVerdict");
  heuristic::IHttpSession* first = nullptr;
  Require(session->QueryInterface(heuristic::IHttpSession::IID, reinterpret_cast<void**>(&first)),
          "IHttpSession");
  heuristic::Heuristic info;
  Require(first->GetHeuristicVerdictInfo(&info), "GetHeuristicVerdictInfo");
  first->Release();
  *detected = verdict.phishingDetected;
  return std::string(info.target.data(), info.target.size());
}

}  // namespace

bool HostPageCheck::CheckPage(const std::string& page) const {
  HtmlHeader header;
  heuristic::IHttpSession3* session = OpenAndAppend(m_factory, header, page);
  bool detected = false;
  AskVerdict(session, &detected);
  session->Release();
  return detected;
}

std::string HostPageCheck::Verdict(const std::string& page) const {
  HtmlHeader header;
  heuristic::IHttpSession3* session = OpenAndAppend(m_factory, header, page);
  bool detected = false;
  const std::string json = AskVerdict(session, &detected);
  session->Release();
  const std::string key = "\"verdict\":\"";
  const size_t at = json.find(key);
  if (at == std::string::npos) return "?";
  const size_t begin = at + key.size();
  return json.substr(begin, json.find('"', begin) - begin);
}

const database_builder::DatabaseSet& SampleSetA() {
  static const database_builder::DatabaseSet set = [] {
    const std::string directory = std::string(MARDEL_SAMPLE_SETS_DIR) + "/set_a/";
    return database_builder::DatabaseSet{ReadFile(directory + database_builder::kRuleFileName),
                                         ReadFile(directory + database_builder::kHashFileName),
                                         ReadFile(directory + database_builder::kDataFileName)};
  }();
  return set;
}

const database_builder::DatabaseSet& GeneratedSet() {
  static const database_builder::DatabaseSet set =
      database_builder::BuildDatabaseSet(GeneratedDescription());
  return set;
}

std::string RepeatedPage(size_t bytes) {
  static const std::string source =
      ReadFile(std::string(MARDEL_SAMPLES_SOURCE_DIR) + "/pages/" + kSamplePage);
  const size_t open = source.find("<body");
  const size_t contentBegin = open == std::string::npos ? 0 : source.find('>', open) + 1;
  size_t contentEnd = source.rfind("</body>");
  if (contentEnd == std::string::npos || contentEnd < contentBegin) contentEnd = source.size();
  const std::string content = source.substr(contentBegin, contentEnd - contentBegin);
  Require(!content.empty(), "sample page content");
  std::string page = source.substr(0, contentBegin);
  while (page.size() < bytes) page += content;
  page += "</body></html>";
  return page;
}

}  // namespace host_bench
