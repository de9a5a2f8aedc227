// Entries of AntiPhishingService that wait for the HTTP session creation: each rejects a null
// out-parameter and answers eNotImplemented, writing nothing.
#include "source/component/service/anti_phishing_service_impl.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

namespace {

template <typename T>
tova::result_code_t NotBuiltYet(T* out) noexcept {
  return out == nullptr ? tova::eInvalidArgument : tova::eNotImplemented;
}

}  // namespace

tova::result_code_t AntiPhishingService::CreateSession(void* /*a*/, const char* /*url*/,
                                                       void* /*b*/,
                                                       uf_heuristic::IHttpSession** session) {
  return NotBuiltYet(session);
}

tova::result_code_t AntiPhishingService::CreatePluginSession(void* /*a*/, const char* /*url*/,
                                                             void* /*b*/, void* /*c*/,
                                                             uf_heuristic::IHttpSession** session) {
  return NotBuiltYet(session);
}

tova::result_code_t AntiPhishingService::CreateSession(const char* /*url*/,
                                                       const uf_heuristic::HttpHeaders& /*headers*/,
                                                       uf_heuristic::IHttpSession** session) {
  return NotBuiltYet(session);
}

tova::result_code_t AntiPhishingService::CreatePluginSession(
    const char* /*url*/, const uf_heuristic::HttpHeaders& /*headers*/, void* /*b*/,
    uf_heuristic::IHttpSession** session) {
  return NotBuiltYet(session);
}

tova::result_code_t AntiPhishingService::CreateSessionWithHeaders(
    const char* /*url*/, uf_heuristic::IHttpMessageHeader* /*messageHeader*/,
    uf_heuristic::IServerCertificateChain* /*certificateChain*/,
    uf_heuristic::IHttpSession** session) {
  return NotBuiltYet(session);
}

tova::result_code_t AntiPhishingService::CreateSessionWithHeaders(
    const char* /*url*/, uf_heuristic::IHttpMessageHeader* /*messageHeader*/,
    uf_heuristic::IServerCertificateChain* /*certificateChain*/,
    uf_heuristic::IHttpSession3** session) {
  return NotBuiltYet(session);
}

tova::result_code_t AntiPhishingService::CreatePluginSession(
    const char* /*url*/, void* /*a*/, uf_heuristic::IHttpSession3** session) {
  return NotBuiltYet(session);
}

}  // namespace mardel
}  // namespace ostrel
