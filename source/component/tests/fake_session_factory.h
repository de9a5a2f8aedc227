// Test double of the engine-level session factory for the service's tests: records the
// storage and update calls it receives, answers chosen codes, and can hide its storage or
// update interface. Lives in the test; its count must be back to 0 at the end.
// A test executable that uses it defines ostrel::mardel::CreateSessionFactory with
// MakeFakeSessionFactory (the real creator is then not linked in).
#ifndef SOURCE_COMPONENT_TESTS_FAKE_SESSION_FACTORY_H_
#define SOURCE_COMPONENT_TESTS_FAKE_SESSION_FACTORY_H_

#include <atomic>

#include "host_api/app_core/journal_info.h"
#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/session_factory.h"
#include "testing/fake_host/fake_object.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace testing {

class FakeSessionFactory
    : public fake_host::FakeObject<ISessionFactory3, app_core::service_manager::IStorageObjectState,
                                   app_core::service_manager::IStorageUpdateDelegate> {
 public:
  tova::result_code_t CreateSession(
      const char*, uf::services::anti_phishing::heuristic::IHttpMessageHeader*,
      uf::services::anti_phishing::heuristic::IServerCertificateChain*, bool,
      IHtmlSession**) override {
    return tova::eNotImplemented;
  }
  tova::result_code_t SetStorage(app_core::service_manager::IStorage*) override {
    ++setStorageCalls;
    return setStorageAnswer;
  }
  tova::result_code_t VerifyUpdate(app_core::service_manager::IStorage*,
                                   app_core::service_manager::JournalInfo* journal) override {
    ++verifyCalls;
    lastJournal = journal;
    return verifyAnswer;
  }
  tova::result_code_t HandleUpdate(app_core::service_manager::IStorage*,
                                   app_core::service_manager::JournalInfo*) override {
    ++handleCalls;
    return handleAnswer;
  }
  tova::result_code_t RollbackUpdate() override {
    ++rollbackCalls;
    return rollbackAnswer;
  }

  // Settings.
  bool offerStorageState = true;
  bool offerUpdateDelegate = true;
  tova::result_code_t setStorageAnswer = tova::sOk;
  tova::result_code_t verifyAnswer = tova::sOk;
  tova::result_code_t handleAnswer = tova::sOk;
  tova::result_code_t rollbackAnswer = tova::sOk;

  // Observations.
  std::atomic<int> setStorageCalls{0};
  std::atomic<int> verifyCalls{0};
  std::atomic<int> handleCalls{0};
  std::atomic<int> rollbackCalls{0};
  app_core::service_manager::JournalInfo* lastJournal = nullptr;

 protected:
  bool Answers(tova::iid_t iid) const override {
    if (iid == app_core::service_manager::IStorageObjectState::IID) return offerStorageState;
    if (iid == app_core::service_manager::IStorageUpdateDelegate::IID) return offerUpdateDelegate;
    return true;
  }
};

// Storage the service only passes on.
class FakeStorage : public fake_host::FakeObject<app_core::service_manager::IStorage> {
 public:
  tova::result_code_t OpenItem(const tova::string16_t&, uint32_t, tova::IObject**) override {
    return tova::eNotFound;
  }
  tova::result_code_t ListItems(const tova::string16_t&,
                                tova::types::vector_t<tova::string16_t>&) override {
    return tova::eNotFound;
  }
};

// What CreateSessionFactory hands out next: `factory` with one more reference, or, with a
// failure code set, the creation's exception.
struct SessionFactorySeam {
  FakeSessionFactory* factory = nullptr;
  tova::result_code_t failure = tova::sOk;
  std::atomic<int> creations{0};

  void Reset(FakeSessionFactory* next) {
    factory = next;
    failure = tova::sOk;
    creations = 0;
  }
};

inline SessionFactorySeam& Seam() {
  static SessionFactorySeam seam;
  return seam;
}

inline ISessionFactory3* MakeFakeSessionFactory() {
  SessionFactorySeam& seam = Seam();
  ++seam.creations;
  if (seam.failure != tova::sOk || seam.factory == nullptr) {
    throw tova::CheckResultFailedException(
        {"source/component/tests/fake_session_factory", __LINE__}, "Expression failed",
        seam.failure != tova::sOk ? seam.failure : tova::eUnexpected);
  }
  seam.factory->AddRef();
  return seam.factory->AsPrimary();
}

}  // namespace testing
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_TESTS_FAKE_SESSION_FACTORY_H_
