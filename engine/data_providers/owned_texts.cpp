/*
 * Copies texts into separately owned NUL-terminated arrays and reads them back in the same order.
 */
#include "engine/data_providers/owned_texts.h"

#include <cstring>
#include <utility>

namespace phishing {
namespace data_providers {

OwnedTexts ToOwnedTexts(const std::vector<std::string>& texts) {
  OwnedTexts owned;
  owned.reserve(texts.size());
  for (const std::string& text : texts) {
    // The extra byte holds the terminator, so even an empty text gets an array.
    std::unique_ptr<char[]> array(new char[text.size() + 1]);
    std::memcpy(array.get(), text.data(), text.size());
    array[text.size()] = '\0';
    owned.push_back(std::move(array));
  }
  return owned;
}

std::vector<std::string> FromOwnedTexts(const OwnedTexts& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  // Reads up to the NUL, so no array may be null.
  for (const auto& array : texts) out.emplace_back(array.get());
  return out;
}

}  // namespace data_providers
}  // namespace phishing
