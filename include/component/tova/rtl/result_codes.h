// Result codes of the component framework: the named constants and their fixed English names.
// Every operation offered to the host returns a tova::result_code_t. The name lookups read only
// constant data: they never fail, never allocate and may be called from any thread.
#ifndef TOVA_RTL_RESULT_CODES_H_
#define TOVA_RTL_RESULT_CODES_H_

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string_view.h"

// A code that is not negative is a success.
#define TOVA_SUCCEEDED(result) (static_cast<::tova::result_code_t>(result) >= 0)
// The cast comes before the comparison, so even the unsigned value 0x80000040u counts as a
// failure: as a result_code_t it is negative. For one value, exactly one of the two macros is
// true.
#define TOVA_FAILED(result) (static_cast<::tova::result_code_t>(result) < 0)

namespace tova {

// Successes.
constexpr result_code_t sOk = 0;
// Passes TOVA_SUCCEEDED just as sOk does, since 1 is not negative; a caller that must tell the two
// apart has to compare with the constant itself.
constexpr result_code_t sFalse = 1;

// Framework failures (facility 0).
constexpr result_code_t eInterfaceNotSupported = static_cast<result_code_t>(0x80000001u);
// The high bit of the literal makes the signed code negative: 0x80000040 becomes -2147483584, and
// that sign is what TOVA_FAILED tests.
constexpr result_code_t eUnexpected = static_cast<result_code_t>(0x80000040u);
// SerVectorHelperImpl::Resize returns this when the vector throws std::bad_alloc, turning the
// exception into a code for its caller.
constexpr result_code_t eOutOfMemory = static_cast<result_code_t>(0x80000041u);
constexpr result_code_t eNotSupported = static_cast<result_code_t>(0x80000042u);
constexpr result_code_t eNotImplemented = static_cast<result_code_t>(0x80000043u);
constexpr result_code_t eBufferTooSmall = static_cast<result_code_t>(0x80000044u);
constexpr result_code_t eAccessDenied = static_cast<result_code_t>(0x80000045u);
// SerVectorHelperImpl returns this for a null vector or out pointer and also for an element index
// at or above the size: with 3 elements, index 3 already gets it.
constexpr result_code_t eInvalidArgument = static_cast<result_code_t>(0x80000046u);
constexpr result_code_t eBadCast = static_cast<result_code_t>(0x80000047u);
// The numbers have gaps: 0x80000048 and 0x80000049 have no constant in this list, so lying between
// two known codes does not make a value a known code.
constexpr result_code_t eNotMatched = static_cast<result_code_t>(0x8000004au);
constexpr result_code_t eUnspecifiedError = static_cast<result_code_t>(0x8000004bu);
// Not necessarily a fault: SerVectorHelperImpl::GetElementDescriptor returns it for every non-null
// argument, after setting the descriptor to null, to say that the elements have none.
constexpr result_code_t eNotFound = static_cast<result_code_t>(0x8000004cu);
// Negative in spite of its name, so TOVA_SUCCEEDED is false for it; a caller that looks for this
// outcome must compare with the constant.
constexpr result_code_t eFound = static_cast<result_code_t>(0x8000004du);
// This code and eNotLocked are both negative, so the macros cannot tell one state from the other;
// only comparing the value can.
constexpr result_code_t eLocked = static_cast<result_code_t>(0x8000004fu);
constexpr result_code_t eNotLocked = static_cast<result_code_t>(0x80000050u);
constexpr result_code_t eOperationCancelled = static_cast<result_code_t>(0x80000051u);
constexpr result_code_t eMethodNotFound = static_cast<result_code_t>(0x80000057u);
constexpr result_code_t eStackIsEmpty = static_cast<result_code_t>(0x80000058u);
constexpr result_code_t eMediaError = static_cast<result_code_t>(0x80000059u);
constexpr result_code_t eInvalidSignature = static_cast<result_code_t>(0x8000005au);
constexpr result_code_t eInvalidVersion = static_cast<result_code_t>(0x8000005bu);
constexpr result_code_t eInvalidSize = static_cast<result_code_t>(0x8000005cu);
constexpr result_code_t eInvalidType = static_cast<result_code_t>(0x8000005du);
constexpr result_code_t eOutOfRange = static_cast<result_code_t>(0x8000005eu);
constexpr result_code_t eOutOfSpace = static_cast<result_code_t>(0x80000062u);
constexpr result_code_t eNotReady = static_cast<result_code_t>(0x80000063u);
// The sign carries no ordering here: eLessThan and eMoreThan are both negative, so neither can
// stand in for a three-way comparison result.
constexpr result_code_t eLessThan = static_cast<result_code_t>(0x80000064u);
constexpr result_code_t eMoreThan = static_cast<result_code_t>(0x80000065u);
constexpr result_code_t eProhibited = static_cast<result_code_t>(0x80000066u);
// Also a failure to the macros. A caller for whom repeated work is acceptable has to test for this
// value before a general TOVA_FAILED check.
constexpr result_code_t eAlreadyDone = static_cast<result_code_t>(0x80000067u);
constexpr result_code_t eNeedReboot = static_cast<result_code_t>(0x80000068u);
constexpr result_code_t eBasesCorrupted = static_cast<result_code_t>(0x80000069u);
constexpr result_code_t eInvalidState = static_cast<result_code_t>(0x8000006au);
constexpr result_code_t eNotInitialized = static_cast<result_code_t>(0x8000006bu);
constexpr result_code_t eInsufficientResources = static_cast<result_code_t>(0x8000006cu);
constexpr result_code_t eReparsePointsProhibited = static_cast<result_code_t>(0x8000006eu);
constexpr result_code_t eInvalidResult = static_cast<result_code_t>(0x80000071u);
constexpr result_code_t eUnknownException = static_cast<result_code_t>(0x80000072u);
constexpr result_code_t eMetaInformationNotFound = static_cast<result_code_t>(0x80000076u);
constexpr result_code_t eNumericalTypeOverflow = static_cast<result_code_t>(0x80000077u);
constexpr result_code_t eFileIsTooBig = static_cast<result_code_t>(0x80000078u);
// The high bit is set here as well, so TOVA_FAILED is true for this code just as it is for
// eTraceLevelProhibited.
constexpr result_code_t eTraceLevelOk = static_cast<result_code_t>(0x80000079u);
constexpr result_code_t eTraceLevelProhibited = static_cast<result_code_t>(0x8000007au);
// The jump to 0x100 does not leave facility 0, because the number occupies the low 16 bits:
// 0x80000100 shifted right by 16 keeps nothing but the sign.
constexpr result_code_t eClassNotFound = static_cast<result_code_t>(0x80000100u);
constexpr result_code_t eSettingsAreRequired = static_cast<result_code_t>(0x80000101u);
constexpr result_code_t eUnexpectedSettings = static_cast<result_code_t>(0x80000102u);
constexpr result_code_t eWrongSettingsType = static_cast<result_code_t>(0x80000103u);
constexpr result_code_t eWrongSettingsRevision = static_cast<result_code_t>(0x80000104u);
constexpr result_code_t eSettingsNotFound = static_cast<result_code_t>(0x80000105u);
constexpr result_code_t eObjectIsUntrusted = static_cast<result_code_t>(0x80000106u);
constexpr result_code_t eNoCurrentException = static_cast<result_code_t>(0x80000150u);
constexpr result_code_t eExceptionHasNoResultCode = static_cast<result_code_t>(0x80000151u);
// The code itself is a failure; the success in its name does not make it pass TOVA_SUCCEEDED.
constexpr result_code_t eExceptionWithSuccessfulResultCode =
    static_cast<result_code_t>(0x80000152u);
constexpr result_code_t ePropertyNotFound = static_cast<result_code_t>(0x80000180u);
constexpr result_code_t eOperationTimeout = static_cast<result_code_t>(0x80000221u);
constexpr result_code_t eInvalidSymbol = static_cast<result_code_t>(0x80000300u);
constexpr result_code_t eNonDecSymbol = static_cast<result_code_t>(0x80000301u);
constexpr result_code_t eNonHexSymbol = static_cast<result_code_t>(0x80000302u);
constexpr result_code_t eNonBase64Symbol = static_cast<result_code_t>(0x80000303u);
// Codes are plain values without a hierarchy: comparing with eSyntaxError does not match
// eGuidSyntaxError, eOidSyntaxError or eDateTimeSyntaxError.
constexpr result_code_t eSyntaxError = static_cast<result_code_t>(0x80000310u);
constexpr result_code_t eGuidSyntaxError = static_cast<result_code_t>(0x80000311u);
constexpr result_code_t eOidSyntaxError = static_cast<result_code_t>(0x80000312u);
constexpr result_code_t eDateTimeSyntaxError = static_cast<result_code_t>(0x80000313u);

// Platform failures (facility 1).
constexpr result_code_t eUnspecifiedPlatformError = static_cast<result_code_t>(0x80010100u);
constexpr result_code_t eInvalidHandle = static_cast<result_code_t>(0x80010101u);
// Distinct from the facility-0 eNotFound: a check for 0x8000004c misses this code, and likewise
// ePathNotFound and eModuleNotFound.
constexpr result_code_t eFileNotFound = static_cast<result_code_t>(0x80010102u);
constexpr result_code_t ePathNotFound = static_cast<result_code_t>(0x80010103u);
constexpr result_code_t eSharingViolation = static_cast<result_code_t>(0x80010104u);
constexpr result_code_t eAlreadyExists = static_cast<result_code_t>(0x80010105u);
constexpr result_code_t eWaitAbandoned = static_cast<result_code_t>(0x80010106u);
constexpr result_code_t eSymbolNotFound = static_cast<result_code_t>(0x80010107u);
constexpr result_code_t eSxsIsIncorrect = static_cast<result_code_t>(0x80010108u);
constexpr result_code_t eInvalidPathName = static_cast<result_code_t>(0x80010109u);
// The numbers are hexadecimal, so going from 0x109 to 0x110 skips six values, 0x10a to 0x10f.
constexpr result_code_t eCannotOpenAnonymousLevelSecurityToken =
    static_cast<result_code_t>(0x80010110u);
constexpr result_code_t ePasswordIsInvalid = static_cast<result_code_t>(0x80010111u);
constexpr result_code_t eModuleNotFound = static_cast<result_code_t>(0x80010112u);
constexpr result_code_t eSystemImageBadSignature = static_cast<result_code_t>(0x80010113u);
constexpr result_code_t eCloudFileRequestAborted = static_cast<result_code_t>(0x80010114u);
constexpr result_code_t eMemoryMappingFailed = static_cast<result_code_t>(0x80010115u);
constexpr result_code_t eNetworkError = static_cast<result_code_t>(0x80010116u);
constexpr result_code_t eSystemImageBadFormat = static_cast<result_code_t>(0x80010117u);
constexpr result_code_t eSystemShutdownInProgress = static_cast<result_code_t>(0x80010118u);

// Text of every code that has no name.
constexpr basic_string_view kUnknownResultName = "Unknown result code";

// Failure layout: 0x80000000 | facility << 16 | number.
constexpr uint32_t kFacilityCommon = 0;
// Contributes 1 << 16 to a code: 0x80000000 | 0x10000 | 0x102 is 0x80010102, eFileNotFound.
// Facility 0 adds nothing, which is why the framework codes show only their number.
constexpr uint32_t kFacilityPlatform = 1;
// An operating-system errno carried unchanged in the number (no names).
constexpr uint32_t kFacilityErrno = 6;

// Does not look at success or failure: sOk and sFalse also give 0, the same as kFacilityCommon, so
// test the sign first where that matters. An errno of 2 carried as 0x80060002 gives 6.
constexpr uint32_t GetResultFacility(result_code_t code) {
  // Shifting a negative code copies the sign into the upper bits, and the mask removes those
  // copies along with the failure bit: 0x80010102 becomes 0xffff8001, then 1.
  return static_cast<uint32_t>(code >> 16) & 0x7fffu;
}

// Name of any code: picks the lookup by facility; "Unknown result code" for unnamed codes.
// The view refers to a constant NUL-terminated text.
basic_string_view GetResultName(result_code_t code) noexcept;

namespace detail {

// Name of a facility-0 code (whole code compared); "Unknown result code" otherwise.
basic_string_view GetCommonResultName(result_code_t code) noexcept;
// Name of a facility-1 code (whole code compared); "Unknown result code" otherwise.
basic_string_view GetPlatformResultName(result_code_t code) noexcept;

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_RESULT_CODES_H_
