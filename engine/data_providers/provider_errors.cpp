/*
 * Composes the message for an update of a value that is not stored and throws it as
 * std::runtime_error.
 */
#include "engine/data_providers/provider_errors.h"

#include <stdexcept>

#include "utils/message_builder.h"

namespace phishing {
namespace data_providers {

void ThrowItemNotExists(const std::string& value) {
  throw std::runtime_error(
      MessageBuilder().Append("Cannot update: item is not exists: ").Append(value).TakeText());
}

}  // namespace data_providers
}  // namespace phishing
