/*
 * Collects the body of a page in chunks and answers verdict questions about it from cached engine
 * checks. AddHtmlChunk stores the bytes and drops both cached providers; the next question goes
 * through CalculateVerdict, which takes the web data from GetWebDataExtractor, runs the check and
 * wraps its result in a provider. GetVerdict, GetVerdict2 and GetHeuristicVerdictInfo share one
 * provider through AskVerdictProvider, while GetVerdictDetail keeps a second one made in another
 * mode. The body may lie partly in the extractor and partly in m_html, and m_extractorStale tells
 * when the two have to be joined.
 */
#include "source/component/html_session.h"

#include <stdexcept>
#include <utility>

#include "engine/check_result.h"
#include "engine/url_mask.h"
#include "source/component/heuristic_verdict_info.h"
#include "source/component/heuristic_verdict_info_provider.h"
#include "source/component/service/trace_line.h"
#include "source/component/ssl/ssl_certificates.h"
#include "source/component/statistics.h"
#include "source/component/trace_adapter.h"
#include "source/component/web_data_extractor.h"
#include "tova/object/object_impl.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/rtl/vector.h"
#include "tova/trace/prefix_tracer.h"
#include "tova/trace/trace_check.h"
#include "tova/trace/trace_record.h"
#include "tova/trace/trace_stream.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"

namespace ostrel {
namespace mardel {
namespace {

using tova::trace::kLevelCall;
using tova::trace::kLevelContent;
using tova::trace::kLevelDetail;
using web_analysis::WebDataItem;

constexpr char kSourceFile[] = "source/component/html_session";

// The session's tracer: a prefix tracer over the host's, with the one reference the caller
// hands on (null without a host tracer).
tova::ObjectPtr<tova::ITracer> MakeSessionTracer(tova::ITracer* hostTracer) {
  return tova::ObjectPtr<tova::ITracer>::Adopt(
      tova::trace::MakePrefixTracer(hostTracer, tova::string8_t("mardel: ")));
}

// Tests for null itself because the language does not define building a std::string from a null
// character pointer.
std::string CopyUrl(const char* url) {
  if (url == nullptr) throw std::logic_error("basic_string: construction from null is not valid");
  return std::string(url);
}

// Throws the failure of a provider call that had to answer sOk.
void RequireOk(tova::result_code_t code, int32_t line) {
  // Any code but sOk is thrown, also a non-negative one that AskVerdictProvider would let pass,
  // since the callers use the filled-in value straight away.
  if (code != tova::sOk) throw tova::CheckResultFailedException({kSourceFile, line}, code);
}

}  // namespace

std::string GetContentTypeValue(uf_heuristic::IHttpMessageHeader* messageHeader) {
  if (messageHeader == nullptr) return std::string();
  tova::types::vector_t<tova::string8_t> values;
  // A failing lookup leaves the list as it is (empty, as a rule); its code is not looked at.
  (void)messageHeader->GetValues("content-type", &values);
  if (values.empty()) return std::string();
  // With the values "text/html; charset=utf-8" and "text/plain" the result is the whole first one.
  // It is copied because the list ends with this function.
  return std::string(values[0].data(), values[0].size());
}

// The temporary pointer from MakeSessionTracer gives up its reference once the base is
// initialized, so TracerProvider has to hold one of its own for later trace lines.
HtmlSession::HtmlSession(const char* url, std::unique_ptr<phishing::IMardelSession> session,
                         phishing::DatabaseInfo databaseInfo,
                         uf_heuristic::IHttpMessageHeader* messageHeader,
                         uf_heuristic::IServerCertificateChain* certificateChain, bool auditMode,
                         tova::ITracer* hostTracer)
    : tova::TracerProvider(MakeSessionTracer(hostTracer).get()),
      m_url(CopyUrl(url)),
      m_session(std::move(session)),
      m_databaseInfo(std::move(databaseInfo)),
      m_certificateChain(ssl::MakeCertificateChain(certificateChain)),
      m_auditMode(auditMode),
      m_maxLevel(tova::trace::FindMaxLevel(hostTracer)) {
  m_contentType = GetContentTypeValue(messageHeader);
}

HtmlSession::~HtmlSession() = default;

bool HtmlSession::IsTraceLevelOn(uint32_t level) const noexcept {
  // The tracer is tested first, so the level is not read in a session without one. With a maximum
  // of 700, level 700 is on and level 800 is off.
  return GetTracer() != nullptr && *m_maxLevel >= level;
}

tova::result_code_t HtmlSession::AddHtmlChunk(const uf_heuristic::HtmlChunk& chunk) {
  // A range: both ends null (empty), or begin not after end.
  if ((chunk.begin == nullptr && chunk.end != nullptr) || chunk.end < chunk.begin) {
    tova::trace::TraceCheckFailed(GetTracer(),
                                  {kSourceFile, __LINE__, "chunk.begin <= chunk.end", "bool"});
    return tova::eInvalidArgument;
  }
  try {
    const size_t size = static_cast<size_t>(chunk.end - chunk.begin);
    TraceLine(GetTracer(), kLevelCall)
        << "AddHtmlChunk"
        << ": appended " << static_cast<uint64_t>(size) << " bytes to session";
    if (IsTraceLevelOn(kLevelContent)) TraceChunk(chunk.begin, size);
    // Both providers go before the append: if that runs out of memory, m_html is unchanged and the
    // next question merely checks again. An empty chunk gets this far too, so it also drops the
    // cached verdicts.
    m_provider.reset();
    m_detailProvider.reset();
    if (size == 0) return tova::sOk;
    m_html.append(reinterpret_cast<const char*>(chunk.begin), size);
    // Without an extractor there is nothing to bring up to date, as the first one will read m_html
    // in full.
    if (m_webDataExtractor) m_extractorStale = true;
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

void HtmlSession::TraceChunk(const uint8_t* begin, size_t size) {
  // The URL may carry a password, so the trace gets the masked copy. The chunk is written with its
  // length because its bytes need not end in a zero.
  const std::string url = phishing::MaskUrlPassword(m_url);
  TraceLine(GetTracer(), kLevelContent)
      << "Add html chunk for url " << url << " : \""
      << std::string_view(reinterpret_cast<const char*>(begin), size) << "\"";
}

std::shared_ptr<web_analysis::WebDataExtractor> HtmlSession::GetWebDataExtractor() {
  // Questions about an unchanged page share one extractor. The first call builds one even when no
  // bytes have come, over an empty body.
  if (m_webDataExtractor && !m_extractorStale) return m_webDataExtractor;
  // The new extractor gets the whole page: the body of the old one, when chunks came after it
  // took the body over, and the bytes appended since. They stay the session's until the new
  // extractor holds them, so that a failure on the way loses none of the page.
  std::string body;
  const std::shared_ptr<const std::string>* old =
      m_webDataExtractor ? web_analysis::GetWebDataItemPtr<std::shared_ptr<const std::string>>(
                               *m_webDataExtractor, WebDataItem::Html)
                         : nullptr;
  const size_t oldSize = (old != nullptr && *old) ? (*old)->size() : 0;
  // With 1000 bytes in the old extractor and 200 in m_html, 1200 are reserved. The old part is
  // copied first, which keeps the page in order of arrival.
  body.reserve(oldSize + m_html.size());
  if (oldSize != 0) body.append(**old);
  body.append(m_html);
  // If construction throws, the old extractor, m_html and the stale flag stand as they were and
  // the next call tries again. After the assignment `old` may point into a destroyed extractor and
  // must not be used.
  m_webDataExtractor = std::make_shared<web_analysis::WebDataExtractor>(
      m_url, std::move(body), m_contentType, m_certificateChain,
      std::make_shared<ostrel::TraceAdapter>(GetTracer()));
  // Swapping with a temporary gives the buffer back as well, which clear() need not do.
  std::string().swap(m_html);
  m_extractorStale = false;
  return m_webDataExtractor;
}

HtmlSession::ProviderPtr HtmlSession::CalculateVerdict(uint32_t mode) {
  std::shared_ptr<web_analysis::WebDataExtractor> extractor = GetWebDataExtractor();
  const phishing::CheckResult result = m_session->Check(extractor, mode);
  const bool phishing = phishing::IsPhishingDetected(result.verdict);
  // Decides whether the provider gets the page's web data. A phishing verdict gets it in every
  // mode; another verdict gets it only outside StopOnWhitelisted and only if it is not
  // UNSUPPORTED. So for a page not found to be phishing, the provider behind GetVerdict has no
  // extractor.
  const bool withWebData =
      phishing || (result.verdict != phishing::UNSUPPORTED && mode != phishing::StopOnWhitelisted);
  ProviderPtr provider =
      ProviderPtr::Adopt(tova::MakeObject<HeuristicVerdictInfoProvider>(
                             result, m_databaseInfo, withWebData ? extractor : nullptr, GetTracer())
                             ->Primary());
  TraceStatistics(provider.get());
  TraceSashimiHashes(*extractor, withWebData);
  return provider;
}

void HtmlSession::TraceStatistics(uf_heuristic::IHeuristicVerdictInfoProvider* provider) {
  // Leaves before the JSON is built, as it serves the trace line alone.
  if (!IsTraceLevelOn(kLevelCall)) return;
  try {
    const tova::string8_t json = statistics::BuildDetailJson(provider);
    TraceLine(GetTracer(), kLevelCall) << "Calculated verdict! Statistics: " << json.view();
  } catch (...) {
    (void)tova::ManageException(GetTracer(), nullptr);
  }
}

void HtmlSession::TraceSashimiHashes(web_analysis::WebDataExtractor& page, bool withTexts) {
  if (!IsTraceLevelOn(kLevelDetail)) return;
  try {
    const auto type =
        web_analysis::GetWebDataItem<web_analysis::ContentType>(page, WebDataItem::ContentType);
    if (type != web_analysis::ContentType::HTML) return;
    const auto* body = web_analysis::GetWebDataItemPtr<std::shared_ptr<const std::string>>(
        page, WebDataItem::Html);
    if (body != nullptr && *body) {
      TraceLine(GetTracer(), kLevelDetail)
          << "Session contains " << static_cast<uint64_t>((*body)->size()) << " bytes of HTML";
    }
    if (const auto* hash =
            web_analysis::GetWebDataItemPtr<std::string>(page, WebDataItem::SashimiFullHashHex)) {
      TraceLine(GetTracer(), kLevelDetail) << "Sashimi full hash: " << *hash;
    }
    // The hash above needs only an HTML page; the full and lite texts are traced only when the
    // provider was given the web data too.
    if (!withTexts) return;
    if (const auto* full =
            web_analysis::GetWebDataItemPtr<std::string>(page, WebDataItem::SashimiFull)) {
      TraceLine(GetTracer(), kLevelDetail) << "Sashimi full: " << *full;
    }
    if (const auto* lite =
            web_analysis::GetWebDataItemPtr<std::string>(page, WebDataItem::SashimiLite)) {
      TraceLine(GetTracer(), kLevelDetail) << "Sashimi lite: " << *lite;
    }
  } catch (...) {
    (void)tova::ManageException(GetTracer(), nullptr);
  }
}

const HtmlSession::ProviderPtr& HtmlSession::VerdictProvider() {
  // A throw from CalculateVerdict leaves m_provider empty, so a failed check is not remembered and
  // the next question runs it again.
  if (!m_provider) m_provider = CalculateVerdict(phishing::StopOnWhitelisted);
  return m_provider;
}

tova::result_code_t HtmlSession::GetHeuristicVerdictInfoProvider(
    uf_heuristic::IHeuristicVerdictInfoProvider** provider) {
  TraceLine(GetTracer(), kLevelCall) << "GetHeuristicVerdictInfoProvider";
  if (provider == nullptr) return tova::eInvalidArgument;
  try {
    uf_heuristic::IHeuristicVerdictInfoProvider* held = VerdictProvider().get();
    // The caller gets a reference of its own, and the session keeps its one for later questions.
    // The output is written only after the check has succeeded.
    held->AddRef();
    *provider = held;
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

HtmlSession::ProviderPtr HtmlSession::AskVerdictProvider() {
  ProviderPtr provider;
  const tova::result_code_t code =
      As<IHtmlSession3>()->GetHeuristicVerdictInfoProvider(provider.put());
  if (code < 0) throw tova::CheckResultFailedException({kSourceFile, __LINE__}, code);
  return provider;
}

HtmlSessionVerdict2 HtmlSession::ReadVerdict(uf_heuristic::IHeuristicVerdictInfoProvider* provider,
                                             bool withSilentFlag, StatisticsForm form) {
  HtmlSessionVerdict2 verdict;
  RequireOk(provider->GetPhishingDetected(&verdict.phishingDetected), __LINE__);
  if (withSilentFlag) {
    uf_heuristic::VerdictInfo info;
    RequireOk(provider->GetHeuristicVerdictInfo(&info), __LINE__);
    verdict.silentVerdict = info.silentVerdict;
  }
  verdict.statistics = form(provider);
  return verdict;
}

tova::result_code_t HtmlSession::GetVerdict(HtmlSessionVerdict* verdict) {
  TraceLine(GetTracer(), kLevelCall) << "GetVerdict";
  if (verdict == nullptr) return tova::eInvalidArgument;
  try {
    // Reading into a local first leaves the caller's verdict untouched when something throws. The
    // pointer from AskVerdictProvider is a temporary that lives to the end of this statement, so
    // the provider outlasts ReadVerdict.
    HtmlSessionVerdict2 read =
        ReadVerdict(AskVerdictProvider().get(), false, statistics::BuildVerdictJson);
    verdict->phishingDetected = read.phishingDetected;
    verdict->statistics = std::move(read.statistics);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HtmlSession::GetVerdict2(HtmlSessionVerdict2* verdict) {
  TraceLine(GetTracer(), kLevelCall) << "GetVerdict2";
  if (verdict == nullptr) return tova::eInvalidArgument;
  try {
    *verdict = ReadVerdict(AskVerdictProvider().get(), true, statistics::BuildVerdictJson);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HtmlSession::GetVerdictDetail(HtmlSessionVerdict2* verdict) {
  TraceLine(GetTracer(), kLevelCall) << "GetVerdictDetail";
  if (verdict == nullptr) return tova::eInvalidArgument;
  try {
    // Kept apart from m_provider because the mode differs: asking for both the plain and the
    // detailed verdict runs two engine checks over the same extractor.
    if (!m_detailProvider) {
      m_detailProvider = CalculateVerdict(m_auditMode ? phishing::Detailed : phishing::Normal);
    }
    *verdict = ReadVerdict(m_detailProvider.get(), true, statistics::BuildDetailJson);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HtmlSession::GetHeuristicVerdictInfo(
    uf_heuristic::IHeuristicVerdictInfo** info) {
  TraceLine(GetTracer(), kLevelCall) << "GetHeuristicVerdictInfo";
  if (info == nullptr) return tova::eInvalidArgument;
  try {
    *info = HeuristicVerdictInfo::Create(AskVerdictProvider().get(), GetTracer());
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HtmlSession::CreateWebDataExtractor(detail::IWebDataExtractor** extractor) {
  if (extractor == nullptr) return tova::eInvalidArgument;
  try {
    // The mardel:: prefix is needed, since inside the class the plain name finds this member
    // function and not the one of the namespace.
    return mardel::CreateWebDataExtractor(GetWebDataExtractor(), GetTracer(), extractor);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

}  // namespace mardel
}  // namespace ostrel
