/*
 * Keeps one current engine for making page sessions and answering feature checks, and replaces it
 * when a new database set is loaded. SetStorage loads and swaps in one call, while an update is
 * split: VerifyUpdate loads into the pending slot, then HandleUpdate swaps it in or RollbackUpdate
 * drops it. Callers work on their own shared copy of the engine, so a swap does not disturb a call
 * in progress. Session, feature and storage calls turn exceptions into result codes before
 * returning to the host.
 */
#include "source/component/session_factory_impl.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/builtin_match.h"
#include "engine/rms/record_management_services.h"
#include "engine/url_mask.h"
#include "host_api/qarn/p2p_sender.h"
#include "source/component/html_session.h"
#include "source/component/p2p/sender_async.h"
#include "source/component/require_service.h"
#include "source/component/service/trace_line.h"
#include "source/component/trace_adapter.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/prefix_tracer.h"
#include "tova/trace/trace_check.h"
#include "tova/trace/trace_record.h"
#include "web_analysis/web_data_extractor.h"

namespace ostrel {
namespace mardel {

namespace {

using app_core::service_manager::IStorage;
using app_core::service_manager::JournalInfo;
using tova::trace::kLevelCall;
using tova::trace::kLevelDetail;
using tova::trace::kLevelError;

constexpr char kSourceFile[] = "source/component/session_factory_impl";
constexpr char kPrefix[] = "mardel: ";

// The engine's tracer: "mardel: " in front of every line, over the host tracer.
std::shared_ptr<ml::ITracer2> MakeEngineTracer(tova::ITracer* hostTracer) {
  auto prefixTracer = tova::ObjectPtr<tova::ITracer>::Adopt(
      tova::trace::MakePrefixTracer(hostTracer, tova::string8_t(kPrefix)));
  return std::make_shared<TraceAdapter>(prefixTracer.get());
}

std::shared_ptr<phishing::p2p::IP2PSender> MakeP2PSender(tova::IServiceLocator* locator,
                                                         tova::ITracer* tracer) {
  void* service = nullptr;
  // A failed query and a successful one that yields null are treated alike: the host's sender is
  // optional, so the factory is still built, with a stub in its place.
  if (locator->GetInterface(qarn::IP2PSenderAsync::IID, 0, &service) < 0 || service == nullptr) {
    TraceLine(tracer, kLevelCall) << "qarn::IP2PSenderAsync is missing on a service locator";
    return phishing::p2p::MakeP2PSenderStub();
  }
  auto sender =
      tova::ObjectPtr<qarn::IP2PSenderAsync>::Adopt(static_cast<qarn::IP2PSenderAsync*>(service));
  return phishing::p2p::MakeP2PSenderAsync(sender.get(), tracer);
}

}  // namespace

// Tests nothing itself: the caller has already found the condition false and passes its text for
// the trace. As a macro it lets __LINE__ give the line of the failed check.
#define TRACE_CHECK_FAILED(expression) \
  tova::trace::TraceCheckFailed(GetTracer(), {kSourceFile, __LINE__, expression, "bool"})

SessionFactory::SessionFactory(tova::IServiceLocator* locator, bool auditMode)
    : tova::ObjectRootEx<tova::LocatorServiceStrategy>(locator) {
  // Both services are settled before anything else, since the engine tracer, the record-management
  // service and the sender below are all built with GetTracer().
  if (GetAllocator() == nullptr) RequireService<tova::IAllocator>(locator, kSourceFile);
  if (GetTracer() == nullptr) RequireService<tova::ITracer>(locator, kSourceFile);
  m_engineTracer = MakeEngineTracer(GetTracer());
  m_roulette = auditMode ? phishing::MakeAlwaysWinRoulette() : phishing::MakeRoulette();
  m_rmsService = rms::MakeRecordManagementService(locator, GetTracer());
  m_p2pSender = MakeP2PSender(locator, GetTracer());
  m_auditMode = auditMode;
  TraceLine(GetTracer(), kLevelDetail)
      << kPrefix << "SessionFactory with auditMode: " << Digit{m_auditMode};
}

// Members go in reverse order: sender, record-management service, roulette, engine tracer,
// pending engine, current engine, mutex; then the object root's services.
SessionFactory::~SessionFactory() = default;

// The returned copy shares ownership, so the caller's engine stays alive even if SetStorage or
// HandleUpdate replaces it as soon as the lock is released.
std::shared_ptr<phishing::IMardelSessionFactory> SessionFactory::CurrentFactory() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_factory;
}

std::shared_ptr<phishing::p2p::IP2PSender> SessionFactory::SenderFor(bool isTraffic) const {
  return isTraffic ? m_p2pSender : phishing::p2p::MakeP2PSenderStub();
}

// Sessions.

tova::result_code_t SessionFactory::CreateSession(const char* url, IHtmlSession** session) {
  // This overload supplies no message header or certificate chain and passes isTraffic as false,
  // so its session gets a stub sender.
  try {
    return CreateSessionImpl(url, nullptr, nullptr, false, session);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t SessionFactory::CreateSession(
    const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
    uf_heuristic::IServerCertificateChain* certificateChain, IHtmlSession** session) {
  try {
    return CreateSessionImpl(url, messageHeader, certificateChain, false, session);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t SessionFactory::CreateSession(
    const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
    uf_heuristic::IServerCertificateChain* certificateChain, bool isTraffic,
    IHtmlSession** session) {
  try {
    return CreateSessionImpl(url, messageHeader, certificateChain, isTraffic, session);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// The database info and the engine session are taken from the same copied engine, so they match
// even when an update swaps the current one in between. *session is written only as the last step;
// on an error code or an exception the caller's pointer keeps its old value.
tova::result_code_t SessionFactory::CreateSessionImpl(
    const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
    uf_heuristic::IServerCertificateChain* certificateChain, bool isTraffic,
    IHtmlSession** session) {
  {
    TraceLine line(GetTracer(), kLevelCall);
    line << kPrefix << "CreateSessionImpl: creating session for url ";
    // A null url is only traced as "(null)", not refused here; it goes on to HtmlSession as it
    // came. Any other url is traced in its masked form.
    if (url == nullptr) {
      line << "(null)";
    } else {
      line << std::string_view(phishing::MaskUrlPassword(url));
    }
  }
  if (session == nullptr) return tova::eInvalidArgument;
  std::shared_ptr<phishing::IMardelSessionFactory> factory = CurrentFactory();
  if (!factory) {
    TraceLine(GetTracer(), kLevelError) << "Factory was not created!";
    return tova::eUnexpected;
  }
  const phishing::DatabaseInfo info = factory->GetDatabaseInfo();
  std::unique_ptr<phishing::IMardelSession> engineSession =
      factory->CreateSession(SenderFor(isTraffic));
  *session = tova::MakeObject<HtmlSession>(url, std::move(engineSession), info, messageHeader,
                                           certificateChain, m_auditMode, GetTracer())
                 ->Primary();
  return tova::sOk;
}

// Whitelist questions.

tova::result_code_t SessionFactory::CheckFeature(const char* url, detail::CheckedFeature feature,
                                                 bool* matched) {
  try {
    if (matched == nullptr) return tova::eInvalidArgument;
    std::shared_ptr<phishing::IMardelSessionFactory> factory = CurrentFactory();
    if (!factory) {
      TraceLine(GetTracer(), kLevelError) << "Factory was not created!";
      return tova::eUnexpected;
    }
    // Checked after the engine, so a null url with no engine loaded gives eUnexpected. With an
    // engine, the throw is caught below and ManageException chooses the code, unlike a null
    // `matched`, which returns eInvalidArgument directly.
    if (url == nullptr) throw std::logic_error("CheckFeature: url is null");
    auto page = std::make_shared<web_analysis::WebDataExtractor>(url, std::string(), std::string(),
                                                                 nullptr, nullptr);
    // The engine looks builtin matches up by name, so the feature number is first mapped to a
    // match and then to that match's text.
    const std::string& name =
        phishing::Match::ToString(phishing::CheckedFeatureMatch(static_cast<uint32_t>(feature)));
    *matched = factory->MatchBuiltin(name, page);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// Storage and updates.

tova::result_code_t SessionFactory::SetStorage(IStorage* storage) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << kPrefix << "SetStorage";
    if (storage == nullptr) {
      TRACE_CHECK_FAILED("storage != nullptr");
      return tova::eInvalidArgument;
    }
    // Loading runs without the lock, so other threads go on creating sessions from the old engine
    // meanwhile. If it fails or throws, m_factory has not been touched and the old engine stays in
    // use.
    std::shared_ptr<phishing::IMardelSessionFactory> engine = LoadBases(storage);
    if (!engine) return tova::eBasesCorrupted;
    {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      // A plain assignment could destroy the old engine right here, making threads in
      // CurrentFactory wait for it; the swap hands it to the local pointer instead.
      std::swap(m_factory, engine);
    }
    engine.reset();  // the engine that was current, released outside the lock
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t SessionFactory::VerifyUpdate(IStorage* storage, JournalInfo* journal) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << kPrefix << "VerifyUpdate";
    if (storage == nullptr) {
      TRACE_CHECK_FAILED("storage != nullptr");
      return tova::eInvalidArgument;
    }
    if (journal == nullptr) {
      TRACE_CHECK_FAILED("!!journal");
      return tova::eInvalidArgument;
    }
    // Skipping still reports success and leaves m_pendingFactory as it is. When that is empty,
    // HandleUpdate recognises the skipped update by it and keeps the current engine.
    if (!IsUpdateNeeded(*journal)) {
      TraceLine(GetTracer(), kLevelCall) << "Updated files not found, skipping update";
      return tova::sOk;
    }
    // The costly and fallible work is done at this stage, so a set that cannot be loaded is
    // refused before HandleUpdate, which then has only pointers to exchange.
    std::shared_ptr<phishing::IMardelSessionFactory> engine = LoadBases(storage);
    if (!engine) return tova::eBasesCorrupted;
    m_pendingFactory = std::move(engine);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t SessionFactory::HandleUpdate(IStorage* /*storage*/, JournalInfo* /*journal*/) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << kPrefix << "HandleUpdate";
    if (!m_pendingFactory) {
      TraceLine(GetTracer(), kLevelCall) << "Handling skipped update";
      return tova::sOk;
    }
    {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      std::swap(m_factory, m_pendingFactory);
    }
    // The reset is also needed for correctness. With A current and B pending, the swap leaves B
    // current and A in the pending slot; if A stayed there, the next HandleUpdate after a skipped
    // update would bring it back.
    m_pendingFactory.reset();  // the engine that was current, released outside the lock
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// Affects only an engine that is still pending, and does nothing if there is none. Once
// HandleUpdate has run, the factory no longer holds the former engine, so this call cannot restore
// it.
tova::result_code_t SessionFactory::RollbackUpdate() {
  try {
    TraceLine(GetTracer(), kLevelDetail) << kPrefix << "RollbackUpdate";
    m_pendingFactory.reset();
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t SessionFactory::Verify(tova::IObject* /*previousInstance*/) {
  TraceLine(GetTracer(), kLevelDetail) << kPrefix << "Verify";
  return tova::sOk;
}

tova::result_code_t SessionFactory::Init(tova::IObject* /*previousInstance*/) {
  TraceLine(GetTracer(), kLevelDetail) << kPrefix << "Init";
  return tova::sOk;
}

}  // namespace mardel
}  // namespace ostrel
