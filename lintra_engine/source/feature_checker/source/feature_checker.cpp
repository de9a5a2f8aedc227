/*
 * Decides whether peer-to-peer sending is allowed, from two variables that the host environment
 * expands. CheckProduct takes the tracer, then the environment, then the family, then the version,
 * and returns at the first step that fails or refuses, so the version is asked for only once the
 * family matches. Each of its early returns traces its reason first. IsP2PDisabled wraps it and
 * turns an exception into a result code, because nothing may leave a noexcept function.
 */
#include "lintra_engine/source/feature_checker/source/feature_checker.h"

#include <string_view>

#include "host_api/tova/ienvironment.h"
#include "host_api/tova/itracer.h"
#include "lintra_engine/source/feature_checker/source/utf16_to_narrow.h"
#include "source/component/service/trace_line.h"
#include "tova/object/object_ptr.h"
#include "tova/object/service_providers.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/objclient.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_check.h"
#include "tova/trace/trace_record.h"
#include "version/source/version.h"

namespace ostrel {
namespace anti_phishing {

namespace {

using ostrel::mardel::TraceLine;
using tova::trace::kLevelCall;

constexpr char kSourceFile[] = "lintra_engine/source/feature_checker/source/feature_checker";
constexpr char kResultCheck[] = "TOVA_SUCCEEDED(_result)";

// The checks of the gate, at the lines its failed-check records name.
constexpr tova::trace::CheckLocation kEnvironmentCheck{
    kSourceFile, 21, "tova::GetInterface(sl, environment.Ref())", kResultCheck};
constexpr tova::trace::CheckLocation kFamilyCheck{
    kSourceFile, 23,
    "environment->ExpandEnvironmentVars(u\"%ProductTypeFamily%\", productTypeFamilyStr)",
    kResultCheck};
constexpr tova::trace::CheckLocation kVersionCheck{
    kSourceFile, 30, "environment->ExpandEnvironmentVars(u\"%ProductVersion%\", productVersionStr)",
    kResultCheck};

constexpr std::u16string_view kAllowedFamily = u"zeb";

// From 21.25 on; build and revision do not count.
bool IsAllowedVersion(const tova::version::Version& version) {
  // The minor number counts only within major 21: 20.99 is refused and 22.0 allowed on the major
  // alone, while 21.24 is refused and 21.25 allowed by the minor.
  if (version.major != 21) return version.major > 21;
  return version.minor >= 25;
}

int32_t CheckProduct(tova::IServiceLocator* sl) {
  // Taken first, since the later steps report through it; without a tracer this lookup throws and
  // the environment is never asked.
  const auto tracer = tova::ObjectPtr<tova::ITracer>::Adopt(tova::GetInterface<tova::ITracer>(sl));

  void* found = nullptr;
  tova::result_code_t _result = sl->GetInterface(tova::IEnvironment::IID, 0, &found);
  // A success that brings no object is turned into a failure, so the pointer adopted below is not
  // null.
  if (TOVA_SUCCEEDED(_result) && found == nullptr) _result = tova::eUnexpected;
  if (!TOVA_SUCCEEDED(_result)) {
    tova::trace::TraceCheckResultFailed(tracer.get(), kEnvironmentCheck, _result);
    return _result;
  }
  const auto environment =
      tova::ObjectPtr<tova::IEnvironment>::Adopt(static_cast<tova::IEnvironment*>(found));

  tova::string16_t productTypeFamilyStr;
  _result = environment->ExpandEnvironmentVars(u"%ProductTypeFamily%", productTypeFamilyStr);
  if (!TOVA_SUCCEEDED(_result)) {
    tova::trace::TraceCheckResultFailed(tracer.get(), kFamilyCheck, _result);
    return _result;
  }
  // The whole text is compared, with case and length: "Zeb", "zebra" and "zeb" with a trailing NUL
  // are refused.
  if (productTypeFamilyStr.view() != kAllowedFamily) {
    TraceLine(tracer.get(), kLevelCall)
        << "%ProductTypeFamily% = \"" << productTypeFamilyStr << "\". P2P is disabled";
    return 1;
  }

  tova::string16_t productVersionStr;
  _result = environment->ExpandEnvironmentVars(u"%ProductVersion%", productVersionStr);
  if (!TOVA_SUCCEEDED(_result)) {
    tova::trace::TraceCheckResultFailed(tracer.get(), kVersionCheck, _result);
    return _result;
  }
  // Narrowing and parsing report bad text by throwing, so a malformed version leaves here before a
  // decision is traced and reaches the caller as an error code, not as 1.
  const tova::string8_t narrowVersion = Utf16ToNarrow(productVersionStr);
  const bool allowed = IsAllowedVersion(tova::version::ParseVersion(narrowVersion.view()));
  TraceLine(tracer.get(), kLevelCall) << "%ProductTypeFamily% = \"" << productTypeFamilyStr << "\" "
                                      << "%ProductVersion% = \"" << productVersionStr << "\". "
                                      << "P2P is " << (allowed ? "enabled" : "disabled");
  return allowed ? 0 : 1;
}

}  // namespace

int32_t IsP2PDisabled(tova::IServiceLocator* sl) noexcept {
  try {
    return CheckProduct(sl);
  } catch (...) {
    // The tracer of the first attempt may be the very thing that was missing.
    const auto tracer =
        tova::ObjectPtr<tova::ITracer>::Adopt(tova::detail::LookupService<tova::ITracer>(sl));
    return tova::ManageException(tracer.get(), nullptr);
  }
}

}  // namespace anti_phishing
}  // namespace ostrel
