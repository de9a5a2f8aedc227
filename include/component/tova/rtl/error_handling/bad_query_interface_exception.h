// tova::BadQueryInterfaceException: thrown where a QueryInterface that must succeed fails. A
// plain framework exception with the message "Can't query interface" and the property
// "tova.iid"; it carries no result code. Threading and failure rules as for tova::exception.
#ifndef TOVA_RTL_ERROR_HANDLING_BAD_QUERY_INTERFACE_EXCEPTION_H_
#define TOVA_RTL_ERROR_HANDLING_BAD_QUERY_INTERFACE_EXCEPTION_H_

#include <cstdint>

#include "tova/rtl/error_handling/exception.h"

namespace tova {

class BadQueryInterfaceException : public exception {
 public:
  BadQueryInterfaceException(source_location location, uint32_t interfaceId);
};

}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_BAD_QUERY_INTERFACE_EXCEPTION_H_
