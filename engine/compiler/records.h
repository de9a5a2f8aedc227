// Records of the two block files: page-hash records of the hash file and provider items of the
// data file, as the readers hand them to the compiler. Plain values.
#ifndef ENGINE_COMPILER_RECORDS_H_
#define ENGINE_COMPILER_RECORDS_H_

#include <array>
#include <cstdint>
#include <string>

#include "engine/compiler/extra_fields.h"

namespace phishing {
namespace compiler {

using Digest = std::array<uint8_t, 32>;

struct HashRecord {
  Digest htmlHash{};            // filed under the provider "html_hashes"
  Digest normalizedHtmlHash{};  // filed under "html_hashes_normalized"
  bool silent = false;
  ExtraFieldList extraFields;
};

struct DataRecord {
  std::string value;
  uint8_t check = 0;  // a DataCheckType value
  bool silent = false;
  ExtraFieldList extraFields;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_RECORDS_H_
