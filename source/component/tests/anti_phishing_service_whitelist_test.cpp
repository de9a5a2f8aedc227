#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host_api/app_core/journal_info.h"
#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/session_factory.h"
#include "source/component/service/anti_phishing_service_impl.h"
#include "source/component/service/create_session_factory.h"
#include "source/component/tests/fake_session_factory.h"
#include "source/component/tests/service_test_support.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_object.h"
#include "tova/object/module_object_counter.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace testing {

using app_core::service_manager::IObjectState;
using app_core::service_manager::IStorage;
using app_core::service_manager::IStorageObjectState;
using app_core::service_manager::IStorageUpdateDelegate;
using app_core::service_manager::JournalInfo;
using detail::CheckedFeature;
using detail::IFeatureChecker;

// A session factory whose feature checker answers from fixed URL sets and counts the questions.
class CheckingSessionFactory
    : public fake_host::FakeObject<ISessionFactory3, IStorageObjectState, IStorageUpdateDelegate,
                                   IFeatureChecker> {
 public:
  tova::result_code_t CreateSession(const char*, uf_heuristic::IHttpMessageHeader*,
                                    uf_heuristic::IServerCertificateChain*, bool,
                                    IHtmlSession**) override {
    return tova::eNotImplemented;
  }
  tova::result_code_t SetStorage(IStorage*) override { return tova::sOk; }
  tova::result_code_t VerifyUpdate(IStorage*, JournalInfo*) override { return tova::sOk; }
  tova::result_code_t HandleUpdate(IStorage*, JournalInfo*) override { return handleAnswer; }
  tova::result_code_t RollbackUpdate() override { return tova::sOk; }

  tova::result_code_t CheckFeature(const char* url, CheckedFeature feature,
                                   bool* matched) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_questions.emplace_back(url, feature);
    }
    if (checkAnswer < 0) return checkAnswer;
    *matched = matches[feature].count(url) != 0;
    return tova::sOk;
  }

  std::vector<std::pair<std::string, CheckedFeature>> TakeQuestions() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_questions, {});
  }

  std::set<std::string> matches[3];  // by feature; set before the calls
  bool offerChecker = true;
  tova::result_code_t checkAnswer = tova::sOk;
  tova::result_code_t handleAnswer = tova::sOk;

 protected:
  bool Answers(tova::iid_t iid) const override {
    return iid != IFeatureChecker::IID || offerChecker;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<std::string, CheckedFeature>> m_questions;
};

CheckingSessionFactory* g_factory = nullptr;

}  // namespace testing

ISessionFactory3* CreateSessionFactory(tova::IServiceLocator*) {
  testing::g_factory->AddRef();
  return testing::g_factory->AsPrimary();
}

namespace testing {
namespace {

using Questions = std::vector<std::pair<std::string, CheckedFeature>>;

constexpr char kTrusted[] = "http://trusted.example/page";
constexpr char kTrustedUrl[] = "http://shop.example/login";
constexpr char kSkipped[] = "http://skipped.example/";
constexpr char kOther[] = "http://other.example/";

struct Answer {
  tova::result_code_t result;
  bool isWhite;
};

class WhitelistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_startObjects = tova::ModuleObjectCounter::Value();
    g_factory = &factory;
    factory.matches[detail::TrustedDomain] = {kTrusted, kSkipped, "trusted.example"};
    factory.matches[detail::TrustedUrl] = {kTrustedUrl};
    factory.matches[detail::SkipTrustedDomain] = {kSkipped};
    ASSERT_EQ(CreateService(&host.locator, &service), tova::sOk);
  }

  void TearDown() override {
    newer = Service();
    service = Service();
    g_factory = nullptr;
    EXPECT_EQ(factory.RefCount(), 0);
    EXPECT_TRUE(host.Balanced());
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), m_startObjects);
  }

  void Load() { ASSERT_EQ(service.impl->SetStorage(&storage), tova::sOk); }

  Answer Url(const char* url) {
    Answer answer{tova::sOk, false};
    answer.result =
        service.As<uf_heuristic::IAntiPhishingService>()->GetUrlIsWhitelisted(url, &answer.isWhite);
    return answer;
  }
  Answer Domain(const char* domain) {
    Answer answer{tova::sOk, false};
    answer.result = service.As<uf_heuristic::IAntiPhishingService>()->GetDomainIsWhitelisted(
        domain, &answer.isWhite);
    return answer;
  }
  // The traffic-session form: no skip rule.
  Answer ForSession(const char* url) {
    Answer answer{tova::sOk, false};
    answer.result = service.impl->GetUrlIsWhitelistedImpl(url, false, &answer.isWhite);
    return answer;
  }
  bool Cached(const std::string& url) {
    bool answer = false;
    return AntiPhishingServiceTestPeer::Cache(service.impl).Lookup(url, &answer);
  }
  std::vector<std::string> CallLines() {
    std::vector<std::string> texts;
    for (const fake_host::TraceLine& line : host.tracer.Lines()) {
      if (line.level == 700) texts.push_back(line.text);
    }
    host.tracer.Clear();
    return texts;
  }

  fake_host::FakeHost host;
  CheckingSessionFactory factory;
  FakeStorage storage;
  Service service;
  Service newer;

 private:
  uint32_t m_startObjects = 0;
};

TEST_F(WhitelistTest, UrlAnswersTracesAndEngineQuestions) {
  Load();
  const std::string other = kOther;
  struct Case {
    const char* url;
    bool isWhite;
    std::vector<std::string> lines;
    Questions questions;
  };
  const Case cases[] = {
      {kTrusted,
       true,
       {"Checking whitelisted for url \"http://trusted.example/page\"",
        "Whitelisted for url http://trusted.example/page : 1",
        "GetUrlIsWhitelistedImpl isWhite: 1"},
       {{kTrusted, detail::TrustedDomain}, {kTrusted, detail::SkipTrustedDomain}}},
      {kTrustedUrl,
       true,
       {"Checking whitelisted for url \"http://shop.example/login\"",
        "Whitelisted for url http://shop.example/login : 1", "GetUrlIsWhitelistedImpl isWhite: 1"},
       {{kTrustedUrl, detail::TrustedDomain},
        {kTrustedUrl, detail::TrustedUrl},
        {kTrustedUrl, detail::SkipTrustedDomain}}},
      {kOther,
       false,
       {"Checking whitelisted for url \"http://other.example/\"",
        "Whitelisted for url http://other.example/ : 0", "GetUrlIsWhitelistedImpl isWhite: 0"},
       {{kOther, detail::TrustedDomain}, {kOther, detail::TrustedUrl}}},
      // Asked again: the cached false answers alone.
      {kOther,
       false,
       {"Checking whitelisted for url \"http://other.example/\"",
        "Whitelisted cache hit for url http://other.example/ : 0",
        "GetUrlIsWhitelistedImpl isWhite: 0"},
       {}},
      {kSkipped,
       false,
       {"Checking whitelisted for url \"http://skipped.example/\"",
        "Whitelisted for url http://skipped.example/ : 1",
        "Skipping whitelist due to match SkipTrustedDomain for url http://skipped.example/",
        "GetUrlIsWhitelistedImpl isWhite: 0"},
       {{kSkipped, detail::TrustedDomain}, {kSkipped, detail::SkipTrustedDomain}}},
      // A cached true with the skip rule: only the skip match is asked again.
      {kSkipped,
       false,
       {"Checking whitelisted for url \"http://skipped.example/\"",
        "Whitelisted for url http://skipped.example/ : 1",
        "Skipping whitelist due to match SkipTrustedDomain for url http://skipped.example/",
        "GetUrlIsWhitelistedImpl isWhite: 0"},
       {{kSkipped, detail::SkipTrustedDomain}}},
      {"http://10.1.2.3/",
       true,
       {"Checking whitelisted for url \"http://10.1.2.3/\"",
        "Whitelisted due to private ip address for url http://10.1.2.3/",
        "GetUrlIsWhitelistedImpl isWhite: 1"},
       {}},
      // The user information hides a host that is not the listed one; the password is masked.
      {"http://trusted.example:x@evil.example/",
       false,
       {"Checking whitelisted for url \"http://trusted.example:***@evil.example/\"",
        "Whitelisted for url http://trusted.example:***@evil.example/ : 0",
        "GetUrlIsWhitelistedImpl isWhite: 0"},
       {{"http://trusted.example:x@evil.example/", detail::TrustedDomain},
        {"http://trusted.example:x@evil.example/", detail::TrustedUrl}}},
      {"mailto:a@b.example",
       false,
       {"Checking whitelisted for url \"mailto:a@b.example\"",
        "Whitelisted for url mailto:a@b.example : 0", "GetUrlIsWhitelistedImpl isWhite: 0"},
       {{"mailto:a@b.example", detail::TrustedDomain}, {"mailto:a@b.example", detail::TrustedUrl}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Answer answer = Url(c.url);
    EXPECT_EQ(answer.result, tova::sOk);
    EXPECT_EQ(answer.isWhite, c.isWhite);
    EXPECT_EQ(CallLines(), c.lines);
    EXPECT_EQ(factory.TakeQuestions(), c.questions);
  }
  // The private rule is never cached; the skip rule's outcome is not either, so a traffic
  // session for the skipped URL is still whitelisted.
  EXPECT_FALSE(Cached("http://10.1.2.3/"));
  EXPECT_TRUE(Cached(kSkipped));
  EXPECT_EQ(Url("http://10.1.2.3/").isWhite, true);
  EXPECT_TRUE(
      HasLine(host.tracer, 700, "Whitelisted due to private ip address for url http://10.1.2.3/"));
  Answer session = ForSession(kSkipped);
  EXPECT_EQ(session.result, tova::sOk);
  EXPECT_TRUE(session.isWhite);
  EXPECT_TRUE(factory.TakeQuestions().empty());
}

TEST_F(WhitelistTest, BadArgumentsAndMissingFactory) {
  // Before SetStorage: a private host answers, anything else is refused.
  EXPECT_EQ(Url("http://192.168.0.1/").isWhite, true);
  host.tracer.Clear();
  EXPECT_EQ(Url(kTrusted).result, tova::eUnexpected);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!m_sessionFactory", "result = false"));
  int errorLines = 0;  // the failed check only, no exception report
  for (const fake_host::TraceLine& line : host.tracer.Lines()) errorLines += line.level == 300;
  EXPECT_EQ(errorLines, 1);
  EXPECT_EQ(Domain("10.0.0.1:8080").isWhite, true);
  EXPECT_EQ(Domain("trusted.example").result, tova::eUnexpected);

  Load();
  struct Case {
    const char* url;
    tova::result_code_t result;
    std::string traced;
  };
  const Case cases[] = {
      {"http://[fe80::1/", tova::eExceptionHasNoResultCode, ""},
      {nullptr, tova::eExceptionHasNoResultCode,
       "basic_string: construction from null is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url == nullptr ? "(null)" : c.url);
    EXPECT_EQ(Url(c.url).result, c.result);
    EXPECT_TRUE(host.tracer.Contains(c.traced));
    EXPECT_EQ(Domain(c.url).result, c.url == nullptr ? c.result : tova::sOk);
    host.tracer.Clear();
  }
  EXPECT_EQ(AntiPhishingServiceTestPeer::Cache(service.impl).Size(), 0u);
  EXPECT_TRUE(factory.TakeQuestions().size() == 1);  // the bracket text as a domain

  auto api = service.As<uf_heuristic::IAntiPhishingService>();
  EXPECT_EQ(api->GetUrlIsWhitelisted(kTrusted, nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!isWhite", "result = false"));
  EXPECT_EQ(api->GetDomainIsWhitelisted("trusted.example", nullptr), tova::eInvalidArgument);

  // A factory without the checker: the query's code.
  factory.offerChecker = false;
  EXPECT_EQ(Url(kTrusted).result, static_cast<tova::result_code_t>(0x80000001));
  EXPECT_EQ(Domain("trusted.example").result, static_cast<tova::result_code_t>(0x80000001));
}

TEST_F(WhitelistTest, AllSlotsRunTheSameBody) {
  Load();
  bool white = false;
  EXPECT_EQ(
      service.As<uf_heuristic::IAntiPhishingService2>()->GetUrlIsWhitelisted(kTrusted, &white),
      tova::sOk);
  EXPECT_TRUE(white);
  white = false;
  EXPECT_EQ(service.As<uf_heuristic::IHttpSessionFactory4>()->GetUrlIsWhitelisted(kTrusted, &white),
            tova::sOk);
  EXPECT_TRUE(white);
  white = false;
  EXPECT_EQ(service.As<uf_heuristic::IAntiPhishingService2>()->GetDomainIsWhitelisted(
                "trusted.example", &white),
            tova::sOk);
  EXPECT_TRUE(white);
}

TEST_F(WhitelistTest, DomainsAskOnlyTheTrustedDomainAndAreNotCached) {
  Load();
  const Answer trusted = Domain("trusted.example");
  EXPECT_EQ(trusted.result, tova::sOk);
  EXPECT_TRUE(trusted.isWhite);
  EXPECT_EQ(CallLines(),
            (std::vector<std::string>{"Checking whitelisted for domain \"trusted.example\"",
                                      "Whitelisted for domain trusted.example : 1"}));
  Domain("trusted.example");
  EXPECT_EQ(factory.TakeQuestions(), (Questions{{"trusted.example", detail::TrustedDomain},
                                                {"trusted.example", detail::TrustedDomain}}));
  EXPECT_FALSE(Domain("other.example").isWhite);
  EXPECT_EQ(factory.TakeQuestions(), (Questions{{"other.example", detail::TrustedDomain}}));
  host.tracer.Clear();
  EXPECT_TRUE(Domain("10.0.0.1:8080").isWhite);
  EXPECT_TRUE(HasLine(host.tracer, 700, "Whitelisted due to private ip address (10.0.0.1:8080)"));
  EXPECT_TRUE(factory.TakeQuestions().empty());
  EXPECT_EQ(AntiPhishingServiceTestPeer::Cache(service.impl).Size(), 0u);
}

TEST_F(WhitelistTest, CacheEvictsTheLeastRecentlyUsedAndEmptiesOnUpdate) {
  Load();
  auto name = [](int i) { return "http://host" + std::to_string(i) + ".example/"; };
  for (int i = 0; i < 100; ++i) Url(name(i).c_str());
  Url(name(0).c_str());  // refreshed
  Url(name(100).c_str());
  EXPECT_TRUE(Cached(name(0)));
  EXPECT_FALSE(Cached(name(1)));
  EXPECT_TRUE(Cached(name(100)));
  factory.TakeQuestions();

  // A failed update keeps the answers; a successful one drops them.
  JournalInfo journal;
  factory.handleAnswer = tova::eUnexpected;
  EXPECT_EQ(service.impl->HandleUpdate(&storage, &journal), tova::eUnexpected);
  EXPECT_TRUE(Cached(name(0)));
  factory.handleAnswer = tova::sOk;
  EXPECT_EQ(service.impl->HandleUpdate(&storage, &journal), tova::sOk);
  EXPECT_FALSE(Cached(name(0)));
  Url(name(0).c_str());
  EXPECT_EQ(factory.TakeQuestions().size(), 2u);
}

TEST_F(WhitelistTest, AFailedEngineQuestionIsNotCached) {
  Load();
  factory.checkAnswer = tova::eUnexpected;  // no engine yet
  EXPECT_EQ(Url(kTrusted).isWhite, false);
  EXPECT_FALSE(Cached(kTrusted));
  factory.checkAnswer = tova::sOk;
  EXPECT_EQ(Url(kTrusted).isWhite, true);
  EXPECT_TRUE(Cached(kTrusted));
}

TEST_F(WhitelistTest, ANewerInstanceAnswers) {
  Load();
  ASSERT_EQ(CreateService(&host.locator, &newer), tova::sOk);
  ASSERT_EQ(newer.impl->SetStorage(&storage), tova::sOk);
  auto state = newer.As<IObjectState>();
  ASSERT_EQ(state->Verify(service.primary.get()), tova::sOk);
  ASSERT_EQ(state->Init(service.primary.get()), tova::sOk);
  host.tracer.Clear();

  EXPECT_TRUE(Url(kTrusted).isWhite);
  EXPECT_TRUE(Domain("trusted.example").isWhite);
  const std::string redirect = "Redirecting to a newer instance (" +
                               AddressText(newer.As<uf_heuristic::IAntiPhishingService>().get()) +
                               ")";
  EXPECT_TRUE(HasLine(host.tracer, 800, redirect));
  EXPECT_FALSE(Cached(kTrusted));
  bool cached = false;
  EXPECT_TRUE(AntiPhishingServiceTestPeer::Cache(newer.impl).Lookup(kTrusted, &cached));
  // The null check comes before the forwarding.
  host.tracer.Clear();
  auto api = service.As<uf_heuristic::IAntiPhishingService>();
  EXPECT_EQ(api->GetUrlIsWhitelisted(kTrusted, nullptr), tova::eInvalidArgument);
  EXPECT_FALSE(host.tracer.Contains("Redirecting"));
}

// Cached and uncached questions from many threads while updates empty the cache and newer
// instances take over.
TEST(AntiPhishingServiceWhitelistConcurrentTest, QuestionsRaceWithUpdatesAndHandOvers) {
  const uint32_t startObjects = tova::ModuleObjectCounter::Value();
  fake_host::FakeHost host;
  host.tracer.SetMaxLevel(0);
  CheckingSessionFactory factory;
  factory.matches[detail::TrustedDomain] = {"http://host0.example/", "http://host2.example/"};
  g_factory = &factory;
  FakeStorage storage;
  {
    std::vector<Service> services(4);
    for (Service& s : services) {
      ASSERT_EQ(CreateService(&host.locator, &s), tova::sOk);
      ASSERT_EQ(s.impl->SetStorage(&storage), tova::sOk);
    }
    auto api = services[0].As<uf_heuristic::IAntiPhishingService>();
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 400; ++i) {
          const std::string url = "http://host" + std::to_string((i * 7 + t) % 130) + ".example/";
          bool white = false;
          if (api->GetUrlIsWhitelisted(url.c_str(), &white) != tova::sOk) ++failures;
          if (white != (url == "http://host0.example/" || url == "http://host2.example/")) {
            ++failures;
          }
        }
      });
    }
    std::thread updater([&] {
      JournalInfo journal;
      for (size_t i = 1; i < services.size(); ++i) {
        for (int u = 0; u < 20; ++u) services[i - 1].impl->HandleUpdate(&storage, &journal);
        auto state = services[i].As<IObjectState>();
        state->Verify(services[i - 1].primary.get());
        state->Init(services[i - 1].primary.get());
      }
      while (!stop) services.back().impl->HandleUpdate(&storage, &journal);
    });
    for (std::thread& thread : threads) thread.join();
    stop = true;
    updater.join();
    EXPECT_EQ(failures, 0);
  }
  g_factory = nullptr;
  EXPECT_EQ(factory.RefCount(), 0);
  EXPECT_TRUE(host.Balanced());
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), startObjects);
}

}  // namespace
}  // namespace testing
}  // namespace mardel
}  // namespace ostrel
