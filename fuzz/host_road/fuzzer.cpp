// The whole road of one page, as a host drives the module: objects made through the exported
// entry point tovaGetObjectFactory (linked in, so that libFuzzer sees its coverage and the
// sanitizers its memory) on the fake host, given sample set A by SetStorage. Input:
//   byte 0   bits 0-2: content-type header (0 none, 1 a header without the field, 2-6 the
//            values of kContentTypes, 7 the text up to the first '\n' after byte 3);
//            bits 3-4: URL (kUrls); bits 5-6: certificate chain (0 none, 1 without leaf,
//            2 the leaf's DER from the input, 3 GetLeafCertificate fails)
//   byte 1   seed of the chunk sizes
//   bytes 2-3 length of the leaf's DER (big endian), which follows the custom value
//   the rest is the body.
// Checked: every question answers sOk or one of its documented codes; the verdict JSON
// (Heuristic.target) and the detailed JSON (GetVerdictDetail of an audit-mode HTML session)
// parse; the answers of a traffic session and of an HTML session are the same for the chunked
// body and for one whole append (set A samples its one sampled rule at rate 1, and audit mode
// runs every sampled rule, so both checks are deterministic); every host object and allocator
// block comes back.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/html_session.h"
#include "host_api/ostrel/session_factory.h"
#include "host_api/uf/anti_phishing.h"
#include "host_api/uf/sessions.h"
#include "host_api/uf/verdict_info_provider.h"
#include "testing/fake_host/fake_certificate.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_http_message_header.h"
#include "testing/fake_host/fake_storage.h"
#include "tova/rtl/result_codes.h"

extern "C" tova::result_code_t tovaGetObjectFactory(tova::IServiceLocator* locator,
                                                    tova::clsid_t clsid,
                                                    tova::IObjectFactory** factory);

namespace {

namespace heuristic = uf::services::anti_phishing::heuristic;
using fuzz::Require;

constexpr tova::clsid_t kServiceClassId = 0x0b301cbf;
constexpr tova::clsid_t kAuditFactoryClassId = 0x3ec85b27;

const char* const kContentTypes[] = {"text/html", "text/html; charset=UTF-8",
                                     "application/javascript", "text/plain",
                                     "application/octet-stream"};
// Untrusted, under a trusted domain of set A, a private address, a malformed host.
const char* const kUrls[] = {"https://secure.nordbank-verify.test/login",
                             "https://online.nordbank.example/login", "http://192.168.1.10/login",
                             "http://[::1/login"};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Require(static_cast<bool>(in));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <typename Interface>
Interface* Query(tova::IObject* object) {
  void* out = nullptr;
  Require(object->QueryInterface(Interface::IID, &out) == tova::sOk && out != nullptr);
  return static_cast<Interface*>(out);
}

// The module's objects of the whole run: the service and an audit-mode session factory, both
// over sample set A. Never destroyed.
struct Module {
  Module() {
    host.locator.Register(app_core::service_manager::IStorageIoFactory::IID, storage.AsIoFactory());
    const std::string set = std::string(MARDEL_SAMPLE_SETS_DIR) + "/set_a/";
    for (const char16_t* name : {u"mardel_rule.dat", u"mardel_hash.dat", u"mardel_data.dat"}) {
      const std::u16string wide(name);
      storage.Put(wide, ReadFile(set + std::string(wide.begin(), wide.end())));
    }
    service = Create<app_core::service_manager::IStorageObjectState>(kServiceClassId);
    Require(service->SetStorage(&storage) == tova::sOk);
    sessions = Query<heuristic::IHttpSessionFactory4>(service);
    auditFactory = Create<ostrel::mardel::ISessionFactory3>(kAuditFactoryClassId);
    auto* state = Query<app_core::service_manager::IStorageObjectState>(auditFactory);
    Require(state->SetStorage(&storage) == tova::sOk);
    state->Release();
  }

  template <typename Interface>
  Interface* Create(tova::clsid_t clsid) {
    tova::IObjectFactory* factory = nullptr;
    Require(tovaGetObjectFactory(host.locator.AsPrimary(), clsid, &factory) == tova::sOk);
    void* out = nullptr;
    Require(factory->CreateInstance(host.locator.AsPrimary(), Interface::IID, &out) == tova::sOk);
    factory->Release();
    return static_cast<Interface*>(out);
  }

  fake_host::FakeHost host;
  fake_host::FakeStorage storage;
  app_core::service_manager::IStorageObjectState* service = nullptr;
  heuristic::IHttpSessionFactory4* sessions = nullptr;
  ostrel::mardel::ISessionFactory3* auditFactory = nullptr;
};

struct Input {
  int contentType = 0;
  const char* url = kUrls[0];
  int chain = 0;
  std::string customType;
  std::string der;
  std::string body;
  std::vector<size_t> chunks;  // sizes, summing to body.size(); some empty
};

Input Decode(const uint8_t* data, size_t size) {
  Input input;
  if (size < 4) return input;
  input.contentType = data[0] & 7;
  input.url = kUrls[(data[0] >> 3) & 3];
  input.chain = (data[0] >> 5) & 3;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  if (input.contentType == 7) {
    const size_t newline = rest.find('\n');
    input.customType = std::string(rest.substr(0, newline));
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
  }
  const size_t derSize = std::min<size_t>((size_t{data[2]} << 8) | data[3], rest.size());
  if (input.chain == 2) {
    input.der = std::string(rest.substr(0, derSize));
    rest.remove_prefix(derSize);
  }
  input.body = std::string(rest);
  std::mt19937 random(data[1]);
  for (size_t left = input.body.size(); left > 0;) {
    const size_t chunk = std::min<size_t>(left, random() % 4 == 0 ? 0 : 1 + random() % 700);
    input.chunks.push_back(chunk);
    left -= chunk;
  }
  return input;
}

// The host objects one page comes with.
struct PageObjects {
  explicit PageObjects(const Input& input)
      : leaf(input.der), chain(input.chain == 2 ? &leaf : nullptr) {
    if (input.contentType == 7) {
      header.Add("Content-Type", input.customType);
    } else if (input.contentType >= 2) {
      header.Add("content-type", kContentTypes[input.contentType - 2]);
    }
    if (input.chain == 3) chain.FailWith(tova::eUnexpected);
  }
  heuristic::IHttpMessageHeader* Header(const Input& input) {
    return input.contentType == 0 ? nullptr : &header;
  }
  heuristic::IServerCertificateChain* Chain(const Input& input) {
    return input.chain == 0 ? nullptr : &chain;
  }
  bool Balanced() const {
    return header.RefCount() == 0 && chain.RefCount() == 0 && leaf.RefCount() == 0;
  }

  fake_host::FakeHttpMessageHeader header;
  fake_host::FakeServerCertificate leaf;
  fake_host::FakeServerCertificateChain chain;
};

template <typename Append>
void AppendChunks(const Input& input, bool whole, Append append) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.body.data());
  if (whole) {
    Require(append(heuristic::HtmlChunk{bytes, bytes + input.body.size()}) == tova::sOk);
    return;
  }
  size_t at = 0;
  for (size_t chunk : input.chunks) {
    Require(append(heuristic::HtmlChunk{bytes + at, bytes + at + chunk}) == tova::sOk);
    at += chunk;
  }
}

Json::Value ParseJson(const tova::string8_t& text) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  Require(reader->parse(text.data(), text.data() + text.size(), &root, &errors));
  Require(root.isObject() && root["verdict"].isString());
  return root;
}

// The six records of the provider, each with its documented answers.
void AskProvider(heuristic::IHeuristicVerdictInfoProvider* provider, bool detected) {
  bool flag = !detected;
  Require(provider->GetPhishingDetected(&flag) == tova::sOk && flag == detected);
  heuristic::VerdictInfo info;
  Require(provider->GetHeuristicVerdictInfo(&info) == tova::sOk);
  heuristic::TriggeredItems items;
  Require(provider->GetTriggeredItems(&items) == tova::sOk);
  heuristic::TriggeredItemsMeta meta;
  Require(provider->GetTriggeredItemsMeta(&meta) == tova::sOk);
  heuristic::OptionalHtmlInfo html;
  const tova::result_code_t htmlResult = provider->GetHtmlInfo(&html);
  Require(htmlResult == tova::sOk || htmlResult == tova::sFalse || htmlResult == tova::eNotFound);
  heuristic::OptionalLeafCertificateInfo leaf;
  const tova::result_code_t leafResult = provider->GetLeafCertInfo(&leaf);
  Require(leafResult == tova::sOk || leafResult == tova::sFalse || leafResult == tova::eNotFound);
}

// What a session answers, compared between the chunked body and one whole append.
struct Answers {
  bool detected = false;
  bool silent = false;
  std::string verdictJson;
  std::string detailJson;
  bool operator==(const Answers& o) const {
    return detected == o.detected && silent == o.silent && verdictJson == o.verdictJson &&
           detailJson == o.detailJson;
  }
};

// A traffic session through the service: created (or refused for a malformed URL), the body
// appended, every question asked.
Answers TrafficSession(Module& module, const Input& input, bool whole) {
  PageObjects page(input);
  heuristic::IHttpSession3* session = nullptr;
  const tova::result_code_t created = module.sessions->CreateSessionWithHeaders(
      input.url, page.Header(input), page.Chain(input), &session);
  Answers answers;
  if (input.url == kUrls[3]) {
    Require(created == tova::eExceptionHasNoResultCode && session == nullptr);
    return answers;
  }
  Require(created == tova::sOk && session != nullptr);
  AppendChunks(input, whole, [&](const heuristic::HtmlChunk& c) { return session->AppendHtml(c); });
  heuristic::Verdict verdict;
  Require(session->GetVerdict(&verdict) == tova::sOk && !verdict.confirmedVerdict);
  auto* first = Query<heuristic::IHttpSession>(session);
  heuristic::Heuristic info;
  Require(first->GetHeuristicVerdictInfo(&info) == tova::sOk);
  if (info.target.empty()) {
    // Only the null session of a whitelisted page answers without statistics.
    Require(input.url != kUrls[0] && !verdict.phishingDetected);
  } else {
    ParseJson(info.target);
  }
  first->Release();
  heuristic::IHeuristicVerdictInfoProvider* provider = nullptr;
  Require(session->GetHeuristicVerdictInfoProvider(&provider) == tova::sOk && provider);
  AskProvider(provider, verdict.phishingDetected);
  provider->Release();
  session->Release();
  Require(page.Balanced());
  answers.detected = verdict.phishingDetected;
  answers.silent = info.silentVerdict;
  answers.verdictJson.assign(info.target.data(), info.target.size());
  return answers;
}

// An audit-mode HTML session over the whole body or its chunks.
Answers HtmlSession(Module& module, const Input& input, bool whole) {
  PageObjects page(input);
  ostrel::mardel::IHtmlSession* session = nullptr;
  Require(module.auditFactory->CreateSession(input.url, page.Header(input), page.Chain(input), true,
                                             &session) == tova::sOk);
  AppendChunks(input, whole,
               [&](const heuristic::HtmlChunk& c) { return session->AddHtmlChunk(c); });
  Answers answers;
  ostrel::mardel::HtmlSessionVerdict2 verdict;
  Require(session->GetVerdict2(&verdict) == tova::sOk);
  ParseJson(verdict.statistics);
  answers.detected = verdict.phishingDetected;
  answers.silent = verdict.silentVerdict;
  answers.verdictJson.assign(verdict.statistics.data(), verdict.statistics.size());
  auto* detail = Query<ostrel::mardel::detail::IHtmlSession>(session);
  ostrel::mardel::HtmlSessionVerdict2 detailed;
  Require(detail->GetVerdictDetail(&detailed) == tova::sOk);
  const Json::Value root = ParseJson(detailed.statistics);
  // Only a leaf certificate gives certificate records.
  Require(input.chain == 2 || !root.isMember("leaf_certificate_hash"));
  answers.detailJson.assign(detailed.statistics.data(), detailed.statistics.size());
  detail->Release();
  session->Release();
  Require(page.Balanced());
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Module* const module = new Module;
  module->host.tracer.Clear();
  const size_t liveBlocks = module->host.allocator.LiveBlocks();
  const Input input = Decode(data, size);
  Require(TrafficSession(*module, input, false) == TrafficSession(*module, input, true));
  if (input.url != kUrls[3]) {
    Require(HtmlSession(*module, input, false) == HtmlSession(*module, input, true));
  }
  Require(module->host.allocator.LiveBlocks() == liveBlocks);
  Require(module->host.tracer.OutstandingRecords() == 0 && module->host.tracer.BadCommits() == 0);
  return 0;
}
