// The HTML session over a scripted engine session that returns given results and records the
// modes and pages it was asked with.
#include "source/component/html_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/check_result.h"
#include "testing/fake_host/fake_certificate.h"
#include "testing/fake_host/fake_http_message_header.h"
#include "testing/fake_host/fake_tracer.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"

namespace ostrel {
namespace mardel {
namespace {

using uf_heuristic::HtmlChunk;
using uf_heuristic::IHeuristicVerdictInfo;
using uf_heuristic::IHeuristicVerdictInfoProvider;
using web_analysis::WebDataItem;
using Page = std::shared_ptr<web_analysis::WebDataExtractor>;

std::string Text(const tova::string8_t& text) { return std::string(text.data(), text.size()); }

std::string BodyOf(web_analysis::WebDataExtractor& page) {
  const auto* body =
      web_analysis::GetWebDataItemPtr<std::shared_ptr<const std::string>>(page, WebDataItem::Html);
  return body != nullptr && *body ? **body : std::string();
}

// What the scripted engine session saw, shared with the test after the session owns it.
struct CheckLog {
  std::vector<uint32_t> modes;
  std::vector<Page> pages;
  std::vector<std::string> bodies;
};

using Script = std::function<phishing::CheckResult(const Page&, uint32_t mode)>;

class ScriptedEngineSession : public phishing::IMardelSession {
 public:
  ScriptedEngineSession(std::shared_ptr<CheckLog> log, Script script)
      : m_log(std::move(log)), m_script(std::move(script)) {}
  phishing::CheckResult Check(const Page& page, uint32_t mode) override {
    m_log->modes.push_back(mode);
    m_log->pages.push_back(page);
    m_log->bodies.push_back(BodyOf(*page));
    return m_script(page, mode);
  }

 private:
  std::shared_ptr<CheckLog> m_log;
  Script m_script;
};

Script Answer(phishing::Verdict verdict) {
  return [verdict](const Page&, uint32_t) {
    phishing::CheckResult result;
    result.verdict = verdict;
    return result;
  };
}

// Phishing when the body holds "steal", else clean.
phishing::CheckResult PhishingOnSteal(const Page& page, uint32_t) {
  phishing::CheckResult result;
  if (BodyOf(*page).find("steal") != std::string::npos) {
    result.verdict = phishing::PHISHING;
    result.triggeredRules.push_back({"steal rule", phishing::Color::Black});
  }
  return result;
}

HtmlChunk ChunkOf(const std::string& text) {
  const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
  return {begin, begin + text.size()};
}

constexpr char kUrl[] = "https://user:secret@evil.example/login";
constexpr char kPage[] = "<html lang=\"en\"><body><p>hello</p></body></html>";

class HtmlSessionTest : public ::testing::Test {
 public:
  void SetUp() override { m_startObjects = tova::ModuleObjectCounter::Value(); }
  void TearDown() override {
    session.reset();
    log->pages.clear();  // a page holds the session's tracer through its trace adapter
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), m_startObjects);
    EXPECT_EQ(tracer.RefCount(), 0);
    EXPECT_EQ(tracer.OutstandingRecords(), 0u);
    EXPECT_EQ(header.RefCount(), 0);
    EXPECT_EQ(chain.RefCount(), 0);
  }

  // A new session in `session`; the engine session runs `script`.
  void Open(Script script, bool auditMode = false, bool withHeader = false,
            bool withChain = false) {
    session = tova::ObjectPtr<IHtmlSession>::Adopt(
        tova::MakeObject<HtmlSession>(kUrl, std::make_unique<ScriptedEngineSession>(log, script),
                                      phishing::DatabaseInfo{8, 1700000000, "fixture"},
                                      withHeader ? &header : nullptr, withChain ? &chain : nullptr,
                                      auditMode, tracer.AsPrimary())
            ->Primary());
  }
  void Add(const std::string& text) { ASSERT_EQ(session->AddHtmlChunk(ChunkOf(text)), tova::sOk); }

  template <typename I>
  tova::ObjectPtr<I> As() {
    tova::ObjectPtr<I> object;
    EXPECT_EQ(session->QueryInterface(I::IID, object.put_void()), tova::sOk);
    return object;
  }
  tova::ObjectPtr<IHeuristicVerdictInfoProvider> Provider() {
    tova::ObjectPtr<IHeuristicVerdictInfoProvider> provider;
    EXPECT_EQ(As<IHtmlSession3>()->GetHeuristicVerdictInfoProvider(provider.put()), tova::sOk);
    return provider;
  }
  HtmlSessionVerdict Verdict() {
    HtmlSessionVerdict verdict;
    EXPECT_EQ(session->GetVerdict(&verdict), tova::sOk);
    return verdict;
  }
  HtmlSessionVerdict2 Detail() {
    HtmlSessionVerdict2 verdict;
    EXPECT_EQ(As<detail::IHtmlSession>()->GetVerdictDetail(&verdict), tova::sOk);
    return verdict;
  }
  std::vector<std::string> LinesAt(uint32_t level) const {
    std::vector<std::string> texts;
    for (const auto& line : tracer.Lines()) {
      if (line.level == level) texts.push_back(line.text);
    }
    return texts;
  }

  fake_host::FakeTracer tracer;
  fake_host::FakeHttpMessageHeader header;
  fake_host::FakeServerCertificateChain chain;
  std::shared_ptr<CheckLog> log = std::make_shared<CheckLog>();
  tova::ObjectPtr<IHtmlSession> session;

 private:
  uint32_t m_startObjects = 0;
};

TEST_F(HtmlSessionTest, ChunkTracesReachTheHostPrefixed) {
  Open(Answer(phishing::CLEAN));
  const std::string chunk("a\0b\"c", 5);
  Add(chunk);
  EXPECT_EQ(LinesAt(700),
            std::vector<std::string>{"mardel: AddHtmlChunk: appended 5 bytes to session"});
  EXPECT_EQ(LinesAt(900),
            std::vector<std::string>{
                "mardel: Add html chunk for url https://user:***@evil.example/login : \"" + chunk +
                "\""});

  // With the host at 800 the chunk line is not written.
  tracer.OfferLevelSource(true);
  tracer.SetMaxLevel(800);
  Open(Answer(phishing::CLEAN));
  tracer.Clear();
  Add(chunk);
  EXPECT_TRUE(LinesAt(900).empty());
  EXPECT_EQ(LinesAt(700).size(), 1u);
}

TEST_F(HtmlSessionTest, VerdictTracesStatisticsAndSashimiLines) {
  Open(PhishingOnSteal);
  Add("<html><body><p>steal</p></body></html>");
  tracer.Clear();
  const HtmlSessionVerdict verdict = Verdict();
  EXPECT_TRUE(verdict.phishingDetected);
  const std::vector<std::string> calls = LinesAt(700);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "mardel: GetVerdict");
  EXPECT_EQ(calls[1], "mardel: GetHeuristicVerdictInfoProvider");
  EXPECT_EQ(calls[2].rfind("mardel: Calculated verdict! Statistics: {", 0), 0u) << calls[2];
  EXPECT_NE(calls[2].find("\"verdict\":\"PHISHING\""), std::string::npos);
  const std::vector<std::string> details = LinesAt(800);
  ASSERT_EQ(details.size(), 4u);
  EXPECT_EQ(details[0], "mardel: Session contains 38 bytes of HTML");
  EXPECT_EQ(details[1].rfind("mardel: Sashimi full hash: ", 0), 0u);
  EXPECT_EQ(details[1].size(), std::string("mardel: Sashimi full hash: ").size() + 64);
  EXPECT_EQ(details[2].rfind("mardel: Sashimi full: ", 0), 0u);
  EXPECT_EQ(details[3].rfind("mardel: Sashimi lite: ", 0), 0u);

  // A clean page in mode 1 gets no web data: no Sashimi texts.
  Open(PhishingOnSteal);
  Add(kPage);
  tracer.Clear();
  Verdict();
  EXPECT_EQ(LinesAt(800).size(), 2u);

  // With the host at 600 neither is written.
  tracer.OfferLevelSource(true);
  tracer.SetMaxLevel(600);
  Open(PhishingOnSteal);
  Add("<html><body><p>steal</p></body></html>");
  tracer.Clear();
  EXPECT_TRUE(Verdict().phishingDetected);
  EXPECT_TRUE(tracer.Lines().empty());
}

// Which questions run a check in which mode, and which reuse a cached provider.
TEST_F(HtmlSessionTest, QuestionsRunChecksInTheirModesAndReuseTheirOwnProviders) {
  using Step = std::function<void(HtmlSessionTest&)>;
  const Step verdict = [](HtmlSessionTest& t) { t.Verdict(); };
  const Step verdict2 = [](HtmlSessionTest& t) {
    HtmlSessionVerdict2 out;
    EXPECT_EQ(t.session->GetVerdict2(&out), tova::sOk);
  };
  const Step snapshot = [](HtmlSessionTest& t) {
    tova::ObjectPtr<IHeuristicVerdictInfo> info;
    EXPECT_EQ(t.As<IHtmlSession2>()->GetHeuristicVerdictInfo(info.put()), tova::sOk);
  };
  const Step provider = [](HtmlSessionTest& t) { t.Provider(); };
  const Step detail = [](HtmlSessionTest& t) { t.Detail(); };
  const Step empty = [](HtmlSessionTest& t) {
    EXPECT_EQ(t.session->AddHtmlChunk(HtmlChunk{}), tova::sOk);
  };
  struct Case {
    const char* name;
    bool auditMode;
    std::vector<Step> steps;
    std::vector<uint32_t> modes;
  };
  const std::vector<Case> cases = {
      {"two verdicts, then a snapshot", false, {verdict, verdict, snapshot}, {1}},
      {"each mode-1 question", false, {provider, verdict2, snapshot, verdict}, {1}},
      {"detail without audit", false, {detail, detail}, {0}},
      {"detail in audit mode", true, {detail, detail}, {2}},
      {"neither reuses the other", false, {verdict, detail, verdict, detail}, {1, 0}},
      {"detail first", true, {detail, verdict}, {2, 1}},
      {"an empty chunk drops both",
       false,
       {verdict, detail, empty, verdict, detail, empty, detail},
       {1, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = std::make_shared<CheckLog>();
    Open(PhishingOnSteal, c.auditMode);
    Add(kPage);
    for (const Step& step : c.steps) step(*this);
    EXPECT_EQ(log->modes, c.modes);
    // Every check read the one extractor of the page.
    for (const Page& page : log->pages) EXPECT_EQ(page, log->pages.front());
  }
}

TEST_F(HtmlSessionTest, CachedProviderAndNewSnapshots) {
  Open(PhishingOnSteal);
  Add(kPage);
  auto first = Provider();
  auto second = Provider();
  EXPECT_EQ(first.get(), second.get());
  tova::ObjectPtr<IHeuristicVerdictInfo> a;
  tova::ObjectPtr<IHeuristicVerdictInfo> b;
  EXPECT_EQ(As<IHtmlSession2>()->GetHeuristicVerdictInfo(a.put()), tova::sOk);
  EXPECT_EQ(As<IHtmlSession2>()->GetHeuristicVerdictInfo(b.put()), tova::sOk);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(log->modes.size(), 1u);
  // A chunk drops the session's provider; the host's reference stays valid.
  Add("");
  EXPECT_NE(Provider().get(), first.get());
  bool detected = true;
  EXPECT_EQ(first->GetPhishingDetected(&detected), tova::sOk);
  EXPECT_FALSE(detected);
}

// The provider has the page's web data when phishing was detected, or when the verdict is not
// UNSUPPORTED and the check mode is 0 or 2.
TEST_F(HtmlSessionTest, WebDataReachesTheProviderByVerdictAndMode) {
  struct Case {
    phishing::Verdict verdict;
    bool detail;
    bool auditMode;
    bool webData;
  };
  const Case cases[] = {
      {phishing::CLEAN, false, false, false},       {phishing::UNKNOWN, false, false, false},
      {phishing::UNSUPPORTED, false, false, false}, {phishing::PHISHING, false, false, true},
      {phishing::SILENT, false, false, true},       {phishing::WHITELISTED, false, false, true},
      {phishing::CLEAN, true, false, true},         {phishing::UNKNOWN, true, true, true},
      {phishing::UNSUPPORTED, true, false, false},  {phishing::UNSUPPORTED, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(phishing::VerdictToString(c.verdict)) + (c.detail ? " detail" : ""));
    Open(Answer(c.verdict), c.auditMode);
    Add(kPage);
    if (c.detail) {
      const HtmlSessionVerdict2 verdict = Detail();
      EXPECT_EQ(Text(verdict.statistics).find("\"html_hash\"") != std::string::npos, c.webData);
    } else {
      uf_heuristic::OptionalHtmlInfo html;
      EXPECT_EQ(Provider()->GetHtmlInfo(&html), c.webData ? tova::sOk : tova::eNotFound);
    }
  }
}

TEST_F(HtmlSessionTest, CleanPageSnapshotHasNoWebDataButTheDetailHas) {
  Open(Answer(phishing::CLEAN), false, false, true);
  Add(kPage);
  tova::ObjectPtr<IHeuristicVerdictInfo> info;
  ASSERT_EQ(As<IHtmlSession2>()->GetHeuristicVerdictInfo(info.put()), tova::sOk);
  tracer.Clear();
  uf_heuristic::Hash hash{};
  uint64_t length = 0;
  tova::string8_t text;
  tova::types::vector_t<uf_heuristic::SanEntry> san;
  const std::vector<std::pair<tova::result_code_t, const char*>> answers = {
      {info->GetHtmlHash(&hash), "htmlInfo"},
      {info->GetHtmlNormalizedHash(&hash), "htmlInfo"},
      {info->GetPageLanguage(&text), "htmlInfo"},
      {info->GetSashimiFullHash(&hash), "htmlInfo"},
      {info->GetSashimiFullLength(&length), "htmlInfo"},
      {info->GetSashimiLiteHash(&hash), "htmlInfo"},
      {info->GetSashimiLiteLength(&length), "htmlInfo"},
      {info->GetLeafCertificateHash(&hash), "leafCertificateInfo"},
      {info->GetLeafCertificateIssuerCn(&text), "leafCertificateInfo"},
      {info->GetLeafCertificateSubjectCn(&text), "leafCertificateInfo"},
      {info->GetLeafCertificateSubjectO(&text), "leafCertificateInfo"},
      {info->GetLeafCertificateSan(&san), "leafCertificateInfo"},
  };
  const std::vector<fake_host::TraceLine> lines = tracer.Lines();
  ASSERT_EQ(lines.size(), answers.size());
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].first, tova::eNotFound) << i;
    EXPECT_EQ(lines[i].level, 300u);
    EXPECT_NE(lines[i].text.find(std::string("(m_impl->") + answers[i].second +
                                 ".resultCode),(((tova::sOk) == _result)) failed: result = "
                                 "0x8000004c"),
              std::string::npos)
        << lines[i].text;
  }
  tova::string8_t name;
  EXPECT_EQ(info->GetVerdictName(&name), tova::sOk);
  EXPECT_EQ(Text(name), "CLEAN");
  EXPECT_EQ(chain.GetLeafCalls(), 0u) << "nothing of the chain is read for a clean page";

  // The detailed check of the same page has its web data; a chain without a leaf gives no
  // certificate members and no failure.
  const HtmlSessionVerdict2 detail = Detail();
  EXPECT_NE(Text(detail.statistics).find("\"html_hash\""), std::string::npos);
  EXPECT_EQ(Text(detail.statistics).find("leaf_certificate"), std::string::npos);
}

TEST_F(HtmlSessionTest, JavaScriptPhishingPageHasNoHtmlPart) {
  header.Add("Content-Type", "application/javascript");
  Open(Answer(phishing::PHISHING), false, true);
  Add("var steal = 1;");
  tova::ObjectPtr<IHeuristicVerdictInfo> info;
  ASSERT_EQ(As<IHtmlSession2>()->GetHeuristicVerdictInfo(info.put()), tova::sOk);
  tracer.Clear();
  uf_heuristic::Hash hash{};
  uint64_t length = 0;
  tova::string8_t text;
  EXPECT_EQ(info->GetHtmlHash(&hash), tova::sFalse);
  EXPECT_EQ(info->GetHtmlNormalizedHash(&hash), tova::sFalse);
  EXPECT_EQ(info->GetPageLanguage(&text), tova::sFalse);
  EXPECT_EQ(info->GetSashimiFullHash(&hash), tova::sFalse);
  EXPECT_EQ(info->GetSashimiFullLength(&length), tova::sFalse);
  EXPECT_EQ(info->GetSashimiLiteHash(&hash), tova::sFalse);
  EXPECT_EQ(info->GetSashimiLiteLength(&length), tova::sFalse);
  const std::vector<fake_host::TraceLine> lines = tracer.Lines();
  ASSERT_EQ(lines.size(), 7u);
  for (const auto& line : lines) {
    EXPECT_NE(line.text.find("(m_impl->htmlInfo.resultCode),(((tova::sOk) == _result)) failed: "
                             "result = 0x00000001 (False)"),
              std::string::npos)
        << line.text;
  }
}

TEST_F(HtmlSessionTest, FailedCheckAnswersUnknown) {
  Open(Answer(phishing::UNKNOWN));
  Add(kPage);
  tova::ObjectPtr<IHeuristicVerdictInfo> info;
  ASSERT_EQ(As<IHtmlSession2>()->GetHeuristicVerdictInfo(info.put()), tova::sOk);
  tova::string8_t name;
  EXPECT_EQ(info->GetVerdictName(&name), tova::sOk);
  EXPECT_EQ(Text(name), "UNKNOWN");
  HtmlSessionVerdict2 verdict;
  verdict.silentVerdict = true;
  verdict.statistics = tova::string8_t("old");
  EXPECT_EQ(session->GetVerdict2(&verdict), tova::sOk);
  EXPECT_FALSE(verdict.phishingDetected);
  EXPECT_FALSE(verdict.silentVerdict);
  EXPECT_NE(Text(verdict.statistics).find("\"verdict\":\"UNKNOWN\""), std::string::npos);
}

TEST_F(HtmlSessionTest, VerdictRecordsCarryTheFlags) {
  const std::vector<std::pair<phishing::Verdict, std::pair<bool, bool>>> cases = {
      {phishing::CLEAN, {false, false}},    {phishing::PHISHING, {true, false}},
      {phishing::SILENT, {true, true}},     {phishing::WHITELISTED, {true, true}},
      {phishing::SUSPICIOUS, {true, true}},
  };
  for (const auto& [verdict, flags] : cases) {
    SCOPED_TRACE(phishing::VerdictToString(verdict));
    Open(Answer(verdict), true);
    Add(kPage);
    EXPECT_EQ(Verdict().phishingDetected, flags.first);
    HtmlSessionVerdict2 second;
    EXPECT_EQ(session->GetVerdict2(&second), tova::sOk);
    EXPECT_EQ(second.phishingDetected, flags.first);
    EXPECT_EQ(second.silentVerdict, flags.second);
    const HtmlSessionVerdict2 detail = Detail();
    EXPECT_EQ(detail.phishingDetected, flags.first);
    EXPECT_EQ(detail.silentVerdict, flags.second);
  }
}

TEST_F(HtmlSessionTest, ContentTypeValueOfTheHeader) {
  struct Case {
    const char* name;
    std::vector<std::string> values;
    tova::result_code_t answer;
    std::string expected;
  };
  const Case cases[] = {
      {"no field", {}, tova::sOk, ""},
      {"kept whole", {"Text/HTML; charset=UTF-8"}, tova::sOk, "Text/HTML; charset=UTF-8"},
      {"the first of two",
       {"application/javascript", "text/html"},
       tova::sOk,
       "application/javascript"},
      {"a failing lookup", {"text/html"}, tova::eUnexpected, ""},
  };
  EXPECT_EQ(GetContentTypeValue(nullptr), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_host::FakeHttpMessageHeader fields;
    for (const std::string& value : c.values) fields.Add("Content-Type", value);
    fields.FailWith(c.answer);
    EXPECT_EQ(GetContentTypeValue(&fields), c.expected);
    EXPECT_EQ(fields.AskedNames(), std::vector<std::string>{"content-type"});
    EXPECT_EQ(fields.RefCount(), 0);
  }

  // The value reaches the page's web data; without a header the body decides.
  header.Add("content-type", "application/javascript");
  Open(Answer(phishing::CLEAN), false, true);
  Add(kPage);
  Verdict();
  Open(Answer(phishing::CLEAN));
  Add(kPage);
  Verdict();
  ASSERT_EQ(log->pages.size(), 2u);
  EXPECT_EQ(web_analysis::GetWebDataItem<web_analysis::ContentType>(*log->pages[0],
                                                                    WebDataItem::ContentType),
            web_analysis::ContentType::JavaScript);
  EXPECT_EQ(web_analysis::GetWebDataItem<web_analysis::ContentType>(*log->pages[1],
                                                                    WebDataItem::ContentType),
            web_analysis::ContentType::HTML);
}

TEST_F(HtmlSessionTest, ChunksAfterTheWebDataReachTheNextCheck) {
  Open(PhishingOnSteal);
  Add("<html><body>");
  tova::ObjectPtr<detail::IWebDataExtractor> early;
  ASSERT_EQ(As<detail::IWebDataExtractorFactory>()->CreateWebDataExtractor(early.put()), tova::sOk);
  EXPECT_FALSE(Verdict().phishingDetected);
  Add("<p>steal</p>");
  Add("</body></html>");
  EXPECT_TRUE(Verdict().phishingDetected);
  EXPECT_EQ(log->bodies,
            (std::vector<std::string>{"<html><body>", "<html><body><p>steal</p></body></html>"}));
  // Objects handed out before keep the page they were made over.
  tova::ObjectPtr<detail::IWebDataExtractor> late;
  ASSERT_EQ(As<detail::IWebDataExtractorFactory>()->CreateWebDataExtractor(late.put()), tova::sOk);
  tova::string8_t before;
  tova::string8_t after;
  ASSERT_EQ(early->GetSashimiFull(&before), tova::sOk);
  ASSERT_EQ(late->GetSashimiFull(&after), tova::sOk);
  EXPECT_NE(Text(before), Text(after));
  EXPECT_EQ(log->modes.size(), 2u);
}

TEST_F(HtmlSessionTest, ChunkRangesAreChecked) {
  Open(PhishingOnSteal);
  Add(kPage);
  auto provider = Provider();
  const uint8_t bytes[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(session->AddHtmlChunk(HtmlChunk{bytes + 2, bytes}), tova::eInvalidArgument);
  EXPECT_EQ(session->AddHtmlChunk(HtmlChunk{nullptr, bytes + 2}), tova::eInvalidArgument);
  EXPECT_EQ(session->AddHtmlChunk(HtmlChunk{bytes, nullptr}), tova::eInvalidArgument);
  // Nothing changed: the provider is still the session's.
  EXPECT_EQ(Provider().get(), provider.get());
  EXPECT_EQ(session->AddHtmlChunk(HtmlChunk{}), tova::sOk);
  EXPECT_EQ(session->AddHtmlChunk(HtmlChunk{bytes, bytes}), tova::sOk);
  Verdict();
  EXPECT_EQ(log->bodies.back(), kPage);
}

TEST_F(HtmlSessionTest, ThrowingCheckFailsTheQuestionAndKeepsTheSessionUsable) {
  int calls = 0;
  Open([&calls](const Page& page, uint32_t mode) {
    if (++calls == 1) throw std::runtime_error("Missing value for key: 35");
    return PhishingOnSteal(page, mode);
  });
  Add(kPage);
  HtmlSessionVerdict verdict;
  verdict.phishingDetected = true;
  EXPECT_EQ(session->GetVerdict(&verdict), tova::eExceptionHasNoResultCode);
  EXPECT_TRUE(verdict.phishingDetected);
  EXPECT_TRUE(tracer.Contains("Missing value for key: 35"));
  EXPECT_FALSE(Verdict().phishingDetected);
  EXPECT_EQ(calls, 2);
}

TEST_F(HtmlSessionTest, NullArgumentsAndInterfaces) {
  Open(PhishingOnSteal);
  EXPECT_EQ(session->GetVerdict(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(session->GetVerdict2(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(As<IHtmlSession2>()->GetHeuristicVerdictInfo(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(As<IHtmlSession3>()->GetHeuristicVerdictInfoProvider(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(As<detail::IHtmlSession>()->GetVerdictDetail(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(As<detail::IWebDataExtractorFactory>()->CreateWebDataExtractor(nullptr),
            tova::eInvalidArgument);
  EXPECT_TRUE(log->modes.empty());
  void* out = this;
  EXPECT_EQ(session->QueryInterface(0x12345678, &out), tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(session->QueryInterface(0, &out), tova::sOk);
  EXPECT_EQ(out, session.get());
  session->Release();

  // A null URL makes no session.
  const uint32_t objects = tova::ModuleObjectCounter::Value();
  tova::result_code_t code = tova::sOk;
  try {
    tova::MakeObject<HtmlSession>(
        nullptr, std::make_unique<ScriptedEngineSession>(log, Answer(phishing::CLEAN)),
        phishing::DatabaseInfo{}, nullptr, nullptr, false, tracer.AsPrimary());
  } catch (...) {
    code = tova::ManageException(tracer.AsPrimary(), nullptr);
  }
  EXPECT_EQ(code, tova::eExceptionHasNoResultCode);
  EXPECT_TRUE(tracer.Contains("basic_string: construction from null is not valid"));
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), objects);
}

// The answer `verdict`, given after the page's parse failed (past its budget).
Script AnswerOverAFailedParse(phishing::Verdict verdict) {
  return [verdict](const Page& page, uint32_t mode) {
    page->SetCalculationFunctor({WebDataItem::Document},
                                [] { throw std::runtime_error("HTML parsing failed (OOM)"); });
    return Answer(verdict)(page, mode);
  };
}

TEST_F(HtmlSessionTest, TraceFailuresLeaveTheVerdictAlone) {
  // Every document item fails. The Sashimi lines trace that, the statistics give the
  // document's digests as zeros, and the questions still answer.
  const std::string page = "<html><body><p>x</p></body></html>";
  Open(AnswerOverAFailedParse(phishing::CLEAN));
  Add(page);
  tracer.Clear();
  EXPECT_FALSE(Verdict().phishingDetected);
  EXPECT_TRUE(tracer.Contains("HTML parsing failed (OOM)"));

  // With web data the statistics line is still written; the provider is handed out.
  Open(AnswerOverAFailedParse(phishing::PHISHING));
  Add(page);
  tracer.Clear();
  bool detected = false;
  EXPECT_EQ(Provider()->GetPhishingDetected(&detected), tova::sOk);
  EXPECT_TRUE(detected);
  const std::vector<std::string> lines = LinesAt(700);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("Statistics: {"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"sashimi_full_hash\":\"" + std::string(64, '0') + "\""),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(LinesAt(300).size(), 1u);
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
