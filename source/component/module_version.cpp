/*
 * Defines the exported version record and turns such a record into a version text.
 * ReadProductVersion prefers the value in the text block and falls back to the four numbers;
 * MakeModuleVersion cuts the result at a dash, and GetModuleVersion keeps the text made from the
 * module's own record.
 */
#include "source/component/module_version.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr char kVersionText[] =
    "$Company: Ostrel $\n"
    "$FileDescription: Mardel anti-phishing engine $\n"
    "$FileVersion: 1.0.0.1 $\n"
    "$LegalCopyright: Ostrel $\n"
    "$LegalTrademarks: Ostrel $\n"
    "$ProductName: Mardel $\n"
    "$ProductVersion: 1.0.0.1 $\n"
    "$InternalName: libmardel.so $\n"
    "$OriginalFilename: libmardel.so $\n";

}  // namespace

// The end pointer stops before the terminating zero, hence the 1 taken from sizeof.
// ReadProductVersion prefers the text to the numbers, so a version change has to touch both.
extern "C" const tova::ModuleVersionRecord tovaModuleVersion = {
    1, {1, 0, 0, 1}, {1, 0, 0, 1}, 0, kVersionText, kVersionText + sizeof(kVersionText) - 1};

namespace ostrel {
namespace mardel {
namespace {

constexpr std::string_view kProductVersionKey = "$ProductVersion: ";

// The record's text block; empty for a record without one.
std::string_view TextBlock(const tova::ModuleVersionRecord& record) {
  if (record.textBegin == nullptr || record.textEnd == nullptr ||
      record.textEnd < record.textBegin) {
    return {};
  }
  return std::string_view(record.textBegin, static_cast<size_t>(record.textEnd - record.textBegin));
}

// The value after the key up to the first " $", when the block holds both.
bool FindProductVersion(std::string_view block, std::string_view& value) {
  const size_t key = block.find(kProductVersionKey);
  if (key == std::string_view::npos) return false;
  const size_t start = key + kProductVersionKey.size();
  const size_t end = block.find(" $", start);
  if (end == std::string_view::npos) return false;
  value = block.substr(start, end - start);
  return true;
}

void FormatNumbers(const uint16_t (&numbers)[4], tova::string8_t& out) {
  // Four numbers of up to five digits, three dots and the terminating zero make 20 + 3 + 1 = 24,
  // so the text always fits.
  char buffer[24];
  const int n = std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", numbers[0], numbers[1],
                              numbers[2], numbers[3]);
  out.assign(buffer, static_cast<size_t>(n));
}

}  // namespace

int ReadProductVersion(const tova::ModuleVersionRecord& record, tova::string8_t& out) noexcept {
  try {
    const uint16_t(&numbers)[4] = record.productVersion;
    const bool unversioned =
        numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0 && numbers[3] == 0;
    std::string_view value;
    if (!unversioned && FindProductVersion(TextBlock(record), value)) {
      out.assign(value.data(), value.size());
    } else {
      FormatNumbers(numbers, out);
    }
    return 0;
  } catch (...) {  // no memory for the text
    out.clear();
    return 12;
  }
}

tova::string8_t MakeModuleVersion(const tova::ModuleVersionRecord& record) {
  tova::string8_t text;
  if (ReadProductVersion(record, text) != 0) return tova::string8_t("0.0.0.0");
  const std::string_view view = text.view();
  // A value of "1.2.3-beta" becomes "1.2.3".
  const size_t dash = view.find('-');
  if (dash != std::string_view::npos) text.assign(view.data(), dash);
  return text;
}

tova::string8_t GetModuleVersion() {
  // Initialization of a local static is thread-safe, and one that throws is tried again on the
  // next call.
  static const tova::string8_t version = MakeModuleVersion(tovaModuleVersion);
  return version;
}

}  // namespace mardel
}  // namespace ostrel
