/*
 * Takes one page through a traffic session and turns the answers into a TrafficVerdict. The
 * session is created and fed the page in chunks; then its verdict, its details provider and its
 * Heuristic record are read in that order. A failed creation or append skips the reads, while a
 * failed read is noted and the next one still runs. Failures reach the caller through its
 * ScanSteps, so the caller must look there before using the outcome.
 */
#include "tools/mardel_host/page_check.h"

#include "tools/mardel_host/service_instance.h"
#include "tools/mardel_host/verdict_details.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {

namespace heuristic = uf::services::anti_phishing::heuristic;

TrafficVerdict CheckTrafficPage(app_core::service_manager::IObjectState* service,
                                const std::string& url, const std::string& page,
                                heuristic::IHttpMessageHeader* header,
                                heuristic::IServerCertificateChain* chain, ScanSteps& steps,
                                std::ostream& out) {
  TrafficVerdict outcome;
  heuristic::IHttpSession* first = nullptr;
  heuristic::IHeuristicVerdictInfoProvider* provider = nullptr;
  // Preset to a failure, so a creation that leaves the code untouched is not taken for a success.
  tova::result_code_t result = tova::eUnexpected;
  heuristic::IHttpSession3* session =
      CreateTrafficSession(service, url, header, chain, out, &result);
  steps.Check("CreateSessionWithHeaders", result);
  if (session != nullptr &&
      steps.Check("AppendHtml",
                  AppendInChunks(
                      page, [&](const auto& chunk) { return session->AppendHtml(chunk); }, out,
                      "AppendHtml"))) {
    heuristic::Verdict verdict;
    result = session->GetVerdict(&verdict);
    PrintVerdict(result, verdict, out);
    steps.Check("GetVerdict", result);

    result = session->GetHeuristicVerdictInfoProvider(&provider);
    out << "GetHeuristicVerdictInfoProvider: " << Describe(result) << '\n';
    // The preset failure covers a call that succeeds without handing out a provider. If the call
    // itself failed, Check has already kept that code and the Fail below changes nothing.
    VerdictDetails details{"", {}, "GetHeuristicVerdictInfoProvider: no provider"};
    if (steps.Check("GetHeuristicVerdictInfoProvider", result) && provider != nullptr) {
      out << "verdict details:\n";
      details = PrintVerdictDetails(provider, out);
    }
    if (!details.failure.empty()) steps.Fail(details.failure);
    // An empty verdict text means the null session only if the details were read without a
    // failure; a failed read leaves the text empty too.
    outcome.null_session = details.failure.empty() && details.verdict.empty();

    heuristic::Heuristic info;
    result =
        session->QueryInterface(heuristic::IHttpSession::IID, reinterpret_cast<void**>(&first));
    // When the interface query fails, its code stays in result and is reported under the name
    // GetHeuristicVerdictInfo.
    if (TOVA_SUCCEEDED(result)) result = first->GetHeuristicVerdictInfo(&info);
    PrintHeuristic(result, info, out, false);
    steps.Check("GetHeuristicVerdictInfo", result);
    // After a failed details read neither branch applies, and no verdict line is printed.
    if (outcome.null_session) {
      out << "verdict: null session (the service whitelisted the URL): clean\n";
    } else if (!details.verdict.empty()) {
      out << "verdict: " << details.verdict << " (phishingDetected = " << verdict.phishingDetected
          << ", silentVerdict = " << info.silentVerdict << ")\n";
      out << "statistics, verdict form (Heuristic.target):\n"
          << std::string(info.target.data(), info.target.size()) << '\n';
    }
    outcome.verdict = details.verdict;
    outcome.rules = std::move(details.rules);
  }
  Release(provider);
  Release(first);
  Release(session);
  return outcome;
}

}  // namespace mardel_host
