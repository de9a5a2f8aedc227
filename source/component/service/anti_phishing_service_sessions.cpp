// The HTTP session entries of AntiPhishingService (IHttpSessionFactory .. IHttpSessionFactory4):
// each offers the call to a newer instance first and otherwise ends in CreateSessionImpl.
#include <string>

#include "engine/url_mask.h"
#include "source/component/service/anti_phishing_service_impl.h"
#include "source/component/service/forwarding_hop.h"
#include "source/component/service/http_session_mardel_impl.h"
#include "source/component/service/trace_line.h"
#include "tova/object/object_impl.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_check.h"
#include "tova/trace/trace_record.h"

namespace ostrel {
namespace mardel {

namespace {

using tova::trace::kLevelDetail;
using tova::trace::kLevelWarning;

// Traces from this file and from the whitelist entries carry this same name, so only the line
// number and the expression text tell their checks apart.
constexpr char kSourceFile[] = "source/component/service/anti_phishing_service_impl";
constexpr char kResultCheck[] = "TOVA_SUCCEEDED(_result)";

}  // namespace

// Calls GetTracer(), so it works only inside member functions. `__LINE__` becomes the line of the
// check that uses the macro.
#define TRACE_CHECK_FAILED(expression) \
  tova::trace::TraceCheckFailed(GetTracer(), {kSourceFile, __LINE__, expression, "bool"})
// Takes the line as an argument, so that a helper shared by several entries can report the entry
// that called it instead of itself.
#define TRACE_RESULT_FAILED_AT(line, expression, code)                                            \
  tova::trace::TraceCheckResultFailed(GetTracer(), {kSourceFile, line, expression, kResultCheck}, \
                                      code)

// Both callbacks run before this returns, so the entries' lambdas may capture their parameters by
// reference. They also run inside the try block, which is what lets CreateSessionImpl throw: the
// exception ends here as a result code and never reaches the host.
template <typename Factory, typename Forward, typename Create>
tova::result_code_t AntiPhishingService::ForwardOrCreateSession(Forward forward, Create create) {
  try {
    tova::ObjectPtr<Factory> next;
    tova::result_code_t result = GetNextInstance(Factory::IID, next.put_void());
    if (result < 0) {
      TRACE_RESULT_FAILED_AT(__LINE__, "GetNextInstance(nextHttpSessionFactory.Ref())", result);
      return result;
    }
    // Having no newer instance is not a failure: GetNextInstance then answers sFalse, which passes
    // the `< 0` test above, so the null pointer is what selects the local path.
    if (!next) return create();
    // Must stay in scope until `forward` returns: a newer instance of this module that forwards
    // again comes back through this code while the hop still counts. That ends a ring of instances
    // with eUnexpected instead of endless recursion.
    ForwardingHop hop;
    if (hop.TooMany()) return RefuseForwarding();
    TraceRedirect(next.get());
    return forward(next.get());
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t AntiPhishingService::CreateSession(void* a, const char* url, void* b,
                                                       uf_heuristic::IHttpSession** session) {
  // `a` and `b` reach only a newer instance; a session made here depends on the URL alone.
  return ForwardOrCreateSession<uf_heuristic::IHttpSessionFactory>(
      [&](uf_heuristic::IHttpSessionFactory* next) {
        return next->CreateSession(a, url, b, session);
      },
      [&] { return CreateSessionImpl(url, nullptr, nullptr, SessionOrigin::Traffic, session); });
}

tova::result_code_t AntiPhishingService::CreatePluginSession(void* a, const char* url, void* b,
                                                             void* c,
                                                             uf_heuristic::IHttpSession** session) {
  // The Plugin origin makes CreateSessionImpl skip the whitelist, so a whitelisted page still gets
  // a full session here.
  return ForwardOrCreateSession<uf_heuristic::IHttpSessionFactory>(
      [&](uf_heuristic::IHttpSessionFactory* next) {
        return next->CreatePluginSession(a, url, b, c, session);
      },
      [&] { return CreateSessionImpl(url, nullptr, nullptr, SessionOrigin::Plugin, session); });
}

tova::result_code_t AntiPhishingService::CreateSession(const char* url,
                                                       const uf_heuristic::HttpHeaders& headers,
                                                       uf_heuristic::IHttpSession** session) {
  // `headers` is passed on to a newer instance but not used locally, where the session is made
  // with a null message header and a null certificate chain.
  return ForwardOrCreateSession<uf_heuristic::IHttpSessionFactory2>(
      [&](uf_heuristic::IHttpSessionFactory2* next) {
        return next->CreateSession(url, headers, session);
      },
      [&] { return CreateSessionImpl(url, nullptr, nullptr, SessionOrigin::Traffic, session); });
}

tova::result_code_t AntiPhishingService::CreatePluginSession(
    const char* url, const uf_heuristic::HttpHeaders& headers, void* b,
    uf_heuristic::IHttpSession** session) {
  return ForwardOrCreateSession<uf_heuristic::IHttpSessionFactory2>(
      [&](uf_heuristic::IHttpSessionFactory2* next) {
        return next->CreatePluginSession(url, headers, b, session);
      },
      [&] { return CreateSessionImpl(url, nullptr, nullptr, SessionOrigin::Plugin, session); });
}

// A newer instance without IHttpSessionFactory3 gets the page through its IHttpSessionFactory2,
// without header and certificate chain.
tova::result_code_t AntiPhishingService::CreateSessionWithHeaders(
    const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
    uf_heuristic::IServerCertificateChain* certificateChain, uf_heuristic::IHttpSession** session) {
  // Written out instead of using ForwardOrCreateSession, because a failed query leads to the older
  // interface here rather than being returned.
  try {
    tova::ObjectPtr<uf_heuristic::IHttpSessionFactory3> next;
    if (GetNextInstance(uf_heuristic::IHttpSessionFactory3::IID, next.put_void()) < 0) {
      TraceLine(GetTracer(), kLevelWarning)
          << "Fallback from IHttpSessionFactory3 to IHttpSessionFactory2";
      const uf_heuristic::HttpHeaders noHeaders;
      // The HttpHeaders argument selects the IHttpSessionFactory2 overload. That entry looks up
      // the newer instance again and counts its own hop, so none is counted here; if this query
      // fails too, its code is the answer.
      return CreateSession(url, noHeaders, session);
    }
    if (!next) {
      return CreateSessionImpl(url, messageHeader, certificateChain, SessionOrigin::Traffic,
                               session);
    }
    ForwardingHop hop;
    if (hop.TooMany()) return RefuseForwarding();
    TraceRedirect(next.get());
    return next->CreateSessionWithHeaders(url, messageHeader, certificateChain, session);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t AntiPhishingService::CreateSessionWithHeaders(
    const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
    uf_heuristic::IServerCertificateChain* certificateChain,
    uf_heuristic::IHttpSession3** session) {
  return ForwardOrCreateSession<uf_heuristic::IHttpSessionFactory4>(
      [&](uf_heuristic::IHttpSessionFactory4* next) {
        return next->CreateSessionWithHeaders(url, messageHeader, certificateChain, session);
      },
      [&] {
        // `__LINE__` is taken here, so a failure traced inside CreateSession3Impl points to this
        // entry and not to the plugin one, which shares the helper.
        return CreateSession3Impl(
            url, messageHeader, certificateChain, SessionOrigin::Traffic, session, __LINE__,
            "CreateSessionImpl(url, messageHeader, certificateChain, SessionOrigin::Traffic, "
            "session.Ref())");
      });
}

tova::result_code_t AntiPhishingService::CreatePluginSession(
    const char* url, void* a, uf_heuristic::IHttpSession3** session) {
  return ForwardOrCreateSession<uf_heuristic::IHttpSessionFactory4>(
      [&](uf_heuristic::IHttpSessionFactory4* next) {
        return next->CreatePluginSession(url, a, session);
      },
      [&] {
        return CreateSession3Impl(
            url, nullptr, nullptr, SessionOrigin::Plugin, session, __LINE__,
            "CreateSessionImpl(url, nullptr, nullptr, SessionOrigin::Plugin, session.Ref())");
      });
}

tova::result_code_t AntiPhishingService::CreateSession3Impl(
    const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
    uf_heuristic::IServerCertificateChain* certificateChain, SessionOrigin origin,
    uf_heuristic::IHttpSession3** session, int32_t line, const char* expression) {
  // Checked before anything is created, since CreateSessionImpl only sees the local pointer below
  // and could not notice a null `session`.
  if (session == nullptr) {
    TRACE_CHECK_FAILED("!!session");
    return tova::eInvalidArgument;
  }
  tova::ObjectPtr<uf_heuristic::IHttpSession> created;
  tova::result_code_t result =
      CreateSessionImpl(url, messageHeader, certificateChain, origin, created.put());
  if (result < 0) {
    TRACE_RESULT_FAILED_AT(line, expression, result);
    return result;
  }
  // `created` drops its reference on return, leaving the caller with the one from this query. For
  // a whitelisted page it is the null session that is asked, and the query's code is returned as
  // it is, untraced.
  return created->QueryInterface(uf_heuristic::IHttpSession3::IID,
                                 reinterpret_cast<void**>(session));
}

tova::result_code_t AntiPhishingService::CreateSessionImpl(
    const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
    uf_heuristic::IServerCertificateChain* certificateChain, SessionOrigin origin,
    uf_heuristic::IHttpSession** session) {
  // Runs before any argument check, so it has to cope with a null URL itself. A password in the
  // URL is masked before the text reaches the trace.
  TraceLine(GetTracer(), kLevelDetail)
      << "Creating session for: \""
      << (url == nullptr ? std::string("(null)") : phishing::MaskUrlPassword(url)) << "\"";
  if (session == nullptr) {
    TRACE_CHECK_FAILED("!!session");
    return tova::eInvalidArgument;
  }
  // An own reference keeps the factory alive to the end of the call, even if SetNextInstance drops
  // the member on another thread meanwhile.
  tova::ObjectPtr<ISessionFactory3> factory = SessionFactory();
  // True before SetStorage, and also when a newer instance took over after the entry looked for
  // one. As this comes before the whitelist, even a whitelisted URL gets eUnexpected without a
  // factory.
  if (!factory) {
    TRACE_CHECK_FAILED("m_sessionFactory");
    return tova::eUnexpected;
  }
  const bool isTraffic = origin == SessionOrigin::Traffic;
  if (isTraffic) {
    bool white = false;
    // With `false` the skip rule is not asked: a URL matching both TrustedDomain and
    // SkipTrustedDomain gives white = true here and thus a null session, while GetUrlIsWhitelisted
    // answers false for it. A null or malformed URL may throw from here.
    const tova::result_code_t whitelisted = GetUrlIsWhitelistedImpl(url, false, &white);
    if (whitelisted < 0) return whitelisted;
    if (white) return CreateNopSession(session);
  }

  tova::ObjectPtr<IHtmlSession> htmlSession;
  tova::result_code_t result =
      factory->CreateSession(url, messageHeader, certificateChain, isTraffic, htmlSession.put());
  // Success without a session counts as a failure too: sOk with a null `htmlSession` is thrown as
  // eUnexpected, while a negative code is thrown unchanged. `*session` has not been written by
  // then.
  if (result < 0 || !htmlSession) {
    throw tova::CheckResultFailedException({kSourceFile, __LINE__}, "mardel CreateSession()",
                                           result < 0 ? result : tova::eUnexpected);
  }
  *session = tova::MakeObject<HttpSessionMardel>(GetServiceLocator(), htmlSession.get())->Primary();
  return tova::sOk;
}

}  // namespace mardel
}  // namespace ostrel
