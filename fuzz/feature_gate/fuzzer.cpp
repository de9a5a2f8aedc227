// The product gate over host texts. Input: one byte choosing the locale (even "C", odd
// "C.UTF-8"), then the product version as UTF-16LE units (an odd last byte is dropped); the
// family is "zeb". The gate never throws, answers 0, 1 or a failure code, writes exactly one
// line (700 with a decision, 300 without) and keeps no reference; a decision agrees with the
// version's first two numbers.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "host_api/tova/ienvironment.h"
#include "lintra_engine/source/feature_checker/source/feature_checker.h"
#include "testing/fake_host/fake_environment.h"
#include "testing/fake_host/fake_host.h"

namespace {

// The decision the text asks for when it is "major.minor.build.revision" in ASCII digits
// (each at most 4294967295); -1 when it is not.
int ExpectedDecision(const std::u16string& version) {
  uint64_t parts[4] = {};
  size_t part = 0;
  size_t digits = 0;
  for (char16_t unit : version) {
    if (unit == u'.') {
      if (digits == 0 || ++part == 4) return -1;
      digits = 0;
    } else if (unit >= u'0' && unit <= u'9') {
      parts[part] = parts[part] * 10 + (unit - u'0');
      if (parts[part] > 0xFFFFFFFFu) return -1;
      ++digits;
    } else {
      return -1;
    }
  }
  if (part != 3 || digits == 0) return -1;
  const bool allowed = parts[0] > 21 || (parts[0] == 21 && parts[1] >= 25);
  return allowed ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (std::setlocale(LC_CTYPE, (data[0] & 1) != 0 ? "C.UTF-8" : "C") == nullptr) return 0;
  std::u16string version;
  for (size_t i = 1; i + 1 < size; i += 2) {
    version.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }

  fake_host::FakeHost host;
  fake_host::FakeEnvironment environment;
  host.locator.Register(tova::IEnvironment::IID, environment.AsPrimary());
  environment.Set(u"%ProductTypeFamily%", u"zeb");
  environment.Set(u"%ProductVersion%", version);

  const int32_t result = ostrel::anti_phishing::IsP2PDisabled(host.locator.AsPrimary());
  fuzz::Require(result == 0 || result == 1 || result < 0);
  fuzz::Require(result == ExpectedDecision(version) ||
                (result < 0 && ExpectedDecision(version) < 0));
  const auto lines = host.tracer.Lines();
  fuzz::Require(lines.size() == 1);
  fuzz::Require(lines[0].level == (result < 0 ? 300u : 700u));
  fuzz::Require(host.Balanced() && environment.RefCount() == 0);
  return 0;
}
