// Extra-field texts as the providers keep them: each an owned array of its bytes followed by one
// NUL byte, so a text read back ends at its first NUL byte. Pure functions; any thread.
#ifndef ENGINE_DATA_PROVIDERS_OWNED_TEXTS_H_
#define ENGINE_DATA_PROVIDERS_OWNED_TEXTS_H_

#include <memory>
#include <string>
#include <vector>

namespace phishing {
namespace data_providers {

using OwnedTexts = std::vector<std::unique_ptr<char[]>>;

OwnedTexts ToOwnedTexts(const std::vector<std::string>& texts);

// Each text up to its first NUL byte, in stored order.
std::vector<std::string> FromOwnedTexts(const OwnedTexts& texts);

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_OWNED_TEXTS_H_
