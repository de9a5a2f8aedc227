// HTTP session creation through the service's four session-factory generations: the real
// session factory over a small database set, and newer instances that are doubles recording
// what reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_api/uf/anti_phishing.h"
#include "host_api/uf/sessions.h"
#include "source/component/tests/service_test_support.h"
#include "source/component/tests/session_factory_test_support.h"
#include "testing/fake_host/fake_http_message_header.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace testing {
namespace {

using uf_heuristic::HttpHeaders;
using uf_heuristic::IHttpSession;
using uf_heuristic::IHttpSession3;
using uf_heuristic::IHttpSessionFactory;
using uf_heuristic::IHttpSessionFactory2;
using uf_heuristic::IHttpSessionFactory3;
using uf_heuristic::IHttpSessionFactory4;

const char kPage[] = "<html><body><p>verify now</p></body></html>";

// Makes one session through one entry of `service`; `out` receives the session as IHttpSession
// (the IHttpSessionFactory4 entries' IHttpSession3 is queried back for it).
struct Entry {
  const char* name;
  bool plugin;
  bool session3;
  std::function<tova::result_code_t(const Service&, const char* url, void** out)> create;
};

// The opaque arguments the host passes with a page.
int a, b, c;

std::vector<Entry> Entries() {
  return {
      {"IHttpSessionFactory::CreateSession", false, false,
       [](const Service& s, const char* url, void** out) {
         return s.As<IHttpSessionFactory>()->CreateSession(&a, url, &b,
                                                           reinterpret_cast<IHttpSession**>(out));
       }},
      {"IHttpSessionFactory::CreatePluginSession", true, false,
       [](const Service& s, const char* url, void** out) {
         return s.As<IHttpSessionFactory>()->CreatePluginSession(
             &a, url, &b, &c, reinterpret_cast<IHttpSession**>(out));
       }},
      {"IHttpSessionFactory2::CreateSession", false, false,
       [](const Service& s, const char* url, void** out) {
         return s.As<IHttpSessionFactory2>()->CreateSession(url, HttpHeaders(),
                                                            reinterpret_cast<IHttpSession**>(out));
       }},
      {"IHttpSessionFactory2::CreatePluginSession", true, false,
       [](const Service& s, const char* url, void** out) {
         return s.As<IHttpSessionFactory2>()->CreatePluginSession(
             url, HttpHeaders(), &b, reinterpret_cast<IHttpSession**>(out));
       }},
      {"IHttpSessionFactory3::CreateSessionWithHeaders", false, false,
       [](const Service& s, const char* url, void** out) {
         return s.As<IHttpSessionFactory3>()->CreateSessionWithHeaders(
             url, nullptr, nullptr, reinterpret_cast<IHttpSession**>(out));
       }},
      {"IHttpSessionFactory4::CreateSessionWithHeaders", false, true,
       [](const Service& s, const char* url, void** out) {
         return s.As<IHttpSessionFactory4>()->CreateSessionWithHeaders(
             url, nullptr, nullptr, reinterpret_cast<IHttpSession3**>(out));
       }},
      {"IHttpSessionFactory4::CreatePluginSession", true, true,
       [](const Service& s, const char* url, void** out) {
         return s.As<IHttpSessionFactory4>()->CreatePluginSession(
             url, &a, reinterpret_cast<IHttpSession3**>(out));
       }},
  };
}

const char kTrafficCheck[] =
    "CreateSessionImpl(url, messageHeader, certificateChain, SessionOrigin::Traffic, "
    "session.Ref())";
const char kPluginCheck[] =
    "CreateSessionImpl(url, nullptr, nullptr, SessionOrigin::Plugin, session.Ref())";

class SessionCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateService(host.host.locator.AsPrimary(), &service), tova::sOk);
  }
  void TearDown() override {
    service.primary.reset();
    EXPECT_TRUE(host.Balanced());
  }
  void Load() {
    PutSet(host.storage, BuildSet("set"));
    ASSERT_EQ(service.primary->SetStorage(&host.storage), tova::sOk);
  }
  // The verdict of `out` for kPage, through the interface the entry handed out.
  static bool Detected(const Entry& entry, void* out) {
    uf_heuristic::HtmlChunk chunk{reinterpret_cast<const uint8_t*>(kPage),
                                  reinterpret_cast<const uint8_t*>(kPage) + sizeof(kPage) - 1};
    uf_heuristic::Verdict verdict;
    if (entry.session3) {
      auto* session = static_cast<IHttpSession3*>(out);
      EXPECT_EQ(session->AppendHtml(chunk), tova::sOk);
      EXPECT_EQ(session->GetVerdict(&verdict), tova::sOk);
    } else {
      auto* session = static_cast<IHttpSession*>(out);
      EXPECT_EQ(session->AppendHtml(chunk), tova::sOk);
      EXPECT_EQ(session->GetVerdict(&verdict), tova::sOk);
    }
    static_cast<tova::IObject*>(out)->Release();
    return verdict.phishingDetected;
  }

  LoadingHost host;
  Service service;
};

TEST_F(SessionCreationTest, EveryEntryMakesAnAnalysingSession) {
  Load();
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.name);
    host.host.tracer.Clear();
    void* out = nullptr;
    ASSERT_EQ(entry.create(service, "http://u:secret@evil.example/login", &out), tova::sOk);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(HasLine(host.host.tracer, 800,
                        "Creating session for: \"http://u:***@evil.example/login\""));
    EXPECT_FALSE(host.host.tracer.Contains("secret"));
    EXPECT_FALSE(host.host.tracer.Contains("Creating Nop Session"));
    tova::iid_t expected = entry.session3 ? IHttpSession3::IID : IHttpSession::IID;
    void* same = nullptr;
    ASSERT_EQ(static_cast<tova::IObject*>(out)->QueryInterface(expected, &same), tova::sOk);
    EXPECT_EQ(same, out);
    static_cast<tova::IObject*>(same)->Release();
    EXPECT_TRUE(Detected(entry, out));
  }
}

// One scan of a URL with a password, in each form in which the URL record reads user
// information: the whitelist question, the session, the page and its verdict trace the URL
// at levels 700 to 900, and no line holds the password.
TEST_F(SessionCreationTest, NoTraceLineOfAScanHoldsThePassword) {
  Load();
  for (const char* url :
       {"https://u:secret@evil.example/login", "https:\\\\u:secret@evil.example/login",
        "https:/u:secret@evil.example/login", "https:u:secret@evil.example/login",
        "HTTPS:/\\u:secret@evil.example/login", "https://u:secret@evil.example\\a@b/login"}) {
    SCOPED_TRACE(url);
    host.host.tracer.Clear();
    bool isWhite = true;
    ASSERT_EQ(service.As<IHttpSessionFactory4>()->GetUrlIsWhitelisted(url, &isWhite), tova::sOk);
    EXPECT_FALSE(isWhite);
    IHttpSession3* session = nullptr;
    ASSERT_EQ(service.As<IHttpSessionFactory4>()->CreateSessionWithHeaders(url, nullptr, nullptr,
                                                                           &session),
              tova::sOk);
    const uf_heuristic::HtmlChunk chunk{
        reinterpret_cast<const uint8_t*>(kPage),
        reinterpret_cast<const uint8_t*>(kPage) + sizeof(kPage) - 1};
    EXPECT_EQ(session->AppendHtml(chunk), tova::sOk);
    uf_heuristic::Verdict verdict;
    EXPECT_EQ(session->GetVerdict(&verdict), tova::sOk);
    session->Release();

    size_t withUrl = 0;
    for (const std::string& text : host.host.tracer.Texts()) {
      EXPECT_EQ(text.find("secret"), std::string::npos) << text;
      withUrl += text.find("u:***@evil.example") != std::string::npos;
    }
    EXPECT_GE(withUrl, 6u);
  }
}

TEST_F(SessionCreationTest, BeforeStorageEveryEntryIsUnexpected) {
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.name);
    host.host.tracer.Clear();
    void* out = &out;
    EXPECT_EQ(entry.create(service, "http://192.168.0.1/", &out), tova::eUnexpected);
    EXPECT_EQ(out, &out);
    EXPECT_TRUE(HasCheckLine(host.host.tracer, "m_sessionFactory", "result = false"));
    if (entry.session3) {
      EXPECT_TRUE(HasCheckLine(host.host.tracer, entry.plugin ? kPluginCheck : kTrafficCheck,
                               ResultTail(tova::eUnexpected), "TOVA_SUCCEEDED(_result)"));
    }
  }
}

TEST_F(SessionCreationTest, BadArgumentsGiveNoSession) {
  Load();
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.name);
    host.host.tracer.Clear();
    EXPECT_EQ(entry.create(service, "http://evil.example/", nullptr), tova::eInvalidArgument);
    EXPECT_TRUE(HasCheckLine(host.host.tracer, "!!session", "result = false"));
    if (entry.plugin) continue;  // plugin URLs are not whitelisted, so not parsed here
    for (const char* url : {static_cast<const char*>(nullptr), "http://[::1/"}) {
      void* out = &out;
      EXPECT_EQ(entry.create(service, url, &out), tova::eExceptionHasNoResultCode);
      EXPECT_EQ(out, &out);
    }
  }
}

// Host threads create and use sessions at the same time, each through its own entry.
TEST_F(SessionCreationTest, ConcurrentCreationGivesIndependentSessions) {
  Load();
  const std::vector<Entry> entries = Entries();
  std::vector<std::thread> threads;
  std::vector<int> detected(entries.size(), 0);
  for (size_t e = 0; e < entries.size(); ++e) {
    threads.emplace_back([&, e] {
      for (int round = 0; round < 5; ++round) {
        void* out = nullptr;
        if (entries[e].create(service, "http://evil.example/", &out) == tova::sOk &&
            Detected(entries[e], out)) {
          ++detected[e];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(detected, std::vector<int>(entries.size(), 5));
}

// A session factory that fails makes the entries fail with its code.
TEST_F(SessionCreationTest, AFailingSessionFactoryGivesItsCode) {
  // Without loaded databases the factory has no engine and answers eUnexpected.
  PutSet(host.storage, BuildSet("set"));
  host.storage.Remove(u"mardel_hash.dat");
  (void)service.primary->SetStorage(&host.storage);
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.name);
    host.host.tracer.Clear();
    void* out = &out;
    EXPECT_EQ(entry.create(service, "http://evil.example/", &out), tova::eUnexpected);
    EXPECT_EQ(out, &out);
    EXPECT_TRUE(host.host.tracer.Contains(
        "0x80000040 (Unexpected). At source/component/service/anti_phishing_service_impl("));
  }
}

// A newer instance that records what reaches it; it can hide any of its interfaces.
class NewerInstance : public fake_host::FakeObject<uf_heuristic::IAntiPhishingService,
                                                   IHttpSessionFactory, IHttpSessionFactory2,
                                                   IHttpSessionFactory3, IHttpSessionFactory4> {
 public:
  static constexpr tova::result_code_t kAnswer = 0x7;

  tova::result_code_t GetHttpSessionFactory(IHttpSessionFactory**) override {
    return tova::eNotImplemented;
  }
  tova::result_code_t GetMailSessionFactory(uf_heuristic::IMailSessionFactory**) override {
    return tova::eNotImplemented;
  }
  tova::result_code_t GetDomainIsWhitelisted(const char*, bool*) override {
    return tova::eNotImplemented;
  }
  tova::result_code_t GetUrlIsWhitelisted(const char*, bool*) override {
    return tova::eNotImplemented;
  }
  tova::result_code_t CreateSession(void* a, const char* url, void* b,
                                    IHttpSession** session) override {
    return Record("1.CreateSession", url, {a, b}, session);
  }
  tova::result_code_t CreatePluginSession(void* a, const char* url, void* b, void* c,
                                          IHttpSession** session) override {
    return Record("1.CreatePluginSession", url, {a, b, c}, session);
  }
  tova::result_code_t CreateSession(const char* url, const HttpHeaders& headers,
                                    IHttpSession** session) override {
    lastHeaders = static_cast<int>(headers.size());
    return Record("2.CreateSession", url, {}, session);
  }
  tova::result_code_t CreatePluginSession(const char* url, const HttpHeaders& headers, void* b,
                                          IHttpSession** session) override {
    lastHeaders = static_cast<int>(headers.size());
    return Record("2.CreatePluginSession", url, {b}, session);
  }
  tova::result_code_t CreateSessionWithHeaders(const char* url, uf_heuristic::IHttpMessageHeader*,
                                               uf_heuristic::IServerCertificateChain*,
                                               IHttpSession** session) override {
    return Record("3.CreateSessionWithHeaders", url, {}, session);
  }
  tova::result_code_t CreateSessionWithHeaders(const char* url, uf_heuristic::IHttpMessageHeader*,
                                               uf_heuristic::IServerCertificateChain*,
                                               IHttpSession3** session) override {
    return Record("4.CreateSessionWithHeaders", url, {}, session);
  }
  tova::result_code_t CreatePluginSession(const char* url, void* a,
                                          IHttpSession3** session) override {
    return Record("4.CreatePluginSession", url, {a}, session);
  }

  std::set<tova::iid_t> hidden;
  std::string lastCall;
  std::string lastUrl;
  std::vector<void*> lastOpaque;
  void* lastOut = nullptr;
  int lastHeaders = -1;

 protected:
  bool Answers(tova::iid_t iid) const override { return hidden.count(iid) == 0; }

 private:
  tova::result_code_t Record(const char* call, const char* url, std::vector<void*> opaque,
                             void* out) {
    lastCall = call;
    lastUrl = url;
    lastOpaque = std::move(opaque);
    lastOut = out;
    return kAnswer;
  }
};

TEST_F(SessionCreationTest, ANewerInstanceGetsEveryCallUnchanged) {
  Load();
  NewerInstance newer;
  ASSERT_EQ(service.As<AntiPhishingServiceRedirector>()->SetNextInstance(&newer), tova::sOk);
  struct Expected {
    const char* call;
    std::vector<void*> opaque;
  };
  const Expected expected[] = {{"1.CreateSession", {&a, &b}},
                               {"1.CreatePluginSession", {&a, &b, &c}},
                               {"2.CreateSession", {}},
                               {"2.CreatePluginSession", {&b}},
                               {"3.CreateSessionWithHeaders", {}},
                               {"4.CreateSessionWithHeaders", {}},
                               {"4.CreatePluginSession", {&a}}};
  size_t i = 0;
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.name);
    void* out = &out;
    EXPECT_EQ(entry.create(service, "http://x.example/", &out), NewerInstance::kAnswer);
    EXPECT_EQ(newer.lastCall, expected[i].call);
    EXPECT_EQ(newer.lastOpaque, expected[i].opaque);
    ++i;
    EXPECT_EQ(newer.lastUrl, "http://x.example/");
    EXPECT_EQ(newer.lastOut, &out);
  }
  EXPECT_TRUE(host.host.tracer.Contains("Redirecting to a newer instance (0x"));

  // Without IHttpSessionFactory3 the page reaches IHttpSessionFactory2 with no headers.
  newer.hidden = {IHttpSessionFactory3::IID};
  void* out = nullptr;
  EXPECT_EQ(Entries()[4].create(service, "http://y.example/", &out), NewerInstance::kAnswer);
  EXPECT_TRUE(
      HasLine(host.host.tracer, 500, "Fallback from IHttpSessionFactory3 to IHttpSessionFactory2"));
  EXPECT_EQ(newer.lastCall, "2.CreateSession");
  EXPECT_EQ(newer.lastHeaders, 0);
  newer.hidden = {IHttpSessionFactory2::IID, IHttpSessionFactory3::IID};
  EXPECT_EQ(Entries()[4].create(service, "http://y.example/", &out), tova::eInterfaceNotSupported);

  // A missing interface is the query's code for every other entry.
  newer.hidden = {IHttpSessionFactory::IID, IHttpSessionFactory2::IID, IHttpSessionFactory4::IID};
  for (size_t e : {0u, 1u, 2u, 3u, 5u, 6u}) {
    SCOPED_TRACE(Entries()[e].name);
    host.host.tracer.Clear();
    out = &out;
    EXPECT_EQ(Entries()[e].create(service, "http://z.example/", &out),
              tova::eInterfaceNotSupported);
    EXPECT_EQ(out, &out);
    EXPECT_TRUE(HasCheckLine(host.host.tracer, "GetNextInstance(nextHttpSessionFactory.Ref())",
                             ResultTail(tova::eInterfaceNotSupported), "TOVA_SUCCEEDED(_result)"));
  }
  service.primary.reset();
  EXPECT_EQ(newer.RefCount(), 0);
}

}  // namespace
}  // namespace testing
}  // namespace mardel
}  // namespace ostrel
