// ostrel::mardel::SessionFactory: the object that owns the engine built from the loaded
// database set and makes per-page HTML sessions from it. It keeps the current engine and,
// during an update, a pending one; the cloud parts every engine shares (record-management
// service, page-sample sender, roulette) are made once at construction. The anti-phishing
// service makes one (CreateSessionFactory) and uses it for sessions, whitelist questions
// (CheckFeature) and the storage and update calls; the host may also create the class itself
// (plain, or detail::SessionFactoryAuditMode).
//
// Threads: any host thread may call any method. `m_mutex` is held only to copy or replace the
// current engine; loading, session creation and the release of a replaced engine happen
// outside it. The update calls (and `m_pendingFactory`) belong to the host's update cycle,
// whose calls come one at a time.
#ifndef SOURCE_COMPONENT_SESSION_FACTORY_IMPL_H_
#define SOURCE_COMPONENT_SESSION_FACTORY_IMPL_H_

#include <memory>
#include <mutex>

#include "engine/mardel_session_factory.h"
#include "engine/ml_tracer.h"
#include "engine/p2p_sender.h"
#include "engine/rms/record_management.h"
#include "engine/roulette.h"
#include "host_api/app_core/journal_info.h"
#include "host_api/app_core/object_state.h"
#include "host_api/app_core/storage.h"
#include "host_api/ostrel/session_factory.h"
#include "host_api/tova/iservice_locator.h"
#include "tova/object/ifaces.h"
#include "tova/object/object_root.h"

namespace phishing {
namespace compiler {
class FileInput;
}  // namespace compiler
}  // namespace phishing

namespace ostrel {
namespace mardel {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

class SessionFactory
    : public tova::ObjectRootEx<tova::LocatorServiceStrategy>,
      public tova::object::Ifaces<ISessionFactory, ISessionFactory2, ISessionFactory3,
                                  detail::IFeatureChecker,
                                  app_core::service_manager::IStorageObjectState,
                                  app_core::service_manager::IStorageUpdateDelegate,
                                  app_core::service_manager::IObjectState> {
 public:
  // Throws tova::GetInterfaceException when the locator lacks the allocator or the tracer.
  explicit SessionFactory(tova::IServiceLocator* locator) : SessionFactory(locator, false) {}
  SessionFactory(const SessionFactory&) = delete;
  SessionFactory& operator=(const SessionFactory&) = delete;

  // ISessionFactory, ISessionFactory2: plugin sessions. ISessionFactory3: `isTraffic` sessions
  // send page samples through the host's sender. eUnexpected without a current engine.
  tova::result_code_t CreateSession(const char* url, IHtmlSession** session) override;
  tova::result_code_t CreateSession(const char* url,
                                    uf_heuristic::IHttpMessageHeader* messageHeader,
                                    uf_heuristic::IServerCertificateChain* certificateChain,
                                    IHtmlSession** session) override;
  tova::result_code_t CreateSession(const char* url,
                                    uf_heuristic::IHttpMessageHeader* messageHeader,
                                    uf_heuristic::IServerCertificateChain* certificateChain,
                                    bool isTraffic, IHtmlSession** session) override;

  // detail::IFeatureChecker: the feature's builtin match over the URL alone.
  tova::result_code_t CheckFeature(const char* url, detail::CheckedFeature feature,
                                   bool* matched) override;

  // IStorageObjectState: loads the database set and makes it current.
  tova::result_code_t SetStorage(app_core::service_manager::IStorage* storage) override;

  // IStorageUpdateDelegate: VerifyUpdate loads the set as the pending engine when the journal
  // names a database file; HandleUpdate makes the pending engine current (arguments ignored);
  // RollbackUpdate drops it.
  tova::result_code_t VerifyUpdate(app_core::service_manager::IStorage* storage,
                                   app_core::service_manager::JournalInfo* journal) override;
  tova::result_code_t HandleUpdate(app_core::service_manager::IStorage* storage,
                                   app_core::service_manager::JournalInfo* journal) override;
  tova::result_code_t RollbackUpdate() override;

  // IObjectState: traced, nothing else.
  tova::result_code_t Verify(tova::IObject* previousInstance) override;
  tova::result_code_t Init(tova::IObject* previousInstance) override;

 protected:
  SessionFactory(tova::IServiceLocator* locator, bool auditMode);
  ~SessionFactory();

 private:
  friend class SessionFactoryTestPeer;

  tova::result_code_t CreateSessionImpl(const char* url,
                                        uf_heuristic::IHttpMessageHeader* messageHeader,
                                        uf_heuristic::IServerCertificateChain* certificateChain,
                                        bool isTraffic, IHtmlSession** session);
  // The current engine, copied under the mutex; empty before the first load.
  std::shared_ptr<phishing::IMardelSessionFactory> CurrentFactory();
  // The shared host sender for traffic sessions, a fresh stub for every other one.
  std::shared_ptr<phishing::p2p::IP2PSender> SenderFor(bool isTraffic) const;

  // Database loading (database_loading.cpp): the engine of the storage's database set; empty
  // when a database file is missing. Every other failure throws. Takes no lock.
  std::shared_ptr<phishing::IMardelSessionFactory> LoadBases(
      app_core::service_manager::IStorage* storage);
  bool CheckFilesPresent(app_core::service_manager::IStorage* storage);
  // Whether the journal names one of the database files.
  static bool IsUpdateNeeded(const app_core::service_manager::JournalInfo& journal);
  static std::unique_ptr<phishing::compiler::FileInput> OpenStorageFile(
      const char16_t* name, app_core::service_manager::IStorage* storage,
      app_core::service_manager::IStorageIoFactory* ioFactory);

  std::recursive_mutex m_mutex;
  std::shared_ptr<phishing::IMardelSessionFactory> m_factory;         // under m_mutex
  std::shared_ptr<phishing::IMardelSessionFactory> m_pendingFactory;  // update calls only
  std::shared_ptr<ml::ITracer2> m_engineTracer;
  std::shared_ptr<phishing::IRoulette> m_roulette;
  std::shared_ptr<phishing::rms::IRecordManagementService> m_rmsService;
  std::shared_ptr<phishing::p2p::IP2PSender> m_p2pSender;
  bool m_auditMode;
};

namespace detail {

// The session factory in audit mode: every sampled rule runs, sessions compute detailed
// statistics, and each load's compiler is told.
class SessionFactoryAuditMode : public SessionFactory {
 public:
  explicit SessionFactoryAuditMode(tova::IServiceLocator* locator)
      : SessionFactory(locator, true) {}

 protected:
  ~SessionFactoryAuditMode() = default;
};

}  // namespace detail

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SESSION_FACTORY_IMPL_H_
