// Send of both sender classes on a fake host: forwarding, the statistics gate and its answers,
// the record the statistics sender reads, and the payload on the peer-to-peer channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api/qarn/statistics.h"
#include "lintra_engine/source/sender/source/tests/sender_test_support.h"
#include "testing/fake_host/fake_feedback_sender.h"
#include "testing/fake_host/fake_statistics.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace anti_phishing {
namespace {

using fake_host::FakeRecord;
using testing::AddressText;
using testing::CountAt;
using testing::HasLine;
using testing::NewSender;
using testing::Query;
using testing::SenderHost;

// The cast makes the code negative, as failures are: 0x80230012 becomes -2145189870, the number
// expected in the trace below.
constexpr tova::result_code_t kDisabledByProduct = static_cast<tova::result_code_t>(0x80230012);
// The SHA-256 digests expected for the payload "abc" and for an empty payload, in the lower-case
// hex of the message id.
constexpr char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr char kEmptyDigest[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Turns hex text into the raw bytes that the channel receives: "ba78" gives the two bytes 0xba and
// 0x78, and 64 digits give 32 bytes. The number of digits must be even, because the end of the
// text is looked for at even positions only.
std::string RawDigest(const char* hex) {
  std::string bytes;
  for (size_t i = 0; hex[i] != '\0'; i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  }
  return bytes;
}

// A host with the statistics gate and its sender besides the channel of SenderHost.
class FeedbackSendTest : public ::testing::Test {
 protected:
  FeedbackSendTest() {
    host.host.locator.Register(qarn::statistics::IStatisticsSendChecker::IID, gate.AsPrimary());
    // By default the gate allows sending and hands out the statistics sender; single tests
    // override this.
    gate.SetAnswer(0, statistics.AsPrimary());
  }

  void TearDown() override {
    // The channel keeps streams and callbacks after a send. They are dropped first, as the counts
    // below would otherwise include them.
    host.channel.DropAll();
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), 0u);
    EXPECT_TRUE(host.Balanced());
    EXPECT_EQ(gate.RefCount(), 0);
    EXPECT_EQ(statistics.RefCount(), 0);
    EXPECT_EQ(left.RefCount(), 0);
  }

  // Send of a new sender of `clsid`, which is gone again afterwards.
  tova::result_code_t SendOnce(tova::clsid_t clsid, const std::string& payload = "abc",
                               const std::vector<std::string>& redirects = {"http://a/",
                                                                            "http://b/"}) {
    tova::ObjectPtr<IAntiPhishingSender2> sender = NewSender(host.locator(), clsid);
    EXPECT_TRUE(sender);
    // Cleared after construction, so the tests can count lines of this one Send.
    host.host.tracer.Clear();
    return SendWith(sender.get(), payload, redirects);
  }

  static tova::result_code_t SendWith(IAntiPhishingSender2* sender, const std::string& payload,
                                      const std::vector<std::string>& redirects) {
    tova::types::vector_t<tova::string8_t> chain;
    // The size is passed along, so the text's length does not depend on a terminator.
    for (const std::string& url : redirects) chain.emplace_back(url.c_str(), url.size());
    tova::types::vector_t<unsigned char> bytes;
    // An empty payload gives two equal pointers and appends nothing.
    bytes.append(reinterpret_cast<const unsigned char*>(payload.data()),
                 reinterpret_cast<const unsigned char*>(payload.data()) + payload.size());
    return sender->Send(tova::string8_t("http://page/"), chain, bytes);
  }

  const fake_host::FakeTracer& tracer() const { return host.host.tracer; }

  SenderHost host;
  fake_host::FakeStatisticsGate gate;
  fake_host::FakeStatisticsSender statistics;
  fake_host::FakeFeedbackSender left;  // an object the statistics sender leaves behind
};

// Checks the record field by field with the first class, then repeats the send with the second
// class and no redirects.
TEST_F(FeedbackSendTest, TheRecordGoesThroughTheGateOnItsStream) {
  // The statistics sender leaves an object behind; TearDown checks that its reference was given
  // back.
  statistics.LeaveObject(left.AsPrimary());
  EXPECT_EQ(SendOnce(kSenderClassId), tova::sOk);
  // The gate is asked about a stream whose name is the record's type id written as hex text.
  EXPECT_EQ(gate.StreamNames(), std::vector<std::u16string>{u"0x6705576c"});
  const std::vector<FakeRecord> records = statistics.Records();
  ASSERT_EQ(records.size(), 1u);
  const FakeRecord& record = records[0];
  EXPECT_EQ(record.typeId, 0x6705576cu);
  EXPECT_EQ(record.typeName, "AntiphishingUserFeedback");
  EXPECT_EQ(record.size, 128u);
  ASSERT_EQ(record.fields.size(), 3u);
  EXPECT_EQ(record.fields[0].name, "version");
  EXPECT_EQ(record.fields[0].text, "1.0");
  EXPECT_EQ(record.fields[1].name, "url");
  EXPECT_EQ(record.fields[1].text, "http://page/");
  EXPECT_EQ(record.fields[2].name, "redirectUrls");
  EXPECT_EQ(record.fields[2].texts, (std::vector<std::string>{"http://a/", "http://b/"}));
  EXPECT_TRUE(HasLine(tracer(), 700, "Send: no need to send to p2p"));

  EXPECT_EQ(SendOnce(kSenderClassId2, "", {}), tova::sOk);
  ASSERT_EQ(statistics.Records().size(), 2u);
  // An empty chain still produces the field, with no texts in it. The records add up over both
  // sends, so this one has index 1.
  EXPECT_TRUE(statistics.Records()[1].Field("redirectUrls").texts.empty());
  EXPECT_EQ(statistics.Records()[1].Field("version").text, "1.0");
}

// Whatever the gate or the statistics sender answers, Send returns sOk and goes on to the
// peer-to-peer step. The statistics outcome shows up in the trace only.
TEST_F(FeedbackSendTest, GateAnswersAndThePeerToPeerStepAfterThem) {
  struct Case {
    const char* what;
    tova::result_code_t gateAnswer;
    tova::result_code_t statisticsAnswer;
    std::string line;  // the one level-700 line about the statistics, if any
    size_t records;
  };
  const Case cases[] = {
      {"sent", 0, 0, "", 1},
      {"statistics send fails", 0, kDisabledByProduct,
       "Failed to send statistics, result code: -2145189870", 1},
      {"no need", 1, 0, "Send: no need to send statistics", 0},
      {"stream not found", fake_host::kNotFound, 0, "Send: stream not found", 0},
      {"disabled by product", kDisabledByProduct, 0, "Send: disabled by product", 0},
      {"unexpected answer", tova::eInvalidArgument, 0, "", 0},
  };
  for (const Case& c : cases) {
    for (const tova::clsid_t clsid : {kSenderClassId, kSenderClassId2}) {
      SCOPED_TRACE(std::string(c.what) + (clsid == kSenderClassId2 ? ", P" : ""));
      // A new statistics sender per run starts its record count at 0, whereas the channel's calls
      // add up and need the count taken before.
      fake_host::FakeStatisticsSender sender;
      sender.SetAnswer(c.statisticsAnswer);
      gate.SetAnswer(c.gateAnswer, sender.AsPrimary());
      const size_t sentBefore = host.channel.Calls().size();
      EXPECT_EQ(SendOnce(clsid), tova::sOk);
      EXPECT_EQ(sender.Records().size(), c.records);
      EXPECT_EQ(CountAt(tracer(), 300), 0u);
      // The statistics line, then exactly one line of the peer-to-peer step.
      const size_t lines = tracer().Lines().size();
      // For example, "no need" gives two lines, statistics first and peer-to-peer last, while
      // "sent" gives just the peer-to-peer line.
      ASSERT_EQ(lines, c.line.empty() ? 1u : 2u);
      if (!c.line.empty()) {
        EXPECT_EQ(tracer().Lines()[0].text, c.line);
        EXPECT_EQ(tracer().Lines()[0].level, 700u);
      }
      const bool p2p = clsid == kSenderClassId2;
      EXPECT_EQ(host.channel.Calls().size(), sentBefore + (p2p ? 1 : 0));
      EXPECT_EQ(
          tracer().Lines().back().text,
          p2p ? "P2P Send: 'QV:UserFeedback " + std::string(kAbcDigest) + "' started asynchronously"
              : "Send: no need to send to p2p");
      EXPECT_EQ(sender.RefCount(), 0);
    }
  }
  // The gate still names the last run's statistics sender, which no longer exists, so the pointer
  // is cleared.
  gate.SetAnswer(0, nullptr);
}

TEST_F(FeedbackSendTest, ThePayloadOnTheChannel) {
  struct Case {
    std::string payload;
    const char* digest;
  };
  // An empty payload is no reason to skip the send: it goes out as an empty stream with a digest
  // of its own.
  for (const Case& c : {Case{"abc", kAbcDigest}, Case{"", kEmptyDigest}}) {
    SCOPED_TRACE(c.payload);
    // Drops what the previous case left pending, so completing the requests below yields this
    // payload alone. The log of calls stays, hence the count taken next.
    host.channel.DropAll();
    const size_t before = host.channel.Calls().size();
    EXPECT_EQ(SendOnce(kSenderClassId2, c.payload), tova::sOk);
    const std::vector<fake_host::FakeP2PChannel::Call> calls = host.channel.Calls();
    ASSERT_EQ(calls.size(), before + 1);
    const fake_host::FakeP2PChannel::Call& call = calls.back();
    EXPECT_EQ(call.reserved0, 0u);
    EXPECT_EQ(call.kind, 2u);
    // The channel gets the digest as 32 raw bytes; the hex form appears only in the message id.
    EXPECT_EQ(call.digest, RawDigest(c.digest));
    EXPECT_EQ(call.payload, c.payload);
    EXPECT_EQ(call.streamName, "QV:UserFeedback");
    EXPECT_EQ(call.reserved1, 0u);
    const std::string id = "QV:UserFeedback " + std::string(c.digest);
    EXPECT_TRUE(HasLine(tracer(), 700, "P2P Send: '" + id + "' started asynchronously"));
    // The sender is gone; the stream and the callback live on with the channel's references.
    EXPECT_EQ(host.channel.CompleteAll(0), std::vector<std::string>{c.payload});
    EXPECT_TRUE(HasLine(tracer(), 700,
                        "OnRequestCompleted '" + id + "' was successfully sent to infrastructure"));
  }
}

TEST_F(FeedbackSendTest, ARefusedMessageIsTracedAndSendStillSucceeds) {
  // The channel refuses the message itself, after the gate and the statistics have succeeded.
  host.channel.SetAnswer(tova::eInvalidArgument);
  EXPECT_EQ(SendOnce(kSenderClassId2), tova::sOk);
  EXPECT_TRUE(HasLine(tracer(), 300,
                      "P2P Send: 'QV:UserFeedback " + std::string(kAbcDigest) +
                          "' failed 0x80000046 (Invalid argument)"));
  // Nothing is pending after a refusal, so there is no request to complete.
  EXPECT_EQ(host.channel.CompleteAll(0).size(), 0u);
}

TEST_F(FeedbackSendTest, WithoutPeerToPeerAtConstructionEveryCallSaysSo) {
  // This must be set before the sender is made: the product gate is asked during construction and
  // its answer holds for the object's life.
  host.environment.Set(u"%ProductVersion%", u"21.24.0.0");
  tova::ObjectPtr<IAntiPhishingSender2> sender = NewSender(host.locator(), kSenderClassId2);
  ASSERT_TRUE(sender);
  host.host.tracer.Clear();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(SendWith(sender.get(), "abc", {}), tova::sOk);
  // One line per call: the statistics succeed silently, and the peer-to-peer step states that it
  // is skipped.
  EXPECT_EQ(tracer().Lines().size(), 2u);
  EXPECT_EQ(CountAt(tracer(), 700), 2u);
  EXPECT_TRUE(HasLine(tracer(), 700, "Send: no need to send to p2p"));
  EXPECT_TRUE(host.channel.Calls().empty());
}

TEST_F(FeedbackSendTest, WithoutTheGateNothingIsSent) {
  host.host.locator.FailWith(qarn::statistics::IStatisticsSendChecker::IID, fake_host::kNotFound);
  // The lookup's own code comes back unchanged. The statistics step runs first, so its failure
  // also keeps the payload off the channel.
  EXPECT_EQ(SendOnce(kSenderClassId2), fake_host::kNotFound);
  EXPECT_TRUE(host.channel.Calls().empty());
  EXPECT_TRUE(statistics.Records().empty());
  ASSERT_EQ(CountAt(tracer(), 300), 1u);
  const std::string record = tracer().Lines().back().text;
  // Only parts of the line are compared, which leaves the rest of its wording free.
  EXPECT_NE(record.find("Unable to get qarn::statistics::IStatisticsSendChecker"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("0x8000004c"), std::string::npos) << record;
}

TEST_F(FeedbackSendTest, ANewerInstanceTakesTheCall) {
  fake_host::FakeFeedbackSender newer;
  // An unusual code, different from sOk, proves that the newer instance's result is returned as it
  // is.
  newer.SetSendAnswer(tova::eNotReady);
  tova::ObjectPtr<IAntiPhishingSender2> sender = NewSender(host.locator(), kSenderClassId2);
  ASSERT_TRUE(sender);
  ASSERT_EQ(Query<AntiPhishingSenderRedirector>(sender.get())->SetNextInstance(newer.AsPrimary()),
            tova::sOk);
  host.host.tracer.Clear();
  EXPECT_EQ(SendWith(sender.get(), "abc", {"http://a/"}), tova::eNotReady);
  ASSERT_EQ(newer.SendCalls().size(), 1u);
  EXPECT_EQ(newer.SendCalls()[0].url, "http://page/");
  EXPECT_EQ(newer.SendCalls()[0].redirectUrls, std::vector<std::string>{"http://a/"});
  EXPECT_EQ(newer.SendCalls()[0].payload, "abc");
  // Forwarding leaves a single line, so neither the statistics nor the peer-to-peer step ran here.
  ASSERT_EQ(tracer().Lines().size(), 1u);
  EXPECT_EQ(tracer().Lines()[0].level, 800u);
  EXPECT_EQ(tracer().Lines()[0].text,
            "Redirecting to a newer instance (" + AddressText(newer.AsPrimary()) + ")");
  // The gate is not even looked up, because the next instance is checked first.
  EXPECT_EQ(host.host.locator.LookupCount(qarn::statistics::IStatisticsSendChecker::IID), 0u);
  EXPECT_TRUE(host.channel.Calls().empty());
  sender.reset();
  // The sender held the last reference to the newer instance and releases it when it is destroyed.
  EXPECT_EQ(newer.RefCount(), 0);
}

// Two instances that name each other: the call goes round 16 times and is then sent here.
TEST_F(FeedbackSendTest, ACircleOfInstancesEndsAfterSixteenHops) {
  tova::ObjectPtr<IAntiPhishingSender2> a = NewSender(host.locator(), kSenderClassId);
  tova::ObjectPtr<IAntiPhishingSender2> b = NewSender(host.locator(), kSenderClassId);
  ASSERT_TRUE(a && b);
  auto ra = Query<AntiPhishingSenderRedirector>(a.get());
  auto rb = Query<AntiPhishingSenderRedirector>(b.get());
  ASSERT_EQ(ra->SetNextInstance(b.get()), tova::sOk);
  ASSERT_EQ(rb->SetNextInstance(a.get()), tova::sOk);
  host.host.tracer.Clear();
  EXPECT_EQ(SendWith(a.get(), "abc", {}), tova::sOk);
  // Hop 1 goes from a to b, hop 2 back to a, and hop 16 ends at a again. That call forwards no
  // further and sends, so the whole circle yields one record.
  EXPECT_EQ(CountAt(tracer(), 800), 16u);
  EXPECT_TRUE(HasLine(tracer(), 300, "Send: more than 16 forwarding hops, sending here"));
  EXPECT_EQ(statistics.Records().size(), 1u);
  // The count is back to 0: a later call goes round as often again.
  host.host.tracer.Clear();
  // Starting from the other instance gives the same count, so the limit does not depend on where
  // the call enters.
  EXPECT_EQ(SendWith(b.get(), "abc", {}), tova::sOk);
  EXPECT_EQ(CountAt(tracer(), 800), 16u);
  // Each instance holds a reference to the other, so they would keep each other alive and fail the
  // object count in TearDown unless the links are cleared.
  EXPECT_EQ(ra->SetNextInstance(nullptr), tova::sOk);
  EXPECT_EQ(rb->SetNextInstance(nullptr), tova::sOk);
}

}  // namespace
}  // namespace anti_phishing
}  // namespace ostrel
