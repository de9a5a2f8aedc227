/*
 * Serves the host's HTTP session calls through one wrapped HTML session. Page chunks are
 * range-checked and passed on, while verdict calls query that session for IHtmlSession3, fetch its
 * provider and copy the answers into the host's record. Nothing is cached, so each verdict call
 * fetches the provider anew. Helpers report failure by throwing, and the host-facing methods catch
 * it and return a result code.
 */
#include "source/component/service/http_session_mardel_impl.h"

#include <utility>

#include "source/component/require_service.h"
#include "source/component/service/trace_line.h"
#include "source/component/statistics.h"
#include "tova/rtl/error_handling/bad_query_interface_exception.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_check.h"

namespace ostrel {
namespace mardel {

namespace {

constexpr char kSourceFile[] = "source/component/service/http_session_mardel_impl";
constexpr uint32_t kLevel = tova::trace::kLevelCall;

// Only negative codes count as failures, so a positive success code passes. The caller hands in
// its own __LINE__, which makes the exception point at the failed call and not at this helper.
void ThrowIfFailed(tova::result_code_t code, int32_t line) {
  if (code < 0) throw tova::CheckResultFailedException({kSourceFile, line}, code);
}

// The session's IHtmlSession3; a failing query throws BadQueryInterfaceException.
tova::ObjectPtr<IHtmlSession3> QuerySession3(IHtmlSession* session) {
  tova::ObjectPtr<IHtmlSession3> session3;
  // A success code with a null pointer counts as a failure too, so callers can use the result
  // unchecked.
  if (session->QueryInterface(IHtmlSession3::IID, session3.put_void()) < 0 || !session3) {
    throw tova::BadQueryInterfaceException({kSourceFile, __LINE__}, IHtmlSession3::IID);
  }
  return session3;
}

}  // namespace

HttpSessionMardel::HttpSessionMardel(tova::IServiceLocator* locator, IHtmlSession* session)
    : tova::AllocatorProvider(locator),
      tova::TracerProvider(locator),
      tova::ServiceLocatorProvider(locator),
      m_session(session) {
  // A throw from this body still releases the session reference and the bases, as they are already
  // constructed.
  if (GetAllocator() == nullptr) RequireService<tova::IAllocator>(locator, kSourceFile);
  if (GetTracer() == nullptr) RequireService<tova::ITracer>(locator, kSourceFile);
  if (!m_session) {
    throw tova::CheckFailedException({kSourceFile, __LINE__}, "mardel session must be not empty");
  }
}

// The session goes first; the services are released by the bases after it.
HttpSessionMardel::~HttpSessionMardel() { m_session.reset(); }

HttpSessionMardel::ProviderPtr HttpSessionMardel::VerdictProvider() {
  tova::ObjectPtr<IHtmlSession3> session3 = QuerySession3(m_session.get());
  ProviderPtr provider;
  ThrowIfFailed(session3->GetHeuristicVerdictInfoProvider(provider.put()), __LINE__);
  // Success without a provider becomes eUnexpected. Failures here throw, so call this method only
  // inside a try block.
  if (!provider) throw tova::CheckResultFailedException({kSourceFile, __LINE__}, tova::eUnexpected);
  return provider;
}

tova::result_code_t HttpSessionMardel::AppendHtml(const uf_heuristic::HtmlChunk& chunk) {
  try {
    if (chunk.end < chunk.begin || (chunk.begin == nullptr && chunk.end != nullptr)) {
      tova::trace::TraceCheckFailed(GetTracer(),
                                    {kSourceFile, __LINE__, "chunk.begin <= chunk.end", "bool"});
      return tova::eInvalidArgument;
    }
    // The check above keeps the difference from going negative, which the cast would turn into a
    // huge size. With begin at 0x1000 and end at 0x1400 the size is 1024; two null ends give 0 and
    // are still forwarded.
    const uint64_t size = static_cast<uint64_t>(chunk.end - chunk.begin);
    TraceLine(GetTracer(), kLevel) << "Appending " << size << " bytes ...";
    return m_session->AddHtmlChunk(chunk);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HttpSessionMardel::GetVerdict(uf_heuristic::Verdict* verdict) {
  try {
    if (verdict == nullptr) {
      tova::trace::TraceCheckFailed(GetTracer(), {kSourceFile, __LINE__, "!!verdict", "bool"});
      return tova::eInvalidArgument;
    }
    ProviderPtr provider = VerdictProvider();
    bool detected = false;
    // The answer goes to a local first: if the provider fails, the throw skips the writes below
    // and the host's record stays as it was.
    ThrowIfFailed(provider->GetPhishingDetected(&detected), __LINE__);
    verdict->phishingDetected = detected;
    verdict->confirmedVerdict = false;
    TraceLine(GetTracer(), kLevel) << "GetVerdict: Verdict { phishingDetected = " << Digit{detected}
                                   << ", confirmedVerdict = " << Digit{false} << " }";
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HttpSessionMardel::GetHeuristicVerdictInfo(uf_heuristic::Heuristic* heuristic) {
  try {
    if (heuristic == nullptr) {
      tova::trace::TraceCheckFailed(GetTracer(), {kSourceFile, __LINE__, "!!heuristic", "bool"});
      return tova::eInvalidArgument;
    }
    ProviderPtr provider = VerdictProvider();
    uf_heuristic::VerdictInfo info;
    ThrowIfFailed(provider->GetHeuristicVerdictInfo(&info), __LINE__);
    // Replaces the provider's own target with JSON built from the same provider, before the host's
    // record is touched, so a throw here leaves that record unchanged.
    info.target = statistics::BuildVerdictJson(provider.get());
    heuristic->silentVerdict = info.silentVerdict;
    heuristic->confidence = info.confidence;
    heuristic->weight = info.weight;
    heuristic->target = std::move(info.target);
    heuristic->dbstamp = info.dbstamp;
    TraceLine line(GetTracer(), kLevel);
    line << "GetHeuristicVerdictInfo: ";
    TraceHeuristic(line, *heuristic);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HttpSessionMardel::GetHeuristicVerdictInfoProvider(
    uf_heuristic::IHeuristicVerdictInfoProvider** provider) {
  try {
    if (provider == nullptr) {
      tova::trace::TraceCheckFailed(GetTracer(), {kSourceFile, __LINE__, "!!provider", "bool"});
      return tova::eInvalidArgument;
    }
    tova::ObjectPtr<IHtmlSession3> session3;
    ThrowIfFailed(m_session->QueryInterface(IHtmlSession3::IID, session3.put_void()), __LINE__);
    // Unlike VerdictProvider, this returns the session's code as it is, without turning a failure
    // into an exception.
    return session3->GetHeuristicVerdictInfoProvider(provider);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// For silentVerdict true, confidence 80, weight 0.5, target {} and dbstamp 7 this writes
// "Heuristic { silentVerdict = 1, confidence = 80, weight = 0.500000, target = {}, dbstamp = 7 }".
void HttpSessionMardel::TraceHeuristic(TraceLine& line, const uf_heuristic::Heuristic& heuristic) {
  line << "Heuristic {"
       << " silentVerdict = " << Digit{heuristic.silentVerdict}
       << ", confidence = " << static_cast<uint64_t>(heuristic.confidence)
       << ", weight = " << Fixed{heuristic.weight}
       << ", target = " << std::string_view(heuristic.target.data(), heuristic.target.size())
       << ", dbstamp = " << Signed{heuristic.dbstamp} << " }";
}

}  // namespace mardel
}  // namespace ostrel
