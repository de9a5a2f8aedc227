// Errors that several providers raise with one text. Any thread.
#ifndef ENGINE_DATA_PROVIDERS_PROVIDER_ERRORS_H_
#define ENGINE_DATA_PROVIDERS_PROVIDER_ERRORS_H_

#include <string>

namespace phishing {
namespace data_providers {

// std::runtime_error "Cannot update: item is not exists: " followed by `value` as a message
// piece (up to its first NUL byte; beyond 511 characters its first 508 and "...").
[[noreturn]] void ThrowItemNotExists(const std::string& value);

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_PROVIDER_ERRORS_H_
