/*
 * Checks session objects that take their input, ignore it and answer that nothing was found. An
 * HTTP session, reached through two interfaces, can hand out providers that are separate objects
 * with their own reference counts; a mail session has its own default answers. Output records are
 * usually filled with other values beforehand, and the tests then look at the returned code, the
 * overwritten fields and the line sent to the FakeTracer.
 */
#include "source/component/service/nop_sessions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_host/fake_tracer.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace {

using uf_heuristic::Heuristic;
using uf_heuristic::HtmlChunk;
using uf_heuristic::IHeuristicVerdictInfoProvider;
using uf_heuristic::IHttpSession;
using uf_heuristic::IHttpSession3;
using uf_heuristic::IMailSession;
using uf_heuristic::Verdict;

// Requires every test to end with as many module objects as it began with and no references left
// on the tracer, so sessions and providers must be gone when the test body returns. The smart
// pointers declared in the body see to that before TearDown runs.
class NopSessionTest : public ::testing::Test {
 protected:
  // The counter is shared by the whole process, so only the difference from this start value says
  // anything about one test.
  void SetUp() override { m_startObjects = tova::ModuleObjectCounter::Value(); }
  void TearDown() override {
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), m_startObjects);
    EXPECT_EQ(tracer.RefCount(), 0);
  }

  tova::ObjectPtr<IHttpSession> NewHttpSession() {
    // The new object comes with one reference, which Adopt takes over; adding another would keep
    // the session alive and fail TearDown.
    return tova::ObjectPtr<IHttpSession>::Adopt(
        tova::MakeObject<NopHttpSessionMardel>(tracer.AsPrimary())->Primary());
  }
  tova::ObjectPtr<IMailSession> NewMailSession() {
    return tova::ObjectPtr<IMailSession>::Adopt(
        tova::MakeObject<NopMailSessionMardel>(tracer.AsPrimary())->Primary());
  }
  std::string LastLine() const {
    // Empty when nothing was traced, so a comparison fails instead of reading back() of an empty
    // vector.
    std::vector<std::string> texts = tracer.Texts();
    return texts.empty() ? std::string() : texts.back();
  }
  uint32_t Objects() const { return tova::ModuleObjectCounter::Value() - m_startObjects; }

  fake_host::FakeTracer tracer;

 private:
  uint32_t m_startObjects = 0;
};

// Sets each checked field to something the HTTP session has to replace. The target is too long for
// the inline buffer, so overwriting it also deals with heap storage.
Heuristic DirtyHeuristic() {
  Heuristic heuristic;
  heuristic.silentVerdict = true;
  heuristic.confidence = 9;
  heuristic.weight = 1.5;
  heuristic.target = tova::string8_t("a target longer than the inline buffer");
  heuristic.dbstamp = 77;
  return heuristic;
}

TEST_F(NopSessionTest, HttpSessionAnswersClean) {
  auto session = NewHttpSession();
  const uint8_t bytes[5] = {'<', 'a', '>', 'x', '!'};
  EXPECT_EQ(session->AppendHtml(HtmlChunk{}), tova::sOk);
  EXPECT_EQ(LastLine(), "AppendHtml: Ignored 0 bytes");
  EXPECT_EQ(session->AppendHtml(HtmlChunk{bytes, bytes + 5}), tova::sOk);
  EXPECT_EQ(LastLine(), "AppendHtml: Ignored 5 bytes");
  // An end before the begin is refused, while the default chunk above counts as 0 bytes and
  // succeeds.
  EXPECT_EQ(session->AppendHtml(HtmlChunk{bytes + 5, bytes}), tova::eInvalidArgument);

  Verdict verdict{true, true};
  EXPECT_EQ(session->GetVerdict(&verdict), tova::sOk);
  EXPECT_FALSE(verdict.phishingDetected);
  EXPECT_FALSE(verdict.confirmedVerdict);
  EXPECT_EQ(LastLine(), "GetVerdict: returned clean verdict");

  Heuristic heuristic = DirtyHeuristic();
  EXPECT_EQ(session->GetHeuristicVerdictInfo(&heuristic), tova::sOk);
  EXPECT_FALSE(heuristic.silentVerdict);
  EXPECT_EQ(heuristic.confidence, 0);
  EXPECT_EQ(heuristic.weight, 0.0);
  EXPECT_TRUE(heuristic.target.empty());
  EXPECT_EQ(heuristic.dbstamp, 0);
  EXPECT_EQ(LastLine(), "GetHeuristicVerdictInfo: returned clean verdict info");
  for (const fake_host::TraceLine& line : tracer.Lines()) {
    // The refused chunk above can leave a line about a failure at another level, so lines with
    // "failed" are left out of the level check.
    if (line.text.find("failed") == std::string::npos) {
      EXPECT_EQ(line.level, 700u) << line.text;
    }
  }
}

TEST_F(NopSessionTest, HttpSessionInterfaces) {
  auto session = NewHttpSession();
  tova::ObjectPtr<IHttpSession3> session3;
  ASSERT_EQ(session->QueryInterface(IHttpSession3::IID, session3.put_void()), tova::sOk);
  void* primary = nullptr;
  // Interface id 0 gives the primary interface from whichever table it is asked on, so the pointer
  // identifies the object; the reference it adds is released below.
  ASSERT_EQ(session3->QueryInterface(0, &primary), tova::sOk);
  EXPECT_EQ(primary, session.get());
  static_cast<tova::IObject*>(primary)->Release();
  void* unknown = &primary;
  EXPECT_EQ(session->QueryInterface(0xd3fb8948, &unknown), tova::eInterfaceNotSupported);
  EXPECT_EQ(unknown, nullptr);

  // The IHttpSession3 table reaches the same operations.
  Verdict verdict{true, false};
  EXPECT_EQ(session3->GetVerdict(&verdict), tova::sOk);
  EXPECT_FALSE(verdict.phishingDetected);
  EXPECT_EQ(session3->AppendHtml(HtmlChunk{}), tova::sOk);
}

TEST_F(NopSessionTest, EveryProviderCallMakesANewCleanProvider) {
  auto session = NewHttpSession();
  tova::ObjectPtr<IHttpSession3> session3;
  ASSERT_EQ(session->QueryInterface(IHttpSession3::IID, session3.put_void()), tova::sOk);
  // Counts the session alone, 1. Two providers make it 3, and dropping both session pointers
  // leaves 2, which is before + 1.
  const uint32_t before = Objects();
  tova::ObjectPtr<IHeuristicVerdictInfoProvider> first, second;
  ASSERT_EQ(session3->GetHeuristicVerdictInfoProvider(first.put()), tova::sOk);
  EXPECT_EQ(LastLine(),
            "GetHeuristicVerdictInfoProvider: returned verdict info provider returning only clean "
            "info");
  ASSERT_EQ(session3->GetHeuristicVerdictInfoProvider(second.put()), tova::sOk);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(Objects(), before + 2);
  session.reset();
  session3.reset();                  // providers live on by their own count
  EXPECT_EQ(Objects(), before + 1);  // the session is gone, the two providers stay

  // Drops the session's lines so that the list at the end holds the provider's calls alone.
  tracer.Clear();
  bool detected = true;
  EXPECT_EQ(first->GetPhishingDetected(&detected), tova::sOk);
  EXPECT_FALSE(detected);
  // GetPhishingDetected answers without tracing, which is why the expected list below starts with
  // GetHeuristicVerdictInfo.
  EXPECT_TRUE(tracer.Texts().empty());

  uf_heuristic::VerdictInfo info;
  info.silentVerdict = true;
  info.dbTimestamp = 5;
  info.verdict = tova::string8_t("PHISHING");
  info.moduleVersion = tova::string8_t("1.2.3.4");
  EXPECT_EQ(first->GetHeuristicVerdictInfo(&info), tova::sOk);
  EXPECT_FALSE(info.silentVerdict);
  EXPECT_EQ(info.dbTimestamp, 0u);
  EXPECT_TRUE(info.verdict.empty());
  EXPECT_TRUE(info.moduleVersion.empty());

  uf_heuristic::TriggeredItems items;
  items.rules.push_back(uf_heuristic::TriggeredRule{true, true, tova::string8_t("r")});
  items.matches.push_back(tova::string8_t("matchTrustedDomain"));
  items.substrings.push_back(uf_heuristic::Hash{});
  EXPECT_EQ(first->GetTriggeredItems(&items), tova::sOk);
  EXPECT_TRUE(items.rules.empty() && items.matches.empty() && items.substrings.empty());
  EXPECT_EQ(items.rules.capacity(), 0u);  // what it held is freed

  uf_heuristic::TriggeredItemsMeta meta;
  meta.phishkits.push_back(tova::string8_t("kit"));
  EXPECT_EQ(first->GetTriggeredItemsMeta(&meta), tova::sOk);
  EXPECT_TRUE(meta.phishkits.empty());

  uf_heuristic::OptionalHtmlInfo html;
  // Both optionals hold a value before their call, so has_value turning false shows they were
  // reset.
  html.emplace().pageLanguage = tova::string8_t("en");
  EXPECT_EQ(first->GetHtmlInfo(&html), tova::sOk);
  EXPECT_FALSE(html.has_value());
  uf_heuristic::OptionalLeafCertificateInfo leaf;
  leaf.emplace().subjectCn = tova::string8_t("a.example");
  EXPECT_EQ(first->GetLeafCertInfo(&leaf), tova::sOk);
  EXPECT_FALSE(leaf.has_value());

  const std::vector<std::string> expected = {
      "GetHeuristicVerdictInfo: returned clean verdict info",
      "GetTriggeredItems: returned clean triggered items",
      "GetTriggeredItemsMeta: returned clean triggered items meta",
      "GetHtmlInfo: returned clean html info",
      "GetLeafCertInfo: returned clean leaf certificate",
  };
  EXPECT_EQ(tracer.Texts(), expected);
}

TEST_F(NopSessionTest, MailSessionIgnoresTheMessage) {
  auto mail = NewMailSession();
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_EQ(mail->AddText("text", 4), tova::sOk);
  EXPECT_EQ(mail->AddImage(data, 3), tova::sOk);
  EXPECT_EQ(mail->AddAttachment("a.bin", data, 3), tova::sOk);
  // A null URL is accepted too, since the mail session ignores what it is given.
  EXPECT_EQ(mail->AddUrl(nullptr), tova::sOk);
  EXPECT_EQ(mail->SetObjectOrigin(7), tova::sOk);
  EXPECT_EQ(mail->SetMessageSubject("subject"), tova::sOk);
  EXPECT_EQ(mail->SetMessageId("id"), tova::sOk);
  EXPECT_EQ(mail->AddMessageHeader("From", "x@y"), tova::sOk);

  Verdict verdict{true, true};
  EXPECT_EQ(mail->GetVerdict(&verdict), tova::sOk);
  EXPECT_FALSE(verdict.phishingDetected);
  EXPECT_FALSE(verdict.confirmedVerdict);
  Heuristic heuristic = DirtyHeuristic();
  EXPECT_EQ(mail->GetHeuristicVerdictInfo(&heuristic), tova::sOk);
  // The mail session's defaults differ from the HTTP session's: silentVerdict is true and target
  // is "{}" rather than empty.
  EXPECT_TRUE(heuristic.silentVerdict);
  EXPECT_EQ(heuristic.confidence, 0);
  EXPECT_EQ(heuristic.weight, 0.0);
  EXPECT_EQ(std::string(heuristic.target.view()), "{}");
  EXPECT_EQ(heuristic.dbstamp, 0);

  const std::vector<std::string> expected = {"AddText",         "AddImage",
                                             "AddAttachment",   "AddUrl",
                                             "SetObjectOrigin", "SetMessageSubject",
                                             "SetMessageId",    "AddMessageHeader",
                                             "GetVerdict",      "GetHeuristicVerdictInfo"};
  // Mail calls trace the bare method name, one line per call in call order.
  EXPECT_EQ(tracer.Texts(), expected);
  for (const fake_host::TraceLine& line : tracer.Lines()) EXPECT_EQ(line.level, 700u);
}

TEST_F(NopSessionTest, DeclinedTracesStillFillTheRecords) {
  // The traces here have level 700, so a limit of 600 declines them; the records still have to be
  // filled, which must not depend on tracing.
  tracer.SetMaxLevel(600);
  auto mail = NewMailSession();
  Heuristic heuristic;
  EXPECT_EQ(mail->GetHeuristicVerdictInfo(&heuristic), tova::sOk);
  EXPECT_TRUE(heuristic.silentVerdict);
  auto session = NewHttpSession();
  Verdict verdict{true, true};
  EXPECT_EQ(session->GetVerdict(&verdict), tova::sOk);
  EXPECT_FALSE(verdict.phishingDetected);
  EXPECT_TRUE(tracer.Texts().empty());
}

TEST_F(NopSessionTest, NullOutParametersAreRefused) {
  auto session = NewHttpSession();
  tova::ObjectPtr<IHttpSession3> session3;
  ASSERT_EQ(session->QueryInterface(IHttpSession3::IID, session3.put_void()), tova::sOk);
  auto mail = NewMailSession();
  tova::ObjectPtr<IHeuristicVerdictInfoProvider> provider;
  ASSERT_EQ(session3->GetHeuristicVerdictInfoProvider(provider.put()), tova::sOk);
  const uint32_t objects = Objects();

  // Braced initializers are evaluated left to right, so the index printed on a failure is the
  // position of the call in this list, from 0.
  const tova::result_code_t results[] = {
      session->GetVerdict(nullptr),
      session->GetHeuristicVerdictInfo(nullptr),
      session3->GetHeuristicVerdictInfoProvider(nullptr),
      mail->GetVerdict(nullptr),
      mail->GetHeuristicVerdictInfo(nullptr),
      provider->GetPhishingDetected(nullptr),
      provider->GetHeuristicVerdictInfo(nullptr),
      provider->GetTriggeredItems(nullptr),
      provider->GetTriggeredItemsMeta(nullptr),
      provider->GetHtmlInfo(nullptr),
      provider->GetLeafCertInfo(nullptr),
  };
  for (size_t i = 0; i < sizeof(results) / sizeof(results[0]); ++i) {
    EXPECT_EQ(results[i], tova::eInvalidArgument) << "call " << i;
  }
  // A refused provider request must not leave a new provider behind.
  EXPECT_EQ(Objects(), objects);
  for (const fake_host::TraceLine& line : tracer.Lines()) {
    // Lines of the successful set-up calls carry another level and are passed over; those of level
    // 300 report a failed check and have to name its result.
    if (line.level == 300) {
      EXPECT_NE(line.text.find(") failed: result = false"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
