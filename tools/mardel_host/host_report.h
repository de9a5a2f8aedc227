// Helpers of the host's commands: a result code as the report prints it, the release of a
// module object the command holds, and reading an input file whole. Main thread only.
#ifndef TOOLS_MARDEL_HOST_HOST_REPORT_H_
#define TOOLS_MARDEL_HOST_HOST_REPORT_H_

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host_api/tova/iobject.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {

// "0x" and eight hexadecimal digits, then the code's name in parentheses.
inline std::string Describe(tova::result_code_t code) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%08" PRIx32, static_cast<uint32_t>(code));
  return std::string(text) + " (" + std::string(tova::GetResultName(code)) + ")";
}

// Releases `object` when it is set and clears it.
template <typename I>
void Release(I*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// The bytes of the file at `path`; false when it cannot be read.
inline bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_HOST_REPORT_H_
