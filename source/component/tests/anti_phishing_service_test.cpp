#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "host_api/app_core/journal_info.h"
#include "source/component/service/anti_phishing_service_impl.h"
#include "source/component/service/create_session_factory.h"
#include "source/component/tests/fake_session_factory.h"
#include "source/component/tests/service_test_support.h"
#include "testing/fake_host/fake_host.h"
#include "tova/object/module_object_counter.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

// The session factory the service creates in these tests.
ISessionFactory3* CreateSessionFactory(tova::IServiceLocator*) {
  return testing::MakeFakeSessionFactory();
}

namespace testing {
namespace {

using app_core::service_manager::IObjectState;
using app_core::service_manager::IStorageUpdateDelegate;
using app_core::service_manager::JournalEntry;
using app_core::service_manager::JournalInfo;

JournalInfo MakeJournal(const std::vector<std::u16string>& names) {
  JournalInfo journal;
  uint32_t type = 1;
  for (const std::u16string& name : names) {
    JournalEntry entry;
    entry.fileName = tova::string16_t(name.data(), name.size());
    entry.checkType = type++;
    journal.entries.push_back(std::move(entry));
  }
  return journal;
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_startObjects = tova::ModuleObjectCounter::Value();
    Seam().Reset(&factory);
  }

  void TearDown() override {
    services.clear();
    Seam().Reset(nullptr);
    EXPECT_EQ(factory.RefCount(), 0);
    EXPECT_EQ(storage.RefCount(), 0);
    EXPECT_TRUE(host.Balanced());
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), m_startObjects);
  }

  Service& NewService() {
    services.emplace_back();
    EXPECT_EQ(CreateService(&host.locator, &services.back()), tova::sOk);
    return services.back();
  }

  // `older` forwards to `newer` after this.
  void HandOver(Service& older, Service& newer) {
    auto state = newer.As<IObjectState>();
    ASSERT_EQ(state->Verify(older.primary.get()), tova::sOk);
    ASSERT_EQ(state->Init(older.primary.get()), tova::sOk);
  }

  fake_host::FakeHost host;
  FakeSessionFactory factory;
  FakeStorage storage;
  std::deque<Service> services;  // stable references

 private:
  uint32_t m_startObjects = 0;
};

TEST_F(ServiceTest, ConstructionTracesAndAnswersItsInterfaces) {
  Service& service = NewService();
  EXPECT_TRUE(HasLine(host.tracer, 800, "AntiPhishingService"));

  const tova::iid_t ids[] = {0x9d8a55fb, 0x08d05dd5, 0xa04e6db0, 0x6906d2f3,
                             0x3e081b79, 0x6c5e6d58, 0x7f0939a6, 0x080e0930,
                             0x966a9c93, 0x85a13322, 0xcf305eda, 0x63afd3ea};
  std::vector<void*> seen;
  for (tova::iid_t id : ids) {
    void* out = nullptr;
    ASSERT_EQ(service.primary->QueryInterface(id, &out), tova::sOk) << std::hex << id;
    ASSERT_NE(out, nullptr);
    for (void* other : seen) EXPECT_NE(other, out) << std::hex << id;
    seen.push_back(out);
    static_cast<tova::IObject*>(out)->Release();
  }
  void* primary = nullptr;
  ASSERT_EQ(service.primary->QueryInterface(0, &primary), tova::sOk);
  EXPECT_EQ(primary, seen[0]);
  static_cast<tova::IObject*>(primary)->Release();

  void* unknown = &primary;
  EXPECT_EQ(service.primary->QueryInterface(0x12345678, &unknown), tova::eInterfaceNotSupported);
  EXPECT_EQ(unknown, nullptr);
  // Mail sessions need no databases.
  tova::ObjectPtr<uf_heuristic::IMailSession> mail;
  EXPECT_EQ(service.As<uf_heuristic::IMailSessionFactory2>()->CreateMailSession(mail.put()),
            tova::sOk);
  EXPECT_TRUE(mail);
}

TEST_F(ServiceTest, ConstructionWithoutTracerGivesTheLookupCode) {
  host.locator.FailWith(tova::ITracer::IID, tova::eAccessDenied);
  Service service;
  EXPECT_EQ(CreateService(&host.locator, &service), tova::eAccessDenied);
  EXPECT_FALSE(service.primary);
}

TEST_F(ServiceTest, SetStorageIsAcceptedOnce) {
  Service& service = NewService();
  EXPECT_EQ(service.impl->SetStorage(nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!storage", "result = false"));
  EXPECT_EQ(Seam().creations, 0);

  EXPECT_EQ(service.impl->SetStorage(&storage), tova::sOk);
  EXPECT_TRUE(HasLine(host.tracer, 800, "SetStorage(" + AddressText(&storage) + ")"));
  EXPECT_EQ(factory.setStorageCalls, 1);
  EXPECT_EQ(factory.RefCount(), 1);

  EXPECT_EQ(service.impl->SetStorage(&storage), tova::eUnexpected);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!m_sessionFactory", "result = false"));
  EXPECT_EQ(Seam().creations, 1);
  EXPECT_EQ(factory.setStorageCalls, 1);
  // The first factory is still the one updates go to.
  JournalInfo journal = MakeJournal({u"mardel_rule.dat"});
  EXPECT_EQ(service.impl->VerifyUpdate(&storage, &journal), tova::sOk);
  EXPECT_EQ(factory.verifyCalls, 1);
}

TEST_F(ServiceTest, FailedLoadKeepsTheFactoryAndRefusesASecondStorage) {
  factory.setStorageAnswer = tova::eBasesCorrupted;
  Service& service = NewService();
  EXPECT_EQ(service.impl->SetStorage(&storage), tova::eBasesCorrupted);
  EXPECT_TRUE(HasCheckLine(host.tracer, "storageSetter->SetStorage(storage)",
                           ResultTail(tova::eBasesCorrupted, "Storage is set unsuccessfully)"),
                           "TOVA_SUCCEEDED(_result)"));
  factory.setStorageAnswer = tova::sOk;
  EXPECT_EQ(service.impl->SetStorage(&storage), tova::eUnexpected);
  EXPECT_EQ(Seam().creations, 1);
  EXPECT_EQ(factory.RefCount(), 1);
  // An update can still bring databases into it.
  JournalInfo journal = MakeJournal({u"mardel_hash.dat"});
  EXPECT_EQ(service.impl->VerifyUpdate(&storage, &journal), tova::sOk);
  EXPECT_EQ(service.impl->HandleUpdate(&storage, &journal), tova::sOk);
  EXPECT_EQ(factory.handleCalls, 1);
}

TEST_F(ServiceTest, SetStorageReportsFactoryProblems) {
  {
    Seam().failure = tova::eOutOfMemory;
    Service& service = NewService();
    EXPECT_EQ(service.impl->SetStorage(&storage), tova::eOutOfMemory);
    Seam().failure = tova::sOk;
    // Nothing was kept: the next call may try again.
    EXPECT_EQ(service.impl->SetStorage(&storage), tova::sOk);
  }
  {
    factory.offerStorageState = false;
    Service& service = NewService();
    EXPECT_EQ(service.impl->SetStorage(&storage), tova::eInterfaceNotSupported);
    EXPECT_TRUE(
        HasCheckLine(host.tracer, "m_sessionFactory.QueryInterface(storageSetter.Ref())",
                     ResultTail(tova::eInterfaceNotSupported, "Unable to get its storage iface"),
                     "TOVA_SUCCEEDED(_result)"));
  }
}

struct JournalCase {
  std::vector<std::u16string> names;
  bool needed;
};

TEST_F(ServiceTest, VerifyUpdateScansTheJournal) {
  const JournalCase cases[] = {
      {{}, false},
      {{u"mardel_rule.dat"}, true},
      {{u"other.bin", u"mardel_data.dat"}, true},
      {{u"mardel_hash.dat"}, true},
      {{u"MARDEL_RULE.DAT"}, false},
      {{u"/mardel_rule.dat"}, false},
      {{u"mardel_rule.dat2", u"mardel_rule"}, false},
  };
  Service& service = NewService();
  ASSERT_EQ(service.impl->SetStorage(&storage), tova::sOk);
  int verifies = 0;
  for (const JournalCase& test : cases) {
    host.tracer.Clear();
    JournalInfo journal = MakeJournal(test.names);
    EXPECT_EQ(service.impl->VerifyUpdate(&storage, &journal), tova::sOk);
    EXPECT_TRUE(HasLine(host.tracer, 800, "VerifyUpdate(" + AddressText(&storage) + "):"));
    uint32_t type = 1;
    for (const std::u16string& name : test.names) {
      std::string narrow(name.begin(), name.end());
      EXPECT_TRUE(HasLine(host.tracer, 800, narrow + " : " + std::to_string(type++))) << narrow;
    }
    EXPECT_TRUE(HasLine(host.tracer, 700,
                        std::string("need update mardel = ") + (test.needed ? "1" : "0")));
    EXPECT_EQ(HasLine(host.tracer, 700,
                      "Skipping mardel update due to absent DatabaseFiles or inactive module"),
              !test.needed);
    if (test.needed) {
      ++verifies;
      EXPECT_EQ(factory.lastJournal, &journal);
    }
    EXPECT_EQ(factory.verifyCalls, verifies);
  }
}

TEST_F(ServiceTest, UpdatesRejectNullArguments) {
  Service& service = NewService();
  ASSERT_EQ(service.impl->SetStorage(&storage), tova::sOk);
  JournalInfo journal = MakeJournal({u"mardel_rule.dat"});
  EXPECT_EQ(service.impl->VerifyUpdate(nullptr, &journal), tova::eInvalidArgument);
  EXPECT_EQ(service.impl->HandleUpdate(nullptr, &journal), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!storage", "result = false"));
  EXPECT_EQ(service.impl->VerifyUpdate(&storage, nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!journal", "result = false"));
  EXPECT_EQ(factory.verifyCalls + factory.handleCalls, 0);
}

TEST_F(ServiceTest, UpdatesBeforeSetStorage) {
  Service& service = NewService();
  JournalInfo databases = MakeJournal({u"mardel_hash.dat"});
  JournalInfo others = MakeJournal({u"readme.txt"});
  EXPECT_EQ(service.impl->VerifyUpdate(&storage, &others), tova::sOk);
  EXPECT_EQ(service.impl->VerifyUpdate(&storage, &databases), tova::eUnexpected);
  EXPECT_TRUE(HasCheckLine(
      host.tracer, "!!m_sessionFactory",
      "result = falseBroken invariant: on mardel module manual load factory MUST be not null"));
  host.tracer.Clear();
  EXPECT_EQ(service.impl->HandleUpdate(&storage, &databases), tova::eUnexpected);
  EXPECT_EQ(service.impl->RollbackUpdate(), tova::eUnexpected);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!m_sessionFactory", "result = false"));
  EXPECT_TRUE(HasLine(host.tracer, 800, "RollbackUpdate"));
}

struct UpdateStep {
  const char* name;
  tova::result_code_t FakeSessionFactory::*answer;
  const char* expression;
  const char* extra;
};

TEST_F(ServiceTest, UpdateFailuresOfTheSessionFactory) {
  const UpdateStep steps[] = {
      {"VerifyUpdate", &FakeSessionFactory::verifyAnswer,
       "storageSetter->VerifyUpdate(storage, journalInfo)", "mardel VerifyUpdate() issue"},
      {"HandleUpdate", &FakeSessionFactory::handleAnswer,
       "storageSetter->HandleUpdate(storage, journalInfo)", "mardel HandleUpdate() issue"},
      {"RollbackUpdate", &FakeSessionFactory::rollbackAnswer, "storageSetter->RollbackUpdate()",
       "mardel RollbackUpdate() issue"},
  };
  Service& service = NewService();
  ASSERT_EQ(service.impl->SetStorage(&storage), tova::sOk);
  JournalInfo journal = MakeJournal({u"mardel_data.dat"});
  auto run = [&](const UpdateStep& step) {
    const std::string name = step.name;
    if (name == "VerifyUpdate") return service.impl->VerifyUpdate(&storage, &journal);
    if (name == "HandleUpdate") return service.impl->HandleUpdate(&storage, &journal);
    return service.impl->RollbackUpdate();
  };
  for (const UpdateStep& step : steps) {
    SCOPED_TRACE(step.name);
    factory.*step.answer = tova::eBasesCorrupted;
    EXPECT_EQ(run(step), tova::eBasesCorrupted);
    EXPECT_TRUE(HasCheckLine(host.tracer, step.expression,
                             ResultTail(tova::eBasesCorrupted, step.extra),
                             "TOVA_SUCCEEDED(_result)"));
    factory.*step.answer = tova::sOk;

    factory.offerUpdateDelegate = false;
    host.tracer.Clear();
    EXPECT_EQ(run(step), tova::eInterfaceNotSupported);
    EXPECT_TRUE(
        HasCheckLine(host.tracer, "m_sessionFactory.QueryInterface(storageSetter.Ref())",
                     ResultTail(tova::eInterfaceNotSupported,
                                "mardel update is disabled (unable to get its storage iface)"),
                     "TOVA_SUCCEEDED(_result)"));
    factory.offerUpdateDelegate = true;
    EXPECT_EQ(run(step), tova::sOk);
  }
}

TEST_F(ServiceTest, HandleUpdateEmptiesTheWhitelistCacheRollbackDoesNot) {
  Service& service = NewService();
  ASSERT_EQ(service.impl->SetStorage(&storage), tova::sOk);
  UrlWhitelistCache& cache = AntiPhishingServiceTestPeer::Cache(service.impl);
  JournalInfo journal = MakeJournal({u"mardel_rule.dat"});
  cache.Store("http://a.example/", true);

  ASSERT_EQ(service.impl->VerifyUpdate(&storage, &journal), tova::sOk);
  ASSERT_EQ(service.impl->RollbackUpdate(), tova::sOk);
  EXPECT_EQ(cache.Size(), 1u);

  factory.handleAnswer = tova::eBasesCorrupted;  // a failed update keeps the answers
  EXPECT_EQ(service.impl->HandleUpdate(&storage, &journal), tova::eBasesCorrupted);
  EXPECT_EQ(cache.Size(), 1u);

  factory.handleAnswer = tova::sOk;
  ASSERT_EQ(service.impl->HandleUpdate(&storage, &journal), tova::sOk);
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_TRUE(HasLine(host.tracer, 800, "HandleUpdate(" + AddressText(&storage) + ")"));
}

// An object of the host that is no service.
class PlainObject : public fake_host::FakeObject<tova::IObject> {};

TEST_F(ServiceTest, VerifyKeepsOnlyRedirectors) {
  Service& service = NewService();
  auto state = service.As<IObjectState>();
  EXPECT_EQ(state->Verify(nullptr), tova::sOk);
  EXPECT_EQ(state->Init(nullptr), tova::sOk);
  EXPECT_TRUE(HasLine(host.tracer, 800, "Verify(0x0)"));
  EXPECT_TRUE(HasLine(host.tracer, 800, "Init(0x0)"));

  PlainObject plain;
  EXPECT_EQ(state->Verify(&plain), tova::sOk);
  EXPECT_TRUE(HasLine(host.tracer, 500, "Verify(): query prev result: -2147483647"));
  EXPECT_EQ(plain.RefCount(), 0);
  // Nothing was kept, so a second Verify is fine.
  Service& older = NewService();
  EXPECT_EQ(state->Verify(older.primary.get()), tova::sOk);
  EXPECT_TRUE(HasLine(host.tracer, 500, "Verify(): query prev result: 0"));
  EXPECT_EQ(state->Verify(&plain), tova::eUnexpected);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!m_prevInstance", "result = false"));
}

TEST_F(ServiceTest, HandOverForwardsToTheNewerInstance) {
  Service& older = NewService();
  Service& newer = NewService();
  ASSERT_EQ(older.impl->SetStorage(&storage), tova::sOk);
  EXPECT_EQ(factory.RefCount(), 1);

  // Init without Verify leaves the older instance unaware.
  ASSERT_EQ(newer.As<IObjectState>()->Init(older.primary.get()), tova::sOk);
  tova::ObjectPtr<uf_heuristic::IHttpSessionFactory> sessions;
  ASSERT_EQ(older.As<uf_heuristic::IAntiPhishingService>()->GetHttpSessionFactory(sessions.put()),
            tova::sOk);
  EXPECT_EQ(sessions.get(), older.As<uf_heuristic::IHttpSessionFactory>().get());

  HandOver(older, newer);
  EXPECT_EQ(factory.RefCount(), 0);  // the older instance gave its session factory up
  host.tracer.Clear();
  auto olderService = older.As<uf_heuristic::IAntiPhishingService>();
  ASSERT_EQ(olderService->GetHttpSessionFactory(sessions.put()), tova::sOk);
  EXPECT_EQ(sessions.get(), newer.As<uf_heuristic::IHttpSessionFactory>().get());
  auto newerService = newer.As<uf_heuristic::IAntiPhishingService>();
  EXPECT_TRUE(HasLine(host.tracer, 800,
                      "Redirecting to a newer instance (" + AddressText(newerService.get()) + ")"));

  tova::ObjectPtr<uf_heuristic::IMailSessionFactory> mail;
  ASSERT_EQ(olderService->GetMailSessionFactory(mail.put()), tova::sOk);
  EXPECT_EQ(mail.get(), newer.As<uf_heuristic::IMailSessionFactory>().get());

  // A null out-pointer is refused before any forwarding.
  EXPECT_EQ(olderService->GetHttpSessionFactory(nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!httpSessionFactory", "result = false"));
  EXPECT_EQ(olderService->GetMailSessionFactory(nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!mailSessionFactory", "result = false"));

  // Update calls never forward and find no session factory.
  JournalInfo journal = MakeJournal({u"mardel_rule.dat"});
  EXPECT_EQ(older.impl->VerifyUpdate(&storage, &journal), tova::eUnexpected);
  EXPECT_EQ(older.impl->RollbackUpdate(), tova::eUnexpected);
}

TEST_F(ServiceTest, ThreeInstancesForwardAlongTheChain) {
  Service& first = NewService();
  Service& second = NewService();
  Service& third = NewService();
  HandOver(first, second);
  HandOver(second, third);

  tova::ObjectPtr<uf_heuristic::IHttpSessionFactory> sessions;
  ASSERT_EQ(first.As<uf_heuristic::IAntiPhishingService>()->GetHttpSessionFactory(sessions.put()),
            tova::sOk);
  EXPECT_EQ(sessions.get(), third.As<uf_heuristic::IHttpSessionFactory>().get());

  tova::ObjectPtr<uf_heuristic::IMailSession> mail;
  ASSERT_EQ(first.As<uf_heuristic::IMailSessionFactory>()->CreateMailSession(nullptr, mail.put()),
            tova::sOk);
  EXPECT_TRUE(mail);

  void* found = nullptr;
  ASSERT_EQ(first.impl->GetNextInstance(uf_heuristic::IHttpSessionFactory4::IID, &found),
            tova::sOk);
  EXPECT_EQ(found, second.As<uf_heuristic::IHttpSessionFactory4>().get());
  static_cast<tova::IObject*>(found)->Release();
  found = &found;
  EXPECT_EQ(third.impl->GetNextInstance(uf_heuristic::IHttpSessionFactory4::IID, &found),
            tova::sFalse);
  EXPECT_EQ(found, nullptr);
}

// A newer "instance" of the host that offers only IAntiPhishingService.
class BareService : public fake_host::FakeObject<uf_heuristic::IAntiPhishingService> {
 public:
  tova::result_code_t GetHttpSessionFactory(uf_heuristic::IHttpSessionFactory**) override {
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
};

TEST_F(ServiceTest, NewerInstanceLackingAnInterface) {
  Service& service = NewService();
  BareService newer;
  auto redirector = service.As<AntiPhishingServiceRedirector>();
  ASSERT_EQ(redirector->SetNextInstance(&newer), tova::sOk);
  EXPECT_TRUE(HasLine(host.tracer, 800, "SetNextInstance(" + AddressText(&newer) + ")"));

  void* found = &found;
  EXPECT_EQ(service.impl->GetNextInstance(uf_heuristic::IHttpSessionFactory3::IID, &found),
            tova::eInterfaceNotSupported);
  EXPECT_TRUE(HasCheckLine(host.tracer, "tova::QueryInterface(next, instance)",
                           ResultTail(tova::eInterfaceNotSupported), "TOVA_SUCCEEDED(_result)"));

  tova::ObjectPtr<uf_heuristic::IMailSession> mail;
  EXPECT_EQ(service.As<uf_heuristic::IMailSessionFactory2>()->CreateMailSession(mail.put()),
            tova::eInterfaceNotSupported);
  EXPECT_TRUE(HasCheckLine(host.tracer, "next.QueryInterface(nextMailSession.Ref())",
                           ResultTail(tova::eInterfaceNotSupported), "TOVA_SUCCEEDED(_result)"));
  EXPECT_FALSE(mail);
  // The forwarded answer comes back unchanged.
  tova::ObjectPtr<uf_heuristic::IHttpSessionFactory> sessions;
  EXPECT_EQ(service.As<uf_heuristic::IAntiPhishingService>()->GetHttpSessionFactory(sessions.put()),
            tova::eNotImplemented);

  EXPECT_EQ(redirector->SetNextInstance(nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!instance", "result = false"));
  redirector.reset();
  services.clear();  // the service releases its newer instance
  EXPECT_EQ(newer.RefCount(), 0);
}

TEST_F(ServiceTest, SelfHandOverIsRefused) {
  Service& service = NewService();
  auto state = service.As<IObjectState>();
  EXPECT_EQ(state->Verify(state.get()), tova::eInvalidArgument);
  EXPECT_EQ(state->Init(state.get()), tova::sOk);  // nothing was kept
  auto redirector = service.As<AntiPhishingServiceRedirector>();
  EXPECT_EQ(redirector->SetNextInstance(service.As<uf_heuristic::IAntiPhishingService>().get()),
            tova::eInvalidArgument);
  tova::ObjectPtr<uf_heuristic::IHttpSessionFactory> sessions;
  ASSERT_EQ(service.As<uf_heuristic::IAntiPhishingService>()->GetHttpSessionFactory(sessions.put()),
            tova::sOk);
  EXPECT_EQ(sessions.get(), service.As<uf_heuristic::IHttpSessionFactory>().get());
}

TEST_F(ServiceTest, HandOverLoopsAreRefused) {
  Service& first = NewService();
  Service& second = NewService();
  Service& third = NewService();
  HandOver(first, second);
  HandOver(second, third);
  // Handing the third over to the first, or the second back to the first, would close a loop.
  auto state = first.As<IObjectState>();
  for (Service* newer : {&third, &second}) {
    EXPECT_EQ(state->Verify(newer->primary.get()), tova::eInvalidArgument);
    EXPECT_TRUE(HasCheckLine(host.tracer, "!IsNewerInstance(previousInstance)", "result = false"));
    EXPECT_EQ(state->Init(newer->primary.get()), tova::sOk);  // nothing was kept
  }
  tova::ObjectPtr<uf_heuristic::IHttpSessionFactory> sessions;
  ASSERT_EQ(first.As<uf_heuristic::IAntiPhishingService>()->GetHttpSessionFactory(sessions.put()),
            tova::sOk);
  EXPECT_EQ(sessions.get(), third.As<uf_heuristic::IHttpSessionFactory>().get());
  // The other way round is no loop: the third may still be handed over to a fourth.
  Service& fourth = NewService();
  EXPECT_EQ(fourth.As<IObjectState>()->Verify(third.primary.get()), tova::sOk);
}

TEST_F(ServiceTest, ForwardingStopsAfterSixteenHops) {
  // Seventeen instances, each handed over to the next: sixteen hops reach the last.
  for (int i = 0; i < 17; ++i) {
    Service& newer = NewService();
    if (i > 0) HandOver(services[static_cast<size_t>(i - 1)], newer);
  }
  auto first = services.front().As<uf_heuristic::IAntiPhishingService>();
  tova::ObjectPtr<uf_heuristic::IHttpSessionFactory> sessions;
  ASSERT_EQ(first->GetHttpSessionFactory(sessions.put()), tova::sOk);
  EXPECT_EQ(sessions.get(), services.back().As<uf_heuristic::IHttpSessionFactory>().get());
  sessions.reset();
  Service& eighteenth = NewService();
  HandOver(services[16], eighteenth);
  host.tracer.Clear();
  EXPECT_EQ(first->GetHttpSessionFactory(sessions.put()), tova::eUnexpected);
  EXPECT_TRUE(HasCheckLine(host.tracer, "forwardingHops <= kMaxForwardingHops",
                           "result = falseToo many newer instances, or a loop among them"));
  first.reset();

  // A loop made behind Verify's back ends the same way, for every forwarded call.
  Service& a = NewService();
  Service& b = NewService();
  ASSERT_EQ(a.As<AntiPhishingServiceRedirector>()->SetNextInstance(
                b.As<uf_heuristic::IAntiPhishingService>().get()),
            tova::sOk);
  ASSERT_EQ(b.As<AntiPhishingServiceRedirector>()->SetNextInstance(
                a.As<uf_heuristic::IAntiPhishingService>().get()),
            tova::sOk);
  auto service = a.As<uf_heuristic::IAntiPhishingService>();
  EXPECT_EQ(service->GetHttpSessionFactory(sessions.put()), tova::eUnexpected);
  tova::ObjectPtr<uf_heuristic::IMailSessionFactory> mail;
  EXPECT_EQ(service->GetMailSessionFactory(mail.put()), tova::eUnexpected);
  tova::ObjectPtr<uf_heuristic::IMailSession> mailSession;
  EXPECT_EQ(a.As<uf_heuristic::IMailSessionFactory2>()->CreateMailSession(mailSession.put()),
            tova::eUnexpected);
  EXPECT_FALSE(sessions || mail || mailSession);
  // Break the loop so that every instance goes away.
  ASSERT_EQ(a.As<AntiPhishingServiceRedirector>()->SetNextInstance(
                eighteenth.As<uf_heuristic::IAntiPhishingService>().get()),
            tova::sOk);
  ASSERT_EQ(service->GetHttpSessionFactory(sessions.put()), tova::sOk);
}

// A previous instance whose SetNextInstance fails.
class RefusingRedirector : public fake_host::FakeObject<AntiPhishingServiceRedirector> {
 public:
  tova::result_code_t SetNextInstance(uf_heuristic::IAntiPhishingService*) override {
    return tova::eAccessDenied;
  }
};

TEST_F(ServiceTest, InitReportsARefusedHandOver) {
  Service& service = NewService();
  RefusingRedirector previous;
  auto state = service.As<IObjectState>();
  ASSERT_EQ(state->Verify(&previous), tova::sOk);
  EXPECT_EQ(state->Init(&previous), tova::eAccessDenied);
  EXPECT_TRUE(HasCheckLine(host.tracer, "temp->SetNextInstance(this)",
                           ResultTail(tova::eAccessDenied), "TOVA_SUCCEEDED(_result)"));
  EXPECT_EQ(previous.RefCount(), 0);
}

TEST_F(ServiceTest, MailSessionEntries) {
  Service& service = NewService();
  auto factory2 = service.As<uf_heuristic::IMailSessionFactory2>();
  EXPECT_EQ(factory2->CreateMailSession(nullptr), tova::eInvalidArgument);
  EXPECT_TRUE(HasCheckLine(host.tracer, "!!session", "result = false"));

  tova::ObjectPtr<uf_heuristic::IMailSession> mail;
  ASSERT_EQ(service.As<uf_heuristic::IMailSessionFactory>()->CreateMailSession(nullptr, mail.put()),
            tova::sOk);
  uf_heuristic::Heuristic heuristic;
  ASSERT_EQ(mail->GetHeuristicVerdictInfo(&heuristic), tova::sOk);
  EXPECT_TRUE(heuristic.silentVerdict);
  EXPECT_EQ(std::string(heuristic.target.view()), "{}");

  tova::ObjectPtr<uf_heuristic::IHttpSession> nop;
  ASSERT_EQ(service.impl->CreateNopSession(nop.put()), tova::sOk);
  EXPECT_TRUE(HasLine(host.tracer, 700, "Creating Nop Session"));
  uf_heuristic::Verdict verdict{true, true};
  EXPECT_EQ(nop->GetVerdict(&verdict), tova::sOk);
  EXPECT_FALSE(verdict.phishingDetected);
}

TEST_F(ServiceTest, WhitelistAndSessionEntriesRejectNullOutAndNeedAStorage) {
  Service& service = NewService();
  bool isWhite = false;
  auto anti = service.As<uf_heuristic::IAntiPhishingService>();
  EXPECT_EQ(anti->GetUrlIsWhitelisted("http://a/", nullptr), tova::eInvalidArgument);
  EXPECT_EQ(anti->GetUrlIsWhitelisted("http://a/", &isWhite), tova::eUnexpected);  // no storage
  EXPECT_EQ(anti->GetDomainIsWhitelisted("a", nullptr), tova::eInvalidArgument);
  tova::ObjectPtr<uf_heuristic::IHttpSession3> session;
  auto factory4 = service.As<uf_heuristic::IHttpSessionFactory4>();
  EXPECT_EQ(factory4->CreatePluginSession("http://a/", nullptr, nullptr), tova::eInvalidArgument);
  // No storage yet.
  EXPECT_EQ(factory4->CreatePluginSession("http://a/", nullptr, session.put()), tova::eUnexpected);
  EXPECT_FALSE(session);
}

}  // namespace
}  // namespace testing
}  // namespace mardel
}  // namespace ostrel
