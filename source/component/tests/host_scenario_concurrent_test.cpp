// The service raced by host threads through the built libmardel.so: eight threads run the
// sample pages through traffic and plugin sessions of every session factory generation, in
// random chunks; two ask whitelist questions; one alternates updates between the two sample
// sets (rolling one back now and then) and, midway, hands the service over to a newer instance
// while the others keep calling the older one. Every answer must be the one a lone session of
// the answering set gives.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "source/component/tests/host_scenario_support.h"

namespace host_scenario {
namespace {

constexpr int kPageThreads = 8;
constexpr int kPagesPerThread = 80;
// Updates after the hand-over before the page threads may stop; they stop in any case after
// kMaxPagesPerThread pages (when the updates do not come through).
constexpr int kRoundsAfterHandOver = 8;
constexpr int kMaxPagesPerThread = 20 * kPagesPerThread;
constexpr int kWhitelistThreads = 2;

// What lone sessions and questions answer, per set.
struct References {
  // [origin][sample][set]: the verdict text.
  std::array<std::vector<std::array<std::string, 2>>, 2> verdicts;
  // [sample][set]: the URL and the domain question.
  std::vector<std::array<bool, 2>> urlWhite;
  std::vector<std::array<bool, 2>> domainWhite;
};

// The faults seen by all threads.
class Faults {
 public:
  void Add(const std::string& fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(fault);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_faults);
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_faults;
};

class HostScenarioConcurrentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    samples = LoadSamples();
    ASSERT_FALSE(samples.empty());
    commits = {SetCommit(kSetA), SetCommit(kSetB)};
    // Every level on, so the traced texts (chunks, statistics, structure hashes) are built too.
    host.tracer.SetMaxLevel(1000);
    storages = std::make_unique<SampleStorages>(host.locator);
  }

  // Each sample alone through a service of its own, set A, then set B after an update.
  void ComputeReferences() {
    for (auto& verdicts : references.verdicts) verdicts.resize(samples.size());
    references.urlWhite.resize(samples.size());
    references.domainWhite.resize(samples.size());
    ServiceInstance lone;
    ASSERT_EQ(CreateService(module, host.locator.AsPrimary(), &lone), tova::sOk);
    ASSERT_EQ(lone.storage->SetStorage(storages->Storage(kSetA)), tova::sOk);
    for (SetIndex set : {kSetA, kSetB}) {
      if (set == kSetB) {
        ASSERT_EQ(lone.update->VerifyUpdate(storages->Storage(kSetB), &journal), tova::sOk);
        ASSERT_EQ(lone.update->HandleUpdate(storages->Storage(kSetB), &journal), tova::sOk);
      }
      for (size_t index = 0; index < samples.size(); ++index) {
        const Sample& sample = samples[index];
        for (Origin origin : {Origin::Traffic, Origin::Plugin}) {
          PageCheck check(sample);
          const PageAnswer answer = check.Run(lone, origin, 4, nullptr);
          ASSERT_EQ(answer.fault, "") << sample.name;
          references.verdicts[static_cast<int>(origin)][index][set] = answer.verdict;
        }
        EXPECT_EQ(references.verdicts[0][index][set], sample.expected[set]) << sample.name;
        bool white = false;
        ASSERT_EQ(lone.service->GetUrlIsWhitelisted(sample.url.c_str(), &white), tova::sOk);
        references.urlWhite[index][set] = white;
        ASSERT_EQ(lone.service->GetDomainIsWhitelisted(HostOf(sample.url).c_str(), &white),
                  tova::sOk);
        references.domainWhite[index][set] = white;
      }
    }
  }

  // One page thread: random samples, origins and chunkings through the oldest instance.
  void RunPages(int thread, ServiceInstance& oldest) {
    std::mt19937 rng(1000 + thread);
    for (int page = 0;
         page < kMaxPagesPerThread && (page < kPagesPerThread || !enoughUpdates.load()); ++page) {
      const size_t index = rng() % samples.size();
      const Origin origin = rng() % 2 == 0 ? Origin::Traffic : Origin::Plugin;
      PageCheck check(samples[index]);
      const unsigned gapBefore = gap.load();
      const int generation =
          origin == Origin::Traffic ? 3 + rng() % 2 : std::array{1, 2, 4}[rng() % 3];
      const std::string where = samples[index].name +
                                (origin == Origin::Plugin ? " (plugin " : " (") +
                                std::to_string(generation) + ")";
      const tova::result_code_t opened = check.Open(oldest, origin, generation);
      if (opened != tova::sOk) {
        if (!(opened == tova::eUnexpected && OverlapsGap(gapBefore))) {
          faults.Add(where + ": open failed");
        }
        continue;
      }
      if (check.Append(&rng) != tova::sOk) faults.Add(where + ": append failed");
      const PageAnswer answer = check.Ask();
      check.Release();
      if (!answer.fault.empty()) faults.Add(where + ": " + answer.fault);
      if (check.HostReferences() != 0) faults.Add(where + ": host objects still held");
      const auto& expected = references.verdicts[static_cast<int>(origin)][index];
      const int set = SetOfCommit(commits, answer.commit);
      if (set >= 0) ++answersBySet[set];
      if (answer.verdict == kNullSession) {
        if (expected[kSetA] != kNullSession && expected[kSetB] != kNullSession) {
          faults.Add(where + ": null session");
        }
      } else if (set < 0) {
        faults.Add(where + ": answered by an unknown set " + answer.commit);
      } else if (answer.verdict != expected[set] &&
                 !(expected[set] == kNullSession && OverlapsGap(gapBefore))) {
        // A trusted page is analysed only when its whitelist question met the newer instance
        // without databases.
        faults.Add(where + ": " + answer.verdict + " in " + kSetNames[set]);
      }
      ++pagesDone;
    }
  }

  // One whitelist thread: URL questions through the three interfaces that have them, and
  // domain questions.
  void RunWhitelist(int thread, ServiceInstance& oldest) {
    std::mt19937 rng(2000 + thread);
    auto noThrow = Query<heuristic::IAntiPhishingService2>(oldest.storage);
    if (!noThrow) {
      faults.Add("no IAntiPhishingService2");
      return;
    }
    while (!stop.load()) {
      const size_t index = rng() % samples.size();
      const std::string& url = samples[index].url;
      const std::string domain = HostOf(url);
      const unsigned gapBefore = gap.load();
      bool white = false;
      tova::result_code_t result = tova::sOk;
      const std::array<bool, 2>* expected = &references.urlWhite[index];
      switch (rng() % 4) {
        case 0:
          result = oldest.service->GetUrlIsWhitelisted(url.c_str(), &white);
          break;
        case 1:
          result = noThrow->GetUrlIsWhitelisted(url.c_str(), &white);
          break;
        case 2:
          result = oldest.sessions->GetUrlIsWhitelisted(url.c_str(), &white);
          break;
        default:
          result = oldest.service->GetDomainIsWhitelisted(domain.c_str(), &white);
          expected = &references.domainWhite[index];
      }
      // While the newer instance has no databases it answers eUnexpected, or no match.
      const bool overlap = OverlapsGap(gapBefore);
      if (result != tova::sOk) {
        if (!(result == tova::eUnexpected && overlap)) {
          faults.Add(url + ": whitelist question failed");
        }
      } else if (white != (*expected)[kSetA] && white != (*expected)[kSetB] &&
                 !(overlap && !white)) {
        faults.Add(url + ": whitelist answer of neither set");
      }
    }
  }

  // The update thread: set B, set A, ... with every fourth update rolled back; the hand-over
  // once half of the pages are through (Verify, Init, then SetStorage on the newer instance,
  // as the host starts one), after which the updates go to the newer instance. The page threads
  // go on until some updates have followed the hand-over.
  void RunUpdates(ServiceInstance& oldest, ServiceInstance& newer) {
    ServiceInstance* current = &oldest;
    SetIndex currentSet = kSetA;
    for (int round = 1; !stop.load(); ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (handedOver.load() == 0 && pagesDone.load() >= kPageThreads * kPagesPerThread / 2) {
        if (CreateService(module, host.locator.AsPrimary(), &newer) != tova::sOk) {
          faults.Add("the newer instance cannot be created");
          enoughUpdates = true;  // lets the page threads end
          break;
        }
        ++gap;
        if (newer.state->Verify(oldest.storage.get()) != tova::sOk ||
            newer.state->Init(oldest.storage.get()) != tova::sOk ||
            newer.storage->SetStorage(storages->Storage(currentSet)) != tova::sOk) {
          faults.Add("the hand-over failed");
        }
        ++gap;
        if (oldest.update->VerifyUpdate(storages->Storage(kSetB), &journal) != tova::eUnexpected) {
          faults.Add("the older instance still takes updates");
        }
        current = &newer;
        handedOver = round;
        continue;
      }
      if (handedOver.load() != 0 && round - handedOver.load() >= kRoundsAfterHandOver) {
        enoughUpdates = true;
      }
      const SetIndex next = currentSet == kSetA ? kSetB : kSetA;
      if (current->update->VerifyUpdate(storages->Storage(next), &journal) != tova::sOk) {
        faults.Add("VerifyUpdate failed");
      }
      if (round % 4 == 0) {
        if (current->update->RollbackUpdate() != tova::sOk) faults.Add("RollbackUpdate failed");
        continue;
      }
      if (current->update->HandleUpdate(storages->Storage(next), &journal) != tova::sOk) {
        faults.Add("HandleUpdate failed");
      }
      currentSet = next;
    }
  }

  // Whether a call that began when `gap` read `gapBefore` overlapped the time in which the
  // newer instance has taken over but has not loaded its databases (`gap` is odd then).
  bool OverlapsGap(unsigned gapBefore) const {
    return gapBefore % 2 == 1 || gap.load() != gapBefore;
  }

  Module module;
  fake_host::FakeHost host;
  std::unique_ptr<SampleStorages> storages;
  app_core::service_manager::JournalInfo journal = DatabaseJournal();
  std::vector<Sample> samples;
  std::array<std::string, 2> commits;
  References references;

  std::atomic<int> pagesDone{0};
  std::atomic<unsigned> gap{0};
  std::atomic<int> handedOver{0};  // the update round of the hand-over
  std::atomic<bool> enoughUpdates{false};
  std::array<std::atomic<int>, 2> answersBySet{};
  std::atomic<bool> stop{false};
  Faults faults;
};

TEST_F(HostScenarioConcurrentTest, PagesWhitelistUpdatesAndHandOver) {
  ComputeReferences();
  if (HasFatalFailure()) return;
  {
    ServiceInstance oldest;
    ServiceInstance newer;
    ASSERT_EQ(CreateService(module, host.locator.AsPrimary(), &oldest), tova::sOk);
    ASSERT_EQ(oldest.state->Verify(nullptr), tova::sOk);
    ASSERT_EQ(oldest.state->Init(nullptr), tova::sOk);
    ASSERT_EQ(oldest.storage->SetStorage(storages->Storage(kSetA)), tova::sOk);

    std::vector<std::thread> pages;
    std::vector<std::thread> others;
    for (int thread = 0; thread < kPageThreads; ++thread) {
      pages.emplace_back([&, thread] { RunPages(thread, oldest); });
    }
    for (int thread = 0; thread < kWhitelistThreads; ++thread) {
      others.emplace_back([&, thread] { RunWhitelist(thread, oldest); });
    }
    others.emplace_back([&] { RunUpdates(oldest, newer); });
    for (std::thread& thread : pages) thread.join();
    stop = true;
    for (std::thread& thread : others) thread.join();

    for (const std::string& fault : faults.Take()) ADD_FAILURE() << fault;
    EXPECT_TRUE(enoughUpdates.load());
    EXPECT_NE(handedOver.load(), 0);
    // Both sets answered pages while the updates went on.
    EXPECT_GT(answersBySet[kSetA].load(), 0);
    EXPECT_GT(answersBySet[kSetB].load(), 0);
    EXPECT_GE(pagesDone.load(), kPageThreads * kPagesPerThread / 2);
    EXPECT_EQ(module.canUnloadModule(), tova::sFalse);
  }
  EXPECT_EQ(Leftovers(module, host, *storages), "");
}

}  // namespace
}  // namespace host_scenario
