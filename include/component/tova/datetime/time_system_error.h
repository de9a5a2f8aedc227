// tova::datetime::TimeSystemError: thrown when a date-time conversion fails. A system
// exception whose description is the failure text (the context message stays empty) and whose
// "tova.result" is the failure code. Threading and failure rules as for tova::exception.
#ifndef TOVA_DATETIME_TIME_SYSTEM_ERROR_H_
#define TOVA_DATETIME_TIME_SYSTEM_ERROR_H_

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/result_code_exception.h"

namespace tova {
namespace datetime {

class TimeSystemError : public SystemException {
 public:
  // Copies `text` (same allocator) and takes the copy over as the description.
  TimeSystemError(source_location location, result_code_t result, const string16_t& text)
      : SystemException(location, result, string16_t(text)) {}
};

}  // namespace datetime
}  // namespace tova

#endif  // TOVA_DATETIME_TIME_SYSTEM_ERROR_H_
