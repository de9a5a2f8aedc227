/*
 * Builds the exception for a failed interface lookup by filling a fresh context directly, with no
 * temporary property objects. The base constructor stores just the location, so the first
 * context() call allocates the record that the message and properties then go into.
 */
#include "tova/rtl/error_handling/get_interface_exception.h"

#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/error_handling/property_info.h"

namespace tova {

GetInterfaceException::GetInterfaceException(source_location location, uint32_t interfaceId,
                                             uint32_t serviceKey, result_code_t result)
    : exception(location) {
  static constexpr char kMessage[] = "Can't get interface";
  detail::exception_context& context = this->context();
  context.message.assign(kMessage, sizeof(kMessage) - 1);
  detail::SetProperty(context.properties, property_keys::kIid, interfaceId,
                      property_type_traits<property_keys::Iid>::type_hash);
  detail::SetProperty(context.properties, property_keys::kServiceKey, serviceKey,
                      property_type_traits<property_keys::ServiceKey>::type_hash);
  // If this or an earlier step throws, the already constructed base releases the context with
  // everything stored so far.
  detail::SetResultProperty(context.properties, result);
}

}  // namespace tova
