// The update journal the host passes with VerifyUpdate and HandleUpdate: the files an update
// brought, each with the kind of check the host made on it. Read by one thread at a time.
#ifndef HOST_API_APP_CORE_JOURNAL_INFO_H_
#define HOST_API_APP_CORE_JOURNAL_INFO_H_

#include <cstdint>

#include "host_api/app_core/storage.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace app_core {
namespace service_manager {

// Field order is not fixed by the host's documentation; chosen here.
struct JournalEntry {
  tova::string16_t fileName;  // storage item name, e.g. u"mardel_rule.dat"
  uint32_t checkType = 0;
};

struct JournalInfo {
  tova::types::vector_t<JournalEntry> entries;
};

}  // namespace service_manager
}  // namespace app_core

#endif  // HOST_API_APP_CORE_JOURNAL_INFO_H_
