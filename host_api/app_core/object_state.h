// The host service manager's lifecycle interfaces: handing a service its database storage,
// the update cycle (VerifyUpdate, then HandleUpdate or RollbackUpdate) and the registration
// of a newer instance with an older one (Verify, then Init). The host makes these calls one
// after the other; they may come on any host thread.
#ifndef HOST_API_APP_CORE_OBJECT_STATE_H_
#define HOST_API_APP_CORE_OBJECT_STATE_H_

#include "host_api/app_core/storage.h"
#include "host_api/tova/iobject.h"

namespace app_core {
namespace service_manager {

class IStorageObjectState : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x9d8a55fb;
  virtual tova::result_code_t SetStorage(IStorage* storage) = 0;  // slot 3
};

class IStorageUpdateDelegate : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x08d05dd5;
  virtual tova::result_code_t VerifyUpdate(IStorage* storage, JournalInfo* journal) = 0;  // 3
  virtual tova::result_code_t HandleUpdate(IStorage* storage, JournalInfo* journal) = 0;  // 4
  virtual tova::result_code_t RollbackUpdate() = 0;                                       // 5
};

class IObjectState : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xa04e6db0;
  // previousInstance: the instance this one replaces, or null.
  virtual tova::result_code_t Verify(tova::IObject* previousInstance) = 0;  // slot 3
  virtual tova::result_code_t Init(tova::IObject* previousInstance) = 0;    // slot 4
};

}  // namespace service_manager
}  // namespace app_core

#endif  // HOST_API_APP_CORE_OBJECT_STATE_H_
