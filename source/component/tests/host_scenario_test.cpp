// The life of the anti-phishing service as a host drives it, through the built libmardel.so:
// an older instance handed over to a newer one, the sample set A given as storage, whitelist
// questions, traffic and plugin sessions with their verdicts, an update to set B with sessions
// open across it, a rollback, and the release of everything.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "source/component/tests/host_scenario_support.h"

namespace host_scenario {
namespace {

class HostScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    samples = LoadSamples();
    ASSERT_FALSE(samples.empty());
    commits = {SetCommit(kSetA), SetCommit(kSetB)};
    ASSERT_NE(commits[kSetA], commits[kSetB]);
  }

  // Every sample through new sessions of each session factory generation of `service`:
  // traffic sessions answer what the manifest expects of `set`; plugin sessions are never
  // whitelisted and answer from the same set.
  void ExpectAnswers(const ServiceInstance& service, SetIndex set) {
    std::mt19937 rng(7);
    for (const Sample& sample : samples) {
      std::string trafficVerdict;
      for (int generation : {3, 4}) {
        SCOPED_TRACE(sample.name + " in " + kSetNames[set] + ", traffic " +
                     std::to_string(generation));
        PageCheck traffic(sample);
        const PageAnswer answer = traffic.Run(service, Origin::Traffic, generation, &rng);
        EXPECT_EQ(answer.fault, "");
        EXPECT_EQ(answer.verdict, sample.expected[set]);
        if (!sample.NullSessionIn(set)) {
          EXPECT_EQ(answer.commit, commits[set]);
        }
        trafficVerdict = answer.verdict;
      }
      for (int generation : {1, 2, 4}) {
        SCOPED_TRACE(sample.name + " in " + kSetNames[set] + ", plugin " +
                     std::to_string(generation));
        PageCheck plugin(sample);
        const PageAnswer answer = plugin.Run(service, Origin::Plugin, generation, &rng);
        EXPECT_EQ(answer.fault, "");
        EXPECT_NE(answer.verdict, kNullSession);
        EXPECT_EQ(answer.commit, commits[set]);
        // A plugin session has no header and no chain, so only those pages compare.
        if (!sample.NullSessionIn(set) && sample.contentType.empty() &&
            sample.certificate.empty()) {
          EXPECT_EQ(answer.verdict, trafficVerdict);
        }
      }
    }
  }

  // The URL and domain questions: a sample is whitelisted exactly when its traffic session is
  // the null session.
  void ExpectWhitelist(heuristic::IAntiPhishingService* service, SetIndex set) {
    for (const Sample& sample : samples) {
      SCOPED_TRACE(sample.name + " in " + kSetNames[set]);
      bool white = !sample.NullSessionIn(set);
      EXPECT_EQ(service->GetUrlIsWhitelisted(sample.url.c_str(), &white), tova::sOk);
      EXPECT_EQ(white, sample.NullSessionIn(set));
      white = !sample.NullSessionIn(set);
      EXPECT_EQ(service->GetDomainIsWhitelisted(HostOf(sample.url).c_str(), &white), tova::sOk);
      EXPECT_EQ(white, sample.NullSessionIn(set));
    }
  }

  // The first sample whose two sets give two real, different verdicts.
  const Sample* ChangingSample() const {
    for (const Sample& sample : samples) {
      if (sample.expected[kSetA] != sample.expected[kSetB] && !sample.NullSessionIn(kSetA) &&
          !sample.NullSessionIn(kSetB)) {
        return &sample;
      }
    }
    return nullptr;
  }

  std::vector<Sample> samples;
  std::array<std::string, 2> commits;
};

TEST_F(HostScenarioTest, HandOverStorageSessionsUpdateAndRollback) {
  const Sample* changing = ChangingSample();
  ASSERT_NE(changing, nullptr) << "no sample answers differently in the two sets";
  Module module;
  fake_host::FakeHost host;
  auto storages = std::make_unique<SampleStorages>(host.locator);
  tova::IServiceLocator* locator = host.locator.AsPrimary();
  app_core::service_manager::JournalInfo journal = DatabaseJournal();
  {
    // The older instance starts alone and gets set A.
    ServiceInstance older;
    ASSERT_EQ(CreateService(module, locator, &older), tova::sOk);
    EXPECT_EQ(module.canUnloadModule(), tova::sFalse);
    EXPECT_EQ(older.state->Verify(nullptr), tova::sOk);
    EXPECT_EQ(older.state->Init(nullptr), tova::sOk);
    ASSERT_EQ(older.storage->SetStorage(storages->Storage(kSetA)), tova::sOk);
    // A session the older instance opens keeps its engine through the hand-over and the update.
    PageCheck early(*changing);
    ASSERT_EQ(early.Open(older.sessions.get(), Origin::Traffic), tova::sOk);
    ASSERT_EQ(early.Append(nullptr), tova::sOk);

    // The newer instance takes over; the older one forwards and has no databases of its own.
    ServiceInstance newer;
    ASSERT_EQ(CreateService(module, locator, &newer), tova::sOk);
    ASSERT_EQ(newer.state->Verify(older.storage.get()), tova::sOk);
    ASSERT_EQ(newer.state->Init(older.storage.get()), tova::sOk);
    ASSERT_EQ(newer.storage->SetStorage(storages->Storage(kSetA)), tova::sOk);
    EXPECT_EQ(older.update->VerifyUpdate(storages->Storage(kSetB), &journal), tova::eUnexpected);
    {
      tova::ObjectPtr<heuristic::IHttpSessionFactory> forwarded;
      ASSERT_EQ(older.service->GetHttpSessionFactory(forwarded.put()), tova::sOk);
      EXPECT_EQ(forwarded.get(), Query<heuristic::IHttpSessionFactory>(newer.storage).get());
    }

    ExpectWhitelist(older.service.get(), kSetA);
    ExpectWhitelist(newer.service.get(), kSetA);
    ExpectAnswers(older, kSetA);
    ExpectAnswers(newer, kSetA);

    // Update to set B: a session opened while it is pending still gets set A.
    ASSERT_EQ(newer.update->VerifyUpdate(storages->Storage(kSetB), &journal), tova::sOk);
    PageCheck pending(*changing);
    ASSERT_EQ(pending.Open(older.sessions.get(), Origin::Plugin), tova::sOk);
    ASSERT_EQ(newer.update->HandleUpdate(storages->Storage(kSetB), &journal), tova::sOk);
    ASSERT_EQ(pending.Append(nullptr), tova::sOk);
    for (PageCheck* opened : {&early, &pending}) {
      const PageAnswer answer = opened->Ask();
      EXPECT_EQ(answer.fault, "");
      EXPECT_EQ(answer.verdict, changing->expected[kSetA]);
      EXPECT_EQ(answer.commit, commits[kSetA]);
    }
    ExpectWhitelist(older.service.get(), kSetB);
    ExpectAnswers(older, kSetB);
    ExpectAnswers(newer, kSetB);

    // A rolled back update leaves set B current; a later HandleUpdate has nothing to take.
    ASSERT_EQ(newer.update->VerifyUpdate(storages->Storage(kSetA), &journal), tova::sOk);
    PageCheck rolledBack(*changing);
    ASSERT_EQ(rolledBack.Open(newer.sessions.get(), Origin::Traffic), tova::sOk);
    ASSERT_EQ(newer.update->RollbackUpdate(), tova::sOk);
    ASSERT_EQ(newer.update->HandleUpdate(storages->Storage(kSetA), &journal), tova::sOk);
    EXPECT_TRUE(host.tracer.Contains("Handling skipped update"));
    ASSERT_EQ(rolledBack.Append(nullptr), tova::sOk);
    const PageAnswer answer = rolledBack.Ask();
    EXPECT_EQ(answer.verdict, changing->expected[kSetB]);
    EXPECT_EQ(answer.commit, commits[kSetB]);
    ExpectWhitelist(newer.service.get(), kSetB);
    ExpectAnswers(newer, kSetB);

    // Released: two sessions, the older instance, the newer one, and last the session that
    // outlived them both, which checks its page once more on its own set.
    pending.Release();
    rolledBack.Release();
    EXPECT_EQ(pending.HostReferences() + rolledBack.HostReferences(), 0);
    older.Reset();
    EXPECT_EQ(module.canUnloadModule(), tova::sFalse);
    newer.Reset();
    EXPECT_EQ(module.canUnloadModule(), tova::sFalse);
    ASSERT_EQ(early.AppendEmpty(), tova::sOk);
    const PageAnswer last = early.Ask();
    EXPECT_EQ(last.fault, "");
    EXPECT_EQ(last.verdict, changing->expected[kSetA]);
    EXPECT_EQ(last.commit, commits[kSetA]);
    early.Release();
    EXPECT_EQ(early.HostReferences(), 0);
  }
  EXPECT_EQ(Leftovers(module, host, *storages), "");
}

}  // namespace
}  // namespace host_scenario
