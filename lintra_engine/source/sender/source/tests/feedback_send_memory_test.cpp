// Send when any one raw allocation fails: the answer is sOk or eOutOfMemory, and every
// reference of the host (gate, statistics sender, the object it leaves, channel, stream,
// callback) is given back.
#include <gtest/gtest.h>

#include "lintra_engine/source/sender/source/tests/sender_test_support.h"
#include "testing/fake_host/fake_feedback_sender.h"
#include "testing/fake_host/fake_statistics.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"
#include "tova/tests/allocation_failure.h"

namespace ostrel {
namespace anti_phishing {
namespace {

TEST(FeedbackSendMemoryTest, EveryFailingAllocationBalancesTheReferences) {
  testing::SenderHost host;
  host.host.tracer.SetMaxLevel(0);  // the fake tracer's own records stay out of the count
  fake_host::FakeStatisticsGate gate;
  fake_host::FakeStatisticsSender statistics;
  fake_host::FakeFeedbackSender left;
  host.host.locator.Register(qarn::statistics::IStatisticsSendChecker::IID, gate.AsPrimary());
  gate.SetAnswer(0, statistics.AsPrimary());
  statistics.LeaveObject(left.AsPrimary());

  const tova::string8_t url("http://a-page-url-longer-than-the-inline-buffer/");
  tova::types::vector_t<tova::string8_t> redirects;
  redirects.emplace_back("http://a-redirect-longer-than-the-inline-buffer/");
  tova::types::vector_t<unsigned char> payload;
  for (int i = 0; i < 100; ++i) payload.push_back(static_cast<unsigned char>(i));

  size_t outOfMemory = 0;
  for (size_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    tova::ObjectPtr<IAntiPhishingSender2> sender =
        testing::NewSender(host.locator(), kSenderClassId2);
    ASSERT_TRUE(sender);
    allocation_failure::Arm(n);
    const tova::result_code_t result = sender->Send(url, redirects, payload);
    const bool unused = allocation_failure::FailureUnused();
    allocation_failure::Disarm();
    EXPECT_TRUE(result == tova::sOk || result == tova::eOutOfMemory) << result;
    outOfMemory += result == tova::eOutOfMemory;
    host.channel.DropAll();
    sender.reset();
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
    EXPECT_TRUE(host.Balanced());
    EXPECT_EQ(gate.RefCount(), 0);
    EXPECT_EQ(statistics.RefCount(), 0);
    EXPECT_EQ(left.RefCount(), 0);
    if (unused) {
      EXPECT_EQ(result, tova::sOk);
      break;
    }
  }
  EXPECT_GT(outOfMemory, 0u);
}

}  // namespace
}  // namespace anti_phishing
}  // namespace ostrel
