/*
 * Translates result codes into readable names without allocating. Two lists pair codes with names,
 * and at compile time they are spread into dense tables, so a lookup is a range check and an
 * index. GetResultName picks the common or platform lookup by the code's facility. Codes with no
 * listed name get the shared unknown text, so callers need no separate failure path.
 */
#include "tova/rtl/result_codes.h"

#include <array>
#include <cstdint>

namespace tova {
namespace {

// The view refers to a string literal, so a returned name stays valid for as long as the module is
// loaded.
struct NamedCode {
  result_code_t code;
  basic_string_view name;
};

// Feeds both the general and the syntax table, as well as the lookup of eOperationTimeout. Order
// does not matter for the tables, but if a code appeared twice, the later name would win there.
constexpr NamedCode kCommonFailures[] = {
    {eInterfaceNotSupported, "Interface not supported"},
    {eUnexpected, "Unexpected"},
    {eOutOfMemory, "Out of memory"},
    {eNotSupported, "Not supported"},
    {eNotImplemented, "Not implemented"},
    {eBufferTooSmall, "Buffer too small"},
    {eAccessDenied, "Access denied"},
    {eInvalidArgument, "Invalid argument"},
    {eBadCast, "Bad cast"},
    {eNotMatched, "Not matched"},
    {eUnspecifiedError, "Unspecified error"},
    {eNotFound, "Not found"},
    {eFound, "Found"},
    {eLocked, "Locked"},
    {eNotLocked, "Not locked"},
    {eOperationCancelled, "Operation cancelled"},
    {eMethodNotFound, "Method not found"},
    {eStackIsEmpty, "Stack is empty"},
    {eMediaError, "Media error"},
    {eInvalidSignature, "Invalid signature"},
    {eInvalidVersion, "Invalid version"},
    {eInvalidSize, "Invalid size"},
    {eInvalidType, "Invalid type"},
    {eOutOfRange, "Out of range"},
    {eOutOfSpace, "Out of space"},
    {eNotReady, "Not ready"},
    {eLessThan, "Less than"},
    {eMoreThan, "More than"},
    {eProhibited, "Prohibited"},
    {eAlreadyDone, "Already done"},
    {eNeedReboot, "Need reboot"},
    {eBasesCorrupted, "Bases corrupted"},
    {eInvalidState, "Invalid state"},
    {eNotInitialized, "Not initialized"},
    {eInsufficientResources, "Insufficient resources"},
    {eReparsePointsProhibited, "Reparse Points Prohibited"},
    {eInvalidResult, "Invalid result"},
    {eUnknownException, "Unknown exception"},
    {eMetaInformationNotFound, "Meta information not found"},
    {eNumericalTypeOverflow, "Numerical type overflow"},
    {eFileIsTooBig, "File is too big"},
    {eTraceLevelOk, "Trace level ok"},
    {eTraceLevelProhibited, "Trace level prohibited"},
    {eClassNotFound, "Class not found"},
    {eSettingsAreRequired, "Settings are required"},
    {eUnexpectedSettings, "Unexpected settings"},
    {eWrongSettingsType, "Wrong settings type"},
    {eWrongSettingsRevision, "Wrong settings revision"},
    {eSettingsNotFound, "Settings not found"},
    {eObjectIsUntrusted, "Object is untrusted"},
    {eNoCurrentException, "No current exception"},
    {eExceptionHasNoResultCode, "Exception has no result code"},
    {eExceptionWithSuccessfulResultCode, "Exception with successful result code"},
    {ePropertyNotFound, "Property not found"},
    {eOperationTimeout, "Operation timeout"},
    {eInvalidSymbol, "Invalid symbol"},
    {eNonDecSymbol, "Non dec symbol"},
    {eNonHexSymbol, "Non hex symbol"},
    {eNonBase64Symbol, "Non base64 symbol"},
    {eSyntaxError, "Syntax error"},
    {eGuidSyntaxError, "GUID syntax error"},
    {eOidSyntaxError, "OID syntax error"},
    {eDateTimeSyntaxError, "DateTime syntax error"},
};

// The platform table is filled from this list alone, so a new platform code has to be added here
// to get its name.
constexpr NamedCode kPlatformFailures[] = {
    {eUnspecifiedPlatformError, "Unspecified platform error"},
    {eInvalidHandle, "Invalid handle"},
    {eFileNotFound, "File not found"},
    {ePathNotFound, "Path not found"},
    {eSharingViolation, "Sharing violation"},
    {eAlreadyExists, "Already exists"},
    {eWaitAbandoned, "Wait abandoned"},
    {eSymbolNotFound, "Symbol not found"},
    {eSxsIsIncorrect, "Sxs is incorrect"},
    {eInvalidPathName, "Invalid path name"},
    {eCannotOpenAnonymousLevelSecurityToken, "Cannot open an anonymous level security token"},
    {ePasswordIsInvalid, "Password is invalid"},
    {eModuleNotFound, "Module not found"},
    {eSystemImageBadSignature, "System image bad signature"},
    {eCloudFileRequestAborted, "Cloud file request aborted"},
    {eMemoryMappingFailed, "Memory mapping failed"},
    {eNetworkError, "Network error"},
    {eSystemImageBadFormat, "System image bad format"},
    {eSystemShutdownInProgress, "System shutdown in progress"},
};

// Failure codes have the top bit set and are negative as signed numbers; as unsigned bits they
// compare and subtract cleanly against the table bounds.
constexpr uint32_t AsBits(result_code_t code) { return static_cast<uint32_t>(code); }

// A dense table over [first, last] filled from the named list; gaps hold the unknown text.
template <uint32_t First, uint32_t Last, size_t N>
constexpr std::array<basic_string_view, Last - First + 1> MakeTable(const NamedCode (&named)[N]) {
  std::array<basic_string_view, Last - First + 1> table{};
  // Fills every slot first, so a gap yields the unknown text rather than an empty view.
  for (auto& name : table) name = kUnknownResultName;
  for (const NamedCode& entry : named) {
    const uint32_t bits = AsBits(entry.code);
    // Skips entries of other ranges, which lets one list serve several tables. In the general
    // table 0x80000001 lands in slot 0 and 0x80000180 in slot 383.
    if (bits >= First && bits <= Last) table[bits - First] = entry.name;
  }
  return table;
}

// Looks the whole code up in a table over [First, Last].
template <uint32_t First, uint32_t Last>
constexpr bool Lookup(const std::array<basic_string_view, Last - First + 1>& table,
                      result_code_t code, basic_string_view* name) {
  const uint32_t bits = AsBits(code);
  // The lower bound must be tested before the subtraction below, which would otherwise wrap. On
  // false the output is left untouched; a gap inside the range still returns true, with the
  // unknown text.
  if (bits < First || bits > Last) return false;
  *name = table[bits - First];
  return true;
}

// Bounds are inclusive and fix the table sizes: 384 general, 20 syntax and 25 platform slots.
// Widening a range costs one view per added code.
constexpr uint32_t kGeneralFirst = 0x80000001u;
constexpr uint32_t kGeneralLast = 0x80000180u;
constexpr uint32_t kSyntaxFirst = 0x80000300u;
constexpr uint32_t kSyntaxLast = 0x80000313u;
constexpr uint32_t kPlatformFirst = 0x80010100u;
constexpr uint32_t kPlatformLast = 0x80010118u;

constexpr auto kGeneralNames = MakeTable<kGeneralFirst, kGeneralLast>(kCommonFailures);
constexpr auto kSyntaxNames = MakeTable<kSyntaxFirst, kSyntaxLast>(kCommonFailures);
// 25 slots for 19 listed names, so at least six hold the unknown text.
constexpr auto kPlatformNames = MakeTable<kPlatformFirst, kPlatformLast>(kPlatformFailures);

// The name of one listed code (the single code outside the tables).
template <size_t N>
constexpr basic_string_view FindName(const NamedCode (&named)[N], result_code_t code) {
  for (const NamedCode& entry : named) {
    if (entry.code == code) return entry.name;
  }
  return kUnknownResultName;
}

// Resolved at compile time; a table reaching this one code would consist mostly of gaps.
constexpr basic_string_view kOperationTimeoutName = FindName(kCommonFailures, eOperationTimeout);

// Every listed failure is reachable: inside a table or the single code.
template <size_t N>
constexpr bool AllReachable(const NamedCode (&named)[N]) {
  // Tests range membership only, not which list an entry came from.
  for (const NamedCode& entry : named) {
    const uint32_t bits = AsBits(entry.code);
    const bool in_table = (bits >= kGeneralFirst && bits <= kGeneralLast) ||
                          (bits >= kSyntaxFirst && bits <= kSyntaxLast) ||
                          (bits >= kPlatformFirst && bits <= kPlatformLast);
    if (!in_table && entry.code != eOperationTimeout) return false;
  }
  return true;
}
// Stops the build when a listed code lies outside the three ranges and is not eOperationTimeout,
// since its name could never be returned. Such a code needs a wider range or a branch of its own.
static_assert(AllReachable(kCommonFailures) && AllReachable(kPlatformFailures));

}  // namespace

namespace detail {

basic_string_view GetCommonResultName(result_code_t code) noexcept {
  // Success codes are answered first because the tables hold failures only.
  if (code == sOk) return "No error";
  if (code == sFalse) return "False";
  basic_string_view name = kUnknownResultName;
  // The ranges do not overlap, so the order of the two lookups does not affect the result.
  if (Lookup<kGeneralFirst, kGeneralLast>(kGeneralNames, code, &name)) return name;
  if (Lookup<kSyntaxFirst, kSyntaxLast>(kSyntaxNames, code, &name)) return name;
  if (code == eOperationTimeout) return kOperationTimeoutName;
  return kUnknownResultName;
}

basic_string_view GetPlatformResultName(result_code_t code) noexcept {
  basic_string_view name = kUnknownResultName;
  // The return value can be ignored: a miss leaves the unknown text set above.
  Lookup<kPlatformFirst, kPlatformLast>(kPlatformNames, code, &name);
  return name;
}

}  // namespace detail

basic_string_view GetResultName(result_code_t code) noexcept {
  // The facility decides which table is consulted, so a platform code is never searched among the
  // common names, nor the reverse.
  switch (GetResultFacility(code)) {
    case kFacilityCommon:
      return detail::GetCommonResultName(code);
    case kFacilityPlatform:
      return detail::GetPlatformResultName(code);
    default:
      return kUnknownResultName;
  }
}

}  // namespace tova
