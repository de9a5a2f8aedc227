// ostrel::mardel::AntiPhishingService: the object the host creates for class 0x0b301cbf and
// through which it reaches everything the module does. It owns the session factory (made by
// SetStorage, given every update), the URL whitelist cache, and the link to a newer instance
// of itself: once a newer instance has registered (Verify and Init on the newer one, which
// calls SetNextInstance here), the session and whitelist calls go to it and the session
// factory is dropped. Storage, update and object-state calls never forward.
//
// Threads: any host thread may call any method. `m_mutex` guards `m_nextInstance` and
// `m_sessionFactory`; it is held only to copy or swap those pointers (a reader takes its own
// reference under it), never during a trace, a query or a forwarded call. `m_prevInstance`
// belongs to the host's lifecycle calls, which come one after the other.
#ifndef SOURCE_COMPONENT_SERVICE_ANTI_PHISHING_SERVICE_IMPL_H_
#define SOURCE_COMPONENT_SERVICE_ANTI_PHISHING_SERVICE_IMPL_H_

#include <mutex>

#include "host_api/app_core/journal_info.h"
#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/logic_redirector.h"
#include "host_api/ostrel/session_factory.h"
#include "host_api/tova/iservice_locator.h"
#include "host_api/uf/anti_phishing.h"
#include "source/component/service/url_whitelist_cache.h"
#include "tova/object/ifaces.h"
#include "tova/object/object_ptr.h"
#include "tova/object/object_root.h"

namespace ostrel {
namespace mardel {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

// Where a new HTTP session comes from: the host's traffic (the whitelist is asked first, page
// samples may be sent) or its browser plugin (never whitelisted, no page samples).
enum class SessionOrigin : uint32_t { Traffic = 0, Plugin = 1 };

using AntiPhishingServiceRedirector =
    ILogicRedirector<uf_heuristic::IAntiPhishingService, 1672467434>;
static_assert(AntiPhishingServiceRedirector::IID == 0x63afd3ea, "redirector id");

class AntiPhishingService
    : public tova::ObjectRootEx<tova::LocatorServiceStrategy>,
      public tova::object::Ifaces<
          app_core::service_manager::IStorageObjectState,
          app_core::service_manager::IStorageUpdateDelegate,
          app_core::service_manager::IObjectState, uf_heuristic::IAntiPhishingService,
          uf_heuristic::IAntiPhishingService2, uf_heuristic::IHttpSessionFactory,
          uf_heuristic::IHttpSessionFactory2, uf_heuristic::IHttpSessionFactory3,
          uf_heuristic::IHttpSessionFactory4, uf_heuristic::IMailSessionFactory,
          uf_heuristic::IMailSessionFactory2, AntiPhishingServiceRedirector> {
 public:
  // Throws tova::GetInterfaceException when the locator lacks the allocator or the tracer.
  explicit AntiPhishingService(tova::IServiceLocator* locator);
  AntiPhishingService(const AntiPhishingService&) = delete;
  AntiPhishingService& operator=(const AntiPhishingService&) = delete;

  // IStorageObjectState: creates the session factory and has it load the databases; accepted
  // once per instance (the factory stays even when loading fails).
  tova::result_code_t SetStorage(app_core::service_manager::IStorage* storage) override;

  // IStorageUpdateDelegate: passed to the session factory; VerifyUpdate only when the journal
  // names a database file. A successful HandleUpdate empties the whitelist cache.
  tova::result_code_t VerifyUpdate(app_core::service_manager::IStorage* storage,
                                   app_core::service_manager::JournalInfo* journal) override;
  tova::result_code_t HandleUpdate(app_core::service_manager::IStorage* storage,
                                   app_core::service_manager::JournalInfo* journal) override;
  tova::result_code_t RollbackUpdate() override;

  // IObjectState: Verify keeps the previous instance (when it is a redirector), Init tells it
  // about this one.
  tova::result_code_t Verify(tova::IObject* previousInstance) override;
  tova::result_code_t Init(tova::IObject* previousInstance) override;

  // ILogicRedirector: registers the newer instance and drops the session factory.
  tova::result_code_t SetNextInstance(uf_heuristic::IAntiPhishingService* instance) override;

  // IAntiPhishingService (forwarded to a newer instance).
  tova::result_code_t GetHttpSessionFactory(
      uf_heuristic::IHttpSessionFactory** httpSessionFactory) override;
  tova::result_code_t GetMailSessionFactory(
      uf_heuristic::IMailSessionFactory** mailSessionFactory) override;
  // Also IAntiPhishingService2 and IHttpSessionFactory4.
  tova::result_code_t GetDomainIsWhitelisted(const char* domain, bool* isWhite) noexcept override;
  tova::result_code_t GetUrlIsWhitelisted(const char* url, bool* isWhite) noexcept override;

  // IMailSessionFactory, IMailSessionFactory2: the null mail session (forwarded).
  tova::result_code_t CreateMailSession(void* reserved,
                                        uf_heuristic::IMailSession** session) override;
  tova::result_code_t CreateMailSession(uf_heuristic::IMailSession** session) override;

  // IHttpSessionFactory .. IHttpSessionFactory4.
  tova::result_code_t CreateSession(void* a, const char* url, void* b,
                                    uf_heuristic::IHttpSession** session) override;
  tova::result_code_t CreatePluginSession(void* a, const char* url, void* b, void* c,
                                          uf_heuristic::IHttpSession** session) override;
  tova::result_code_t CreateSession(const char* url, const uf_heuristic::HttpHeaders& headers,
                                    uf_heuristic::IHttpSession** session) override;
  tova::result_code_t CreatePluginSession(const char* url, const uf_heuristic::HttpHeaders& headers,
                                          void* b, uf_heuristic::IHttpSession** session) override;
  tova::result_code_t CreateSessionWithHeaders(
      const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
      uf_heuristic::IServerCertificateChain* certificateChain,
      uf_heuristic::IHttpSession** session) override;
  tova::result_code_t CreateSessionWithHeaders(
      const char* url, uf_heuristic::IHttpMessageHeader* messageHeader,
      uf_heuristic::IServerCertificateChain* certificateChain,
      uf_heuristic::IHttpSession3** session) override;
  tova::result_code_t CreatePluginSession(const char* url, void* a,
                                          uf_heuristic::IHttpSession3** session) override;

  // For the session and whitelist entries: sOk with the newer instance's interface `iid` in
  // *instance (one reference); sFalse and null when there is no newer instance; the query's
  // code (traced) when the newer instance lacks it.
  tova::result_code_t GetNextInstance(tova::iid_t iid, void** instance);

  // A new null HTTP session into *session. Catches nothing (std::bad_alloc reaches the caller).
  tova::result_code_t CreateNopSession(uf_heuristic::IHttpSession** session);

  // The body of every create-session entry: the null session for a whitelisted traffic page,
  // else an HttpSessionMardel over a new HTML session. Throws on a malformed traffic URL and
  // when the session factory fails; the entries catch.
  tova::result_code_t CreateSessionImpl(const char* url,
                                        uf_heuristic::IHttpMessageHeader* messageHeader,
                                        uf_heuristic::IServerCertificateChain* certificateChain,
                                        SessionOrigin origin, uf_heuristic::IHttpSession** session);

  // Whether `url` is whitelisted, into *isWhite: a private host, else the cached or engine
  // answer of the trusted-domain and trusted-URL matches, withdrawn when
  // `checkSkipTrustedDomain` is set and the skip match holds. eUnexpected (traced) before
  // SetStorage for a URL neither cached nor private. Throws for a null or malformed URL and on
  // internal failures.
  tova::result_code_t GetUrlIsWhitelistedImpl(const char* url, bool checkSkipTrustedDomain,
                                              bool* isWhite);

 protected:
  ~AntiPhishingService();

 private:
  friend class AntiPhishingServiceTestPeer;  // tests look at the whitelist cache

  // Own references, taken under `m_mutex`.
  tova::ObjectPtr<uf_heuristic::IAntiPhishingService> NextInstance();
  tova::ObjectPtr<ISessionFactory3> SessionFactory();
  // Whether `object` is this very object (same identity interface).
  bool IsThisObject(tova::IObject* object);
  // Whether `object` is among the newer instances this one forwards to, directly or along
  // instances of this module (at most 16 hops).
  bool IsNewerInstance(tova::IObject* object);
  // Traces that a forwarded call went too many hops and answers eUnexpected.
  tova::result_code_t RefuseForwarding();
  void TraceRedirect(const void* next);
  // For the whitelist entries: true with the newer instance's answer to `question` in
  // *result when a newer instance is registered; false otherwise.
  bool ForwardQuestion(
      tova::result_code_t (uf_heuristic::IAntiPhishingService::*question)(const char*, bool*),
      const char* text, bool* isWhite, tova::result_code_t* result);
  // The session factory's feature checker (one reference); throws
  // tova::CheckResultFailedException with the query's code when it lacks one.
  tova::ObjectPtr<detail::IFeatureChecker> FeatureChecker(ISessionFactory3* factory);
  // A create-session entry of `Factory`: `forward` (Factory*) on the newer instance when there
  // is one, else `create` (); a failing query of the newer instance is traced and returned.
  template <typename Factory, typename Forward, typename Create>
  tova::result_code_t ForwardOrCreateSession(Forward forward, Create create);
  // The IHttpSessionFactory4 form of CreateSessionImpl: the session's IHttpSession3 into
  // *session; a failure of CreateSessionImpl is the failed check `expression` at `line`.
  tova::result_code_t CreateSession3Impl(const char* url,
                                         uf_heuristic::IHttpMessageHeader* messageHeader,
                                         uf_heuristic::IServerCertificateChain* certificateChain,
                                         SessionOrigin origin,
                                         uf_heuristic::IHttpSession3** session, int32_t line,
                                         const char* expression);
  // This object's `Factory` into *factory, or the newer instance's answer to `forward`; a null
  // out-pointer is the failed check `expression` at `line`.
  template <typename Factory>
  tova::result_code_t HandOutFactory(
      Factory** factory,
      tova::result_code_t (uf_heuristic::IAntiPhishingService::*forward)(Factory**), int32_t line,
      const char* expression);
  // The session factory's update interface, or the query's code (traced).
  tova::result_code_t GetUpdateDelegate(
      ISessionFactory3* factory,
      tova::ObjectPtr<app_core::service_manager::IStorageUpdateDelegate>& delegate);

  std::recursive_mutex m_mutex;
  tova::ObjectPtr<uf_heuristic::IAntiPhishingService> m_nextInstance;  // under m_mutex
  tova::ObjectPtr<AntiPhishingServiceRedirector> m_prevInstance;
  UrlWhitelistCache m_whitelistCache;
  tova::ObjectPtr<ISessionFactory3> m_sessionFactory;  // under m_mutex
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SERVICE_ANTI_PHISHING_SERVICE_IMPL_H_
