// tova::GetInterfaceException: thrown when the host's service locator answers a GetInterface
// call with a failure code (objclient.h). A plain framework exception (no description) with
// the message "Can't get interface" and the properties "tova.iid", "tova.serviceKey" and
// "tova.result", in that order. Threading and failure rules as for tova::exception.
#ifndef TOVA_RTL_ERROR_HANDLING_GET_INTERFACE_EXCEPTION_H_
#define TOVA_RTL_ERROR_HANDLING_GET_INTERFACE_EXCEPTION_H_

#include <cstdint>

#include "host_api/tova/types.h"
#include "tova/rtl/error_handling/exception.h"

namespace tova {

class GetInterfaceException : public exception {
 public:
  GetInterfaceException(source_location location, uint32_t interfaceId, uint32_t serviceKey,
                        result_code_t result);
};

}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_GET_INTERFACE_EXCEPTION_H_
