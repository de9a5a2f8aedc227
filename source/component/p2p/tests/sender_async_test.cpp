/*
 * Drives the page-body sender against a fake host channel and a fake tracer, and checks what
 * reaches the channel and which trace lines come out. The tests build their pages with the
 * extractor helpers, call Send, and then let the channel complete the waiting messages where the
 * outcome matters. Traces are compared as text with the level in front, so the exact wording is
 * part of what is tested. After each test the fixture checks that no reference on either fake is
 * left.
 */
#include "source/component/p2p/sender_async.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/sha256.h"
#include "testing/fake_host/fake_p2p_channel.h"
#include "testing/fake_host/fake_tracer.h"
#include "testing/web_analysis/extractor_builder.h"
#include "tova/object/module_object_counter.h"
#include "utils/hex.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_item.h"

namespace phishing {
namespace p2p {
namespace {

using web_analysis::ContentType;
using web_analysis::WebDataItem;
using Lines = std::vector<std::string>;

const std::string kBody = "<html><body>sample</body></html>";

// Message ids carry the digest as hex, as in "html QV:r1 <hex>", while the channel itself gets the
// raw digest bytes.
std::string BodyHex() {
  const auto digest = Sha256::Digest(kBody);
  return utils::ToHex(digest.data(), digest.size());
}

std::shared_ptr<web_analysis::WebDataExtractor> HtmlPage() {
  return web_testing::MakeExtractor("https://h/", kBody, "text/html");
}

// With data types 1 an item asks for the page body, with 0 it does not; Item("r1") gives the
// stream name "QV:r1".
SendItem Item(const std::string& rule, uint64_t dataTypes = 1) { return {"QV:" + rule, dataTypes}; }

class SenderTest : public ::testing::Test {
 protected:
  ~SenderTest() override {
    // Messages still waiting in the channel hold callbacks, and those hold the tracer, so they
    // must go before the counts are read.
    channel_.DropAll();
    EXPECT_EQ(channel_.RefCount(), 0);
    EXPECT_EQ(tracer_.RefCount(), 0);
  }

  Lines Traces() const {
    Lines lines;
    for (const auto& line : tracer_.Lines())
      lines.push_back(std::to_string(line.level) + " " + line.text);
    return lines;
  }

  fake_host::FakeTracer tracer_;
  fake_host::FakeP2PChannel channel_;
};

TEST_F(SenderTest, SendsTheBodyOfHtmlPagesForItemsThatAskForIt) {
  {
    auto sender = MakeP2PSenderAsync(&channel_, tracer_.AsPrimary());
    sender->Send({}, HtmlPage());
    EXPECT_TRUE(Traces().empty());
    // An item that does not ask for the body still gets its verdict line, but nothing reaches the
    // channel.
    sender->Send({Item("r1", 0)}, HtmlPage());
    EXPECT_EQ(Traces(), Lines{"700 P2P Send: verdict: 'QV:r1' data types: 0"});
    EXPECT_TRUE(channel_.Calls().empty());

    // Two equal items must give two calls: duplicates are not merged.
    sender->Send({Item("r1"), Item("r1")}, HtmlPage());
  }
  const auto calls = channel_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  const auto digest = Sha256::Digest(kBody);
  for (const auto& call : calls) {
    EXPECT_EQ(call.reserved0, 0u);
    EXPECT_EQ(call.kind, 2u);
    EXPECT_EQ(call.digest, std::string(digest.begin(), digest.end()));
    EXPECT_EQ(call.payload, kBody);
    EXPECT_EQ(call.streamName, "QV:r1");
    EXPECT_EQ(call.reserved1, 0u);
  }
  const std::string id = "html QV:r1 " + BodyHex();
  EXPECT_EQ(Traces().back(), "700 P2P Send: '" + id + "' started asynchronously");
}

TEST_F(SenderTest, HostAnswersAndCompletions) {
  auto sender = MakeP2PSenderAsync(&channel_, tracer_.AsPrimary());
  const std::string id = "html QV:r1 " + BodyHex();
  // The host refuses the message at once, so the failure is traced by the send itself and not by a
  // callback.
  channel_.SetAnswer(static_cast<tova::result_code_t>(0x80000046));
  sender->Send({Item("r1")}, HtmlPage());
  EXPECT_EQ(Traces().back(), "300 P2P Send: '" + id + "' failed 0x80000046 (Invalid argument)");

  channel_.SetAnswer(0);
  // Each message is completed before the next is sent, so each of the three outcomes belongs to
  // exactly one message.
  for (int32_t outcome : {0, 1, static_cast<int32_t>(0x80000041)}) {
    sender->Send({Item("r1")}, HtmlPage());
    channel_.CompleteAll(outcome);
  }
  const Lines traces = Traces();
  const std::string head = "OnRequestCompleted '" + id + "' ";
  EXPECT_NE(std::find(traces.begin(), traces.end(),
                      "700 " + head + "was successfully sent to infrastructure"),
            traces.end());
  EXPECT_NE(
      std::find(traces.begin(), traces.end(), "700 " + head + "is not required by infrastructure"),
      traces.end());
  EXPECT_NE(std::find(traces.begin(), traces.end(),
                      "300 " + head + "failed to send: 0x80000041 (Out of memory)"),
            traces.end());
}

TEST_F(SenderTest, PagesThatCannotBeSentAreSkipped) {
  auto sender = MakeP2PSenderAsync(&channel_, tracer_.AsPrimary());
  sender->Send({Item("a"), Item("b", 0), Item("c")},
               web_testing::MakeExtractor("https://h/", "x", "application/javascript"));
  // Item b asks for nothing and so has no SendHtml line; the refusal for a does not stop c.
  EXPECT_EQ(Traces(), (Lines{"700 P2P Send: verdict: 'QV:a' data types: 1",
                             "500 P2P SendHtml: got non-html content",
                             "700 P2P Send: verdict: 'QV:b' data types: 0",
                             "700 P2P Send: verdict: 'QV:c' data types: 1",
                             "500 P2P SendHtml: got non-html content"}));

  // HTML with a body, but the digest item is empty: this is traced as an error and nothing is
  // sent.
  const auto noDigest = web_testing::ExtractorBuilder()
                            .Url("https://h/")
                            .Body(kBody)
                            .ContentTypeValue("text/html")
                            .EmptyItem(WebDataItem::HtmlHash)
                            .Build();
  sender->Send({Item("a")}, noDigest);
  EXPECT_EQ(Traces().back(), "300 P2P SendHtml: got null sha256");
  EXPECT_TRUE(channel_.Calls().empty());
}

TEST_F(SenderTest, AFailureEndsTheSendAndIsTracedOnce) {
  auto sender = MakeP2PSenderAsync(&channel_, tracer_.AsPrimary());
  const auto noType =
      web_testing::ExtractorBuilder().Url("https://h/").EmptyItem(WebDataItem::ContentType).Build();
  sender->Send({Item("a"), Item("b")}, noType);
  Lines traces = Traces();
  ASSERT_EQ(traces.size(), 2u);  // the first item's line, then the failure; b is not reached
  // rfind with position 0 can match only at the start, so this tests the level prefix.
  EXPECT_EQ(traces[1].rfind("300 ", 0), 0u);
  EXPECT_NE(traces[1].find("P2P Send:"), std::string::npos);
  EXPECT_NE(traces[1].find("Missing value for key: 35"), std::string::npos);

  // Content type and digest are present here, so the send gets as far as the empty body.
  const auto noBody = web_testing::ExtractorBuilder()
                          .Url("https://h/")
                          .Item(WebDataItem::ContentType, ContentType::HTML)
                          .Item(WebDataItem::HtmlHash, std::array<uint8_t, 32>{})
                          .EmptyItem(WebDataItem::Html)
                          .Build();
  sender->Send({Item("a")}, noBody);
  EXPECT_TRUE(tracer_.Contains("P2P HtmlIo: got non-html content"));
  EXPECT_TRUE(channel_.Calls().empty());
}

TEST_F(SenderTest, TheHostMayReadThePayloadAfterTheSessionIsGone) {
  // Counted before the sender exists, so that a return to this value shows that everything the
  // send created is gone.
  const uint32_t before = tova::ModuleObjectCounter::Value();
  channel_.SetAnswer(0);
  {
    auto sender = MakeP2PSenderAsync(&channel_, tracer_.AsPrimary());
    sender->Send({Item("late")}, HtmlPage());
  }
  // The sender is already destroyed, yet the waiting message still keeps objects alive.
  EXPECT_GT(tova::ModuleObjectCounter::Value(), before);
  std::vector<std::string> payloads;
  // The completion runs on another thread; join comes before the payloads are read, so there is no
  // race on the vector.
  std::thread host([&] { payloads = channel_.CompleteAll(0); });
  host.join();
  EXPECT_EQ(payloads, std::vector<std::string>{kBody});
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), before);
}

TEST_F(SenderTest, TheStubSendsNothing) {
  MakeP2PSenderStub()->Send({Item("a")}, HtmlPage());
  // A null channel must behave like the stub, without even a verdict line.
  MakeP2PSenderAsync(nullptr, tracer_.AsPrimary())->Send({Item("a")}, HtmlPage());
  EXPECT_TRUE(channel_.Calls().empty());
  EXPECT_TRUE(Traces().empty());
}

}  // namespace
}  // namespace p2p
}  // namespace phishing
