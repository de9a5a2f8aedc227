// Host database storage, its stream factory and the update journal. Any thread.
#ifndef HOST_API_APP_CORE_STORAGE_H_
#define HOST_API_APP_CORE_STORAGE_H_

#include "host_api/tova/iio.h"

namespace app_core {
namespace service_manager {

class IStorage : public tova::IObject {
 public:
  // Not fixed by the host's documentation; chosen here.
  static constexpr tova::iid_t IID = 0x5a7c1e02;
  // slot 3: opens the named item; `reserved` is always 0.
  virtual tova::result_code_t OpenItem(const tova::string16_t& name, uint32_t reserved,
                                       tova::IObject** item) = 0;
  // slot 4: names of the items stored under `path`.
  virtual tova::result_code_t ListItems(const tova::string16_t& path,
                                        tova::types::vector_t<tova::string16_t>& names) = 0;
};

class IStorageIoFactory : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xda859bd3;
  // slot 3: a readable stream over a storage item.
  virtual tova::result_code_t OpenIO(tova::IObject* item, tova::IIO** io) = 0;
};

// One entry of an update journal: a file name and the kind of check made on it.
// Declared with the framework string in journal_info.h (needs the full string type).
struct JournalEntry;
struct JournalInfo;

}  // namespace service_manager
}  // namespace app_core

#endif  // HOST_API_APP_CORE_STORAGE_H_
