/*
 * Builds the exception for a failed interface query by filling its context with a fixed message
 * and the requested interface id.
 */
#include "tova/rtl/error_handling/bad_query_interface_exception.h"

#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/error_handling/property_info.h"

namespace tova {

BadQueryInterfaceException::BadQueryInterfaceException(source_location location,
                                                       uint32_t interfaceId)
    : exception(location) {
  static constexpr char kMessage[] = "Can't query interface";
  detail::exception_context& context = this->context();
  // The size of the array counts the terminating null, so 1 is taken off: 22 becomes 21
  // characters.
  context.message.assign(kMessage, sizeof(kMessage) - 1);
  detail::SetProperty(context.properties, property_keys::kIid, interfaceId,
                      property_type_traits<property_keys::Iid>::type_hash);
}

}  // namespace tova
