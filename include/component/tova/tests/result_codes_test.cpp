/*
 * Pins the value and the text of the named result codes and the way a code splits into its parts.
 * The top bit is set in failures, the next 15 bits give the facility, and the low 16 bits give the
 * number within it. GetResultName is compared with the separate common and platform lookups, first
 * for codes that have a name, then for codes that must fall through to the fallback text. The last
 * test checks the facility extraction on its own.
 */
#include "tova/rtl/result_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace tova {
namespace {

// The value is written out as a literal next to the constant, so changing a constant's number
// fails the test instead of going unnoticed.
struct NamedRow {
  uint32_t bits;
  result_code_t constant;
  const char* name;
};

// Rows are in ascending order of code, and the gaps are deliberate test material: 0x80000048 and
// 0x8001010a to 0x8001010f appear among the unnamed codes further down. The numbers are
// hexadecimal, so 0x80010109 followed by 0x80010110 skips six values. Texts must match to the
// letter, including the capitals in "Reparse Points Prohibited". A mild wording does not mean
// success: "Found", "Already done" and "Trace level ok" all have the top bit set and count as
// failures.
constexpr NamedRow kNamed[] = {
    {0x00000000u, sOk, "No error"},
    {0x00000001u, sFalse, "False"},
    {0x80000001u, eInterfaceNotSupported, "Interface not supported"},
    {0x80000040u, eUnexpected, "Unexpected"},
    {0x80000041u, eOutOfMemory, "Out of memory"},
    {0x80000042u, eNotSupported, "Not supported"},
    {0x80000043u, eNotImplemented, "Not implemented"},
    {0x80000044u, eBufferTooSmall, "Buffer too small"},
    {0x80000045u, eAccessDenied, "Access denied"},
    {0x80000046u, eInvalidArgument, "Invalid argument"},
    {0x80000047u, eBadCast, "Bad cast"},
    {0x8000004au, eNotMatched, "Not matched"},
    {0x8000004bu, eUnspecifiedError, "Unspecified error"},
    {0x8000004cu, eNotFound, "Not found"},
    {0x8000004du, eFound, "Found"},
    {0x8000004fu, eLocked, "Locked"},
    {0x80000050u, eNotLocked, "Not locked"},
    {0x80000051u, eOperationCancelled, "Operation cancelled"},
    {0x80000057u, eMethodNotFound, "Method not found"},
    {0x80000058u, eStackIsEmpty, "Stack is empty"},
    {0x80000059u, eMediaError, "Media error"},
    {0x8000005au, eInvalidSignature, "Invalid signature"},
    {0x8000005bu, eInvalidVersion, "Invalid version"},
    {0x8000005cu, eInvalidSize, "Invalid size"},
    {0x8000005du, eInvalidType, "Invalid type"},
    {0x8000005eu, eOutOfRange, "Out of range"},
    {0x80000062u, eOutOfSpace, "Out of space"},
    {0x80000063u, eNotReady, "Not ready"},
    {0x80000064u, eLessThan, "Less than"},
    {0x80000065u, eMoreThan, "More than"},
    {0x80000066u, eProhibited, "Prohibited"},
    {0x80000067u, eAlreadyDone, "Already done"},
    {0x80000068u, eNeedReboot, "Need reboot"},
    {0x80000069u, eBasesCorrupted, "Bases corrupted"},
    {0x8000006au, eInvalidState, "Invalid state"},
    {0x8000006bu, eNotInitialized, "Not initialized"},
    {0x8000006cu, eInsufficientResources, "Insufficient resources"},
    {0x8000006eu, eReparsePointsProhibited, "Reparse Points Prohibited"},
    {0x80000071u, eInvalidResult, "Invalid result"},
    {0x80000072u, eUnknownException, "Unknown exception"},
    {0x80000076u, eMetaInformationNotFound, "Meta information not found"},
    {0x80000077u, eNumericalTypeOverflow, "Numerical type overflow"},
    {0x80000078u, eFileIsTooBig, "File is too big"},
    {0x80000079u, eTraceLevelOk, "Trace level ok"},
    {0x8000007au, eTraceLevelProhibited, "Trace level prohibited"},
    {0x80000100u, eClassNotFound, "Class not found"},
    {0x80000101u, eSettingsAreRequired, "Settings are required"},
    {0x80000102u, eUnexpectedSettings, "Unexpected settings"},
    {0x80000103u, eWrongSettingsType, "Wrong settings type"},
    {0x80000104u, eWrongSettingsRevision, "Wrong settings revision"},
    {0x80000105u, eSettingsNotFound, "Settings not found"},
    {0x80000106u, eObjectIsUntrusted, "Object is untrusted"},
    {0x80000150u, eNoCurrentException, "No current exception"},
    {0x80000151u, eExceptionHasNoResultCode, "Exception has no result code"},
    {0x80000152u, eExceptionWithSuccessfulResultCode, "Exception with successful result code"},
    {0x80000180u, ePropertyNotFound, "Property not found"},
    {0x80000221u, eOperationTimeout, "Operation timeout"},
    {0x80000300u, eInvalidSymbol, "Invalid symbol"},
    {0x80000301u, eNonDecSymbol, "Non dec symbol"},
    {0x80000302u, eNonHexSymbol, "Non hex symbol"},
    {0x80000303u, eNonBase64Symbol, "Non base64 symbol"},
    {0x80000310u, eSyntaxError, "Syntax error"},
    {0x80000311u, eGuidSyntaxError, "GUID syntax error"},
    {0x80000312u, eOidSyntaxError, "OID syntax error"},
    {0x80000313u, eDateTimeSyntaxError, "DateTime syntax error"},
    {0x80010100u, eUnspecifiedPlatformError, "Unspecified platform error"},
    {0x80010101u, eInvalidHandle, "Invalid handle"},
    {0x80010102u, eFileNotFound, "File not found"},
    {0x80010103u, ePathNotFound, "Path not found"},
    {0x80010104u, eSharingViolation, "Sharing violation"},
    {0x80010105u, eAlreadyExists, "Already exists"},
    {0x80010106u, eWaitAbandoned, "Wait abandoned"},
    {0x80010107u, eSymbolNotFound, "Symbol not found"},
    {0x80010108u, eSxsIsIncorrect, "Sxs is incorrect"},
    {0x80010109u, eInvalidPathName, "Invalid path name"},
    {0x80010110u, eCannotOpenAnonymousLevelSecurityToken,
     "Cannot open an anonymous level security token"},
    {0x80010111u, ePasswordIsInvalid, "Password is invalid"},
    {0x80010112u, eModuleNotFound, "Module not found"},
    {0x80010113u, eSystemImageBadSignature, "System image bad signature"},
    {0x80010114u, eCloudFileRequestAborted, "Cloud file request aborted"},
    {0x80010115u, eMemoryMappingFailed, "Memory mapping failed"},
    {0x80010116u, eNetworkError, "Network error"},
    {0x80010117u, eSystemImageBadFormat, "System image bad format"},
    {0x80010118u, eSystemShutdownInProgress, "System shutdown in progress"},
};

TEST(ResultCodesTest, EveryNamedCodeHasItsValueAndExactName) {
  // Has to be changed together with the table whenever a row is added or removed.
  EXPECT_EQ(std::size(kNamed), 84u);
  std::set<uint32_t> seen;
  for (const NamedRow& row : kNamed) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<uint32_t>(row.constant), row.bits);
    // insert reports false for a value that is already in the set, which catches two rows with the
    // same code.
    EXPECT_TRUE(seen.insert(row.bits).second) << "duplicate code";
    const basic_string_view name = GetResultName(row.constant);
    EXPECT_EQ(name, row.name);
    // A constant NUL-terminated text, the same object on every call.
    EXPECT_EQ(name.data()[name.size()], '\0');
    // Comparing addresses, not characters, shows that both calls return the same storage, so the
    // text is not built anew for each call.
    EXPECT_EQ(GetResultName(row.constant).data(), name.data());
    // Chooses the lookup that should own the code. For example, 0x80010101 has facility 1 and
    // belongs to the platform table, while 0x80000101 has facility 0 and belongs to the common
    // one.
    const bool platform = GetResultFacility(row.constant) == kFacilityPlatform;
    const basic_string_view direct = platform ? detail::GetPlatformResultName(row.constant)
                                              : detail::GetCommonResultName(row.constant);
    EXPECT_EQ(direct, row.name);
    // The shortcut works because 0 and 1 are the only rows without the top bit. A further success
    // code in the table would need a different condition here.
    EXPECT_EQ(TOVA_SUCCEEDED(row.constant), row.bits < 2u);
    EXPECT_EQ(TOVA_FAILED(row.constant), row.bits >= 2u);
  }
}

TEST(ResultCodesTest, UnnamedCodesAreUnknown) {
  // A mix of near misses: values just outside a named run (0x80000181, 0x80010119), holes inside
  // one (0x80000048), named failures with the top bit cleared (0x00010100, 0x00000221), codes of
  // other facilities (0x80020001, 0x80060002) and the extremes of the range.
  const uint32_t misses[] = {
      0x00000002u, 0x7fffffffu, 0x80000000u, 0x80000002u, 0x80000048u, 0x80000181u, 0x80000220u,
      0x80000222u, 0x800002ffu, 0x80000314u, 0x8000ffffu, 0x00010100u, 0x8001010au, 0x8001010bu,
      0x8001010cu, 0x8001010du, 0x8001010eu, 0x8001010fu, 0x80010119u, 0x800100ffu, 0x80060000u,
      0x80060002u, 0x8006000du, 0x80020001u, 0xffffffffu, 0x00000101u, 0x00000221u,
  };
  for (uint32_t bits : misses) {
    SCOPED_TRACE(testing::Message() << std::hex << bits);
    // The literals are unsigned while result codes are signed, so the cast turns those with the
    // top bit set into negative codes with the same bits.
    const basic_string_view name = GetResultName(static_cast<result_code_t>(bits));
    EXPECT_EQ(name, "Unknown result code");
    EXPECT_EQ(name.size(), 19u);
    // The fallback text is terminated as well, so a caller may pass any result on as a C string.
    EXPECT_EQ(name.data()[name.size()], '\0');
  }
}

TEST(ResultCodesTest, EachLookupComparesTheWholeCode) {
  // Holds the text expected from each of the two lookups for the same code.
  struct Case {
    uint32_t bits;
    const char* common;
    const char* platform;
  };
  // 0x80010001 shares its low bits with "Interface not supported" but lies in the platform
  // facility, so neither table may match it. 0x00010100 is the unspecified platform error without
  // its top bit and is unknown to both as well.
  const Case cases[] = {
      // Same number, other facility: only the matching table knows it.
      {0x80000101u, "Settings are required", "Unknown result code"},
      {0x80010101u, "Unknown result code", "Invalid handle"},
      {0x80010001u, "Unknown result code", "Unknown result code"},
      {0x00010100u, "Unknown result code", "Unknown result code"},
      {0x00000000u, "No error", "Unknown result code"},
      {0x00000001u, "False", "Unknown result code"},
      {0x80000221u, "Operation timeout", "Unknown result code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    const result_code_t code = static_cast<result_code_t>(c.bits);
    // Calling the lookups directly skips the choice by facility that GetResultName's answers agree
    // with, so each table has to reject the other's codes by itself.
    EXPECT_EQ(detail::GetCommonResultName(code), c.common);
    EXPECT_EQ(detail::GetPlatformResultName(code), c.platform);
  }
  // The longest text in the table, checked for its full length so that a cut would show.
  EXPECT_EQ(GetResultName(eCannotOpenAnonymousLevelSecurityToken).size(), 45u);
}

TEST(ResultCodesTest, FacilityIgnoresTheSignBit) {
  // The upper half is 0xffff; dropping the sign bit leaves 0x7fff.
  EXPECT_EQ(GetResultFacility(static_cast<result_code_t>(0xffffffffu)), 0x7fffu);
  // 0x80060005 gives facility 6, and the number 5 in the low half plays no part. Codes of this
  // facility have no names of their own, as 0x80060002 shows among the unnamed ones.
  EXPECT_EQ(GetResultFacility(static_cast<result_code_t>(0x80060005u)), kFacilityErrno);
  // eNetworkError is 0x80010116, which gives 1, and eUnexpected is 0x80000040, which gives 0.
  EXPECT_EQ(GetResultFacility(eNetworkError), kFacilityPlatform);
  EXPECT_EQ(GetResultFacility(eUnexpected), kFacilityCommon);
}

}  // namespace
}  // namespace tova
