// The HTTP session wrapper over a fake HTML session and a fake verdict-information provider:
// chunks go through, the provider's answers become the host's records, failures write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api/ostrel/html_session.h"
#include "source/component/service/http_session_mardel_impl.h"
#include "source/component/statistics.h"
#include "source/component/tests/service_test_support.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_verdict_info_provider.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace testing {
namespace {

class FakeHtmlSession : public fake_host::FakeObject<IHtmlSession, IHtmlSession3> {
 public:
  tova::result_code_t AddHtmlChunk(const uf_heuristic::HtmlChunk& chunk) override {
    chunks.emplace_back(reinterpret_cast<const char*>(chunk.begin),
                        static_cast<size_t>(chunk.end - chunk.begin));
    return chunkAnswer;
  }
  tova::result_code_t GetVerdict(HtmlSessionVerdict*) override { return tova::eNotImplemented; }
  tova::result_code_t GetVerdict2(HtmlSessionVerdict2*) override { return tova::eNotImplemented; }
  tova::result_code_t GetHeuristicVerdictInfoProvider(
      uf_heuristic::IHeuristicVerdictInfoProvider** out) override {
    if (providerAnswer != tova::sOk) return providerAnswer;
    provider.AddRef();
    *out = &provider;
    return tova::sOk;
  }

  bool offerSession3 = true;
  tova::result_code_t chunkAnswer = tova::sOk;
  tova::result_code_t providerAnswer = tova::sOk;
  fake_host::FakeVerdictInfoProvider provider;
  std::vector<std::string> chunks;

 protected:
  bool Answers(tova::iid_t iid) const override {
    return iid != IHtmlSession3::IID || offerSession3;
  }
};

class HttpSessionMardelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = tova::ObjectPtr<uf_heuristic::IHttpSession>::Adopt(
        tova::MakeObject<HttpSessionMardel>(host.locator.AsPrimary(), html.AsPrimary())->Primary());
  }
  void TearDown() override {
    session.reset();
    EXPECT_EQ(html.RefCount(), 0);
    EXPECT_EQ(html.provider.RefCount(), 0);
    EXPECT_TRUE(host.Balanced());
  }
  tova::ObjectPtr<uf_heuristic::IHttpSession3> Session3() {
    tova::ObjectPtr<uf_heuristic::IHttpSession3> session3;
    EXPECT_EQ(session->QueryInterface(uf_heuristic::IHttpSession3::IID, session3.put_void()),
              tova::sOk);
    return session3;
  }

  fake_host::FakeHost host;
  FakeHtmlSession html;
  tova::ObjectPtr<uf_heuristic::IHttpSession> session;
};

TEST_F(HttpSessionMardelTest, ChunksArePassedOnAndBadRangesRefused) {
  const uint8_t page[] = "<html>";
  EXPECT_EQ(session->AppendHtml({page, page + 6}), tova::sOk);
  EXPECT_TRUE(HasLine(host.tracer, 700, "Appending 6 bytes ..."));
  EXPECT_EQ(session->AppendHtml({}), tova::sOk);  // empty, still passed on
  EXPECT_TRUE(HasLine(host.tracer, 700, "Appending 0 bytes ..."));
  html.chunkAnswer = tova::eOutOfMemory;
  EXPECT_EQ(Session3()->AppendHtml({page, page + 1}), tova::eOutOfMemory);
  EXPECT_EQ(html.chunks, (std::vector<std::string>{"<html>", "", "<"}));

  struct BadRange {
    const uint8_t* begin;
    const uint8_t* end;
  };
  for (BadRange bad : {BadRange{page + 2, page}, BadRange{nullptr, page}}) {
    EXPECT_EQ(session->AppendHtml({bad.begin, bad.end}), tova::eInvalidArgument);
  }
  EXPECT_EQ(html.chunks.size(), 3u);
}

TEST_F(HttpSessionMardelTest, VerdictIsTheProvidersAnswerNeverConfirmed) {
  for (bool detected : {true, false}) {
    html.provider.detected = detected;
    uf_heuristic::Verdict verdict{!detected, true};
    EXPECT_EQ(session->GetVerdict(&verdict), tova::sOk);
    EXPECT_EQ(verdict.phishingDetected, detected);
    EXPECT_FALSE(verdict.confirmedVerdict);
  }
  EXPECT_TRUE(HasLine(host.tracer, 700,
                      "GetVerdict: Verdict { phishingDetected = 1, confirmedVerdict = 0 }"));
  EXPECT_TRUE(HasLine(host.tracer, 700,
                      "GetVerdict: Verdict { phishingDetected = 0, confirmedVerdict = 0 }"));
}

TEST_F(HttpSessionMardelTest, HeuristicCarriesTheVerdictJsonAsTarget) {
  html.provider.info.silentVerdict = true;
  html.provider.info.confidence = 77;
  html.provider.info.weight = 0.25;
  html.provider.info.target = tova::string8_t("provider's own");
  html.provider.info.dbstamp = -5;
  const tova::string8_t json = statistics::BuildVerdictJson(&html.provider);
  uf_heuristic::Heuristic heuristic;
  heuristic.target = tova::string8_t("old");
  EXPECT_EQ(session->GetHeuristicVerdictInfo(&heuristic), tova::sOk);
  EXPECT_TRUE(heuristic.silentVerdict);
  EXPECT_EQ(heuristic.confidence, 77);
  EXPECT_EQ(heuristic.weight, 0.25);
  EXPECT_EQ(std::string(heuristic.target.data(), heuristic.target.size()),
            std::string(json.data(), json.size()));
  EXPECT_EQ(heuristic.dbstamp, -5);
  EXPECT_TRUE(HasLine(host.tracer, 700,
                      "GetHeuristicVerdictInfo: Heuristic { silentVerdict = 1, confidence = 77, "
                      "weight = 0.250000, target = " +
                          std::string(json.data(), json.size()) + ", dbstamp = -5 }"));

  uf_heuristic::IHeuristicVerdictInfoProvider* provider = nullptr;
  EXPECT_EQ(Session3()->GetHeuristicVerdictInfoProvider(&provider), tova::sOk);
  EXPECT_EQ(provider, &html.provider);
  provider->Release();
}

// Each failure gives its code and leaves the out records as they were.
TEST_F(HttpSessionMardelTest, FailuresWriteNothing) {
  struct Case {
    const char* name;
    bool offerSession3;
    tova::result_code_t providerAnswer, detectedCode, infoCode, verdictResult, heuristicResult,
        providerResult;
  };
  const Case cases[] = {
      {"no IHtmlSession3", false, tova::sOk, tova::sOk, tova::sOk, tova::eExceptionHasNoResultCode,
       tova::eExceptionHasNoResultCode, tova::eInterfaceNotSupported},
      {"provider fails", true, tova::eOutOfMemory, tova::sOk, tova::sOk, tova::eOutOfMemory,
       tova::eOutOfMemory, tova::eOutOfMemory},
      {"provider calls fail", true, tova::sOk, tova::eUnexpected, tova::eNotFound,
       tova::eUnexpected, tova::eNotFound, tova::sOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    html.offerSession3 = c.offerSession3;
    html.providerAnswer = c.providerAnswer;
    html.provider.detectedCode = c.detectedCode;
    html.provider.infoCode = c.infoCode;
    html.provider.detected = true;
    uf_heuristic::Verdict verdict{false, true};
    EXPECT_EQ(session->GetVerdict(&verdict), c.verdictResult);
    EXPECT_FALSE(verdict.phishingDetected);
    EXPECT_TRUE(verdict.confirmedVerdict);
    uf_heuristic::Heuristic heuristic;
    heuristic.confidence = 9;
    heuristic.target = tova::string8_t("kept");
    EXPECT_EQ(session->GetHeuristicVerdictInfo(&heuristic), c.heuristicResult);
    EXPECT_EQ(heuristic.confidence, 9);
    EXPECT_EQ(std::string(heuristic.target.data(), heuristic.target.size()), "kept");
    uf_heuristic::IHeuristicVerdictInfoProvider* provider = nullptr;
    tova::ObjectPtr<uf_heuristic::IHttpSession3> session3;
    ASSERT_EQ(session->QueryInterface(uf_heuristic::IHttpSession3::IID, session3.put_void()),
              tova::sOk);
    EXPECT_EQ(session3->GetHeuristicVerdictInfoProvider(&provider), c.providerResult);
    if (provider != nullptr) provider->Release();
  }
  EXPECT_EQ(session->GetVerdict(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(session->GetHeuristicVerdictInfo(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(Session3()->GetHeuristicVerdictInfoProvider(nullptr), tova::eInvalidArgument);
}

TEST_F(HttpSessionMardelTest, InterfacesReachOneObject) {
  tova::ObjectPtr<uf_heuristic::IHttpSession3> session3 = Session3();
  tova::ObjectPtr<uf_heuristic::IHttpSession> back;
  ASSERT_EQ(session3->QueryInterface(uf_heuristic::IHttpSession::IID, back.put_void()), tova::sOk);
  EXPECT_EQ(back.get(), session.get());
  void* out = &html;
  EXPECT_EQ(session->QueryInterface(0x12345678, &out), tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
}

TEST(HttpSessionMardelConstructionTest, ANullSessionLeavesNothingBehind) {
  fake_host::FakeHost host;
  const uint32_t live = tova::ModuleObjectCounter::Value();
  try {
    tova::MakeObject<HttpSessionMardel>(host.locator.AsPrimary(), nullptr);
    ADD_FAILURE() << "no exception";
  } catch (...) {
    EXPECT_EQ(tova::ManageException(host.tracer.AsPrimary(), nullptr),
              tova::eExceptionHasNoResultCode);
  }
  EXPECT_TRUE(host.tracer.Contains("mardel session must be not empty"));
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), live);
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
}  // namespace testing
}  // namespace mardel
}  // namespace ostrel
