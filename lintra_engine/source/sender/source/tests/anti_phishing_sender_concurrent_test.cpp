// SetNextInstance racing with readers of the next instance and with Send (run under
// ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lintra_engine/source/sender/source/tests/sender_test_support.h"
#include "testing/fake_host/fake_feedback_sender.h"
#include "testing/fake_host/fake_statistics.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace anti_phishing {
namespace {

using testing::NewSender;
using testing::Query;
using testing::SenderHost;

// Two writers switch the next instance while four readers fetch it. Each reader gets a reference
// of its own, so the pointer it compares stays valid even if a writer replaces it at that moment.
TEST(AntiPhishingSenderConcurrentTest, SetNextInstanceRacesWithReaders) {
  SenderHost host;
  host.host.tracer.SetMaxLevel(700);  // keeps the 800 lines of the writers out
  tova::ObjectPtr<IAntiPhishingSender2> sender = NewSender(host.locator(), kSenderClassId2);
  ASSERT_TRUE(sender);
  auto redirector = Query<AntiPhishingSenderRedirector>(sender.get());
  fake_host::FakeFeedbackSender first;
  fake_host::FakeFeedbackSender second;
  IAntiPhishingSender2* const choices[] = {first.AsPrimary(), second.AsPrimary(), nullptr};

  constexpr int kRounds = 2000;
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int writer = 0; writer < 2; ++writer) {
    threads.emplace_back([&, writer] {
      for (int i = 0; i < kRounds; ++i) {
        // The offset by writer makes the two disagree: in round 0 they set first and second, in
        // round 1 second and null. In the last round, 1999, writer 0 sets second and writer 1 sets
        // null, so the race ends in one of those two states.
        EXPECT_EQ(redirector->SetNextInstance(choices[(i + writer) % 3]), tova::sOk);
      }
    });
  }
  for (int reader = 0; reader < 4; ++reader) {
    threads.emplace_back([&] {
      while (!done.load()) {
        tova::ObjectPtr<IAntiPhishingSender2> next =
            AntiPhishingSender2TestPeer::NextInstance<kSenderClassId2>(sender.get());
        if (next) {
          EXPECT_TRUE(next.get() == first.AsPrimary() || next.get() == second.AsPrimary());
        }
      }
    });
  }
  // The writers were added first and so are threads 0 and 1. They must finish before the flag is
  // set, because the readers loop until they see it.
  threads[0].join();
  threads[1].join();
  done.store(true);
  for (size_t i = 2; i < threads.size(); ++i) threads[i].join();

  // At most the last one written is held, once.
  EXPECT_LE(first.RefCount() + second.RefCount(), 1);
  // Clearing gives back the reference that may be left, whichever writer came last.
  EXPECT_EQ(redirector->SetNextInstance(nullptr), tova::sOk);
  EXPECT_EQ(first.RefCount() + second.RefCount(), 0);
  redirector.reset();
  sender.reset();
  EXPECT_TRUE(host.Balanced());
}

// Eight threads send while another switches the forwarding between a newer instance and none.
TEST(AntiPhishingSenderConcurrentTest, SendRacesWithSetNextInstance) {
  SenderHost host;
  host.host.tracer.SetMaxLevel(700);
  fake_host::FakeStatisticsGate gate;
  fake_host::FakeStatisticsSender statistics;
  host.host.locator.Register(qarn::statistics::IStatisticsSendChecker::IID, gate.AsPrimary());
  // With the gate answering 0, a call that is not forwarded leaves exactly one statistics record,
  // which the sums below rely on.
  gate.SetAnswer(0, statistics.AsPrimary());
  tova::ObjectPtr<IAntiPhishingSender2> sender = NewSender(host.locator(), kSenderClassId2);
  ASSERT_TRUE(sender);
  auto redirector = Query<AntiPhishingSenderRedirector>(sender.get());
  fake_host::FakeFeedbackSender newer;

  constexpr int kSends = 200;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done.load(); ++i) {
      // Even rounds set the newer instance and odd rounds clear it, so sends meet both states.
      EXPECT_EQ(redirector->SetNextInstance(i % 2 == 0 ? newer.AsPrimary() : nullptr), tova::sOk);
    }
  });
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&] {
      const tova::string8_t url("http://page/");
      tova::types::vector_t<tova::string8_t> redirects;
      redirects.emplace_back("http://a/");
      tova::types::vector_t<unsigned char> payload;
      payload.push_back('x');
      for (int i = 0; i < kSends; ++i) {
        EXPECT_EQ(sender->Send(url, redirects, payload), tova::sOk);
      }
    });
  }
  for (std::thread& t : senders) t.join();
  done.store(true);
  writer.join();

  // Each call went either to the newer instance or through the gate and the channel.
  EXPECT_EQ(newer.SendCalls().size() + statistics.Records().size(), 8u * kSends);
  // A call handled here makes one record and one channel message, so both counts agree however the
  // 1600 calls were split.
  EXPECT_EQ(statistics.Records().size(), host.channel.Calls().size());
  EXPECT_EQ(redirector->SetNextInstance(nullptr), tova::sOk);
  // The channel still holds streams and callbacks of the sends; they must go before the references
  // are balanced.
  host.channel.DropAll();
  redirector.reset();
  sender.reset();
  EXPECT_EQ(newer.RefCount(), 0);
  EXPECT_EQ(gate.RefCount(), 0);
  EXPECT_EQ(statistics.RefCount(), 0);
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
}  // namespace anti_phishing
}  // namespace ostrel
