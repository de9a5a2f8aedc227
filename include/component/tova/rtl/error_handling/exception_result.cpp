/*
 * Turns the properties stored in an exception into one result code by a chain of lookups in which
 * the first usable property decides. Each lookup goes through FindOfKind, so a property stored
 * with another kind or without a value block counts as missing and the next source is tried. An
 * errno value is then mapped by table or by formula, and a loader text by its prefix. Nothing is
 * cached, so a call reflects the properties as they are at that moment.
 */
#include "tova/rtl/error_handling/exception_result.h"

#include <cstring>

#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/error_handling/property_info.h"
#include "tova/rtl/result_codes.h"

namespace tova {

namespace {

// The value under `key` when it has the kind `kind` and a block; else null.
const detail::PropertyValue* FindOfKind(const exception& e, basic_string_view key,
                                        detail::PropertyKind kind) noexcept {
  const detail::PropertyValue* value = detail::FindProperty(e, key);
  if (value == nullptr || value->value == nullptr) return nullptr;
  return value->kind == static_cast<uint32_t>(kind) ? value : nullptr;
}

template <typename T>
T ReadValue(const detail::PropertyValue& value) noexcept {
  // Copying the bytes out avoids reading the raw block through a pointer of the wrong type; the
  // kind check in the caller ensures that the block holds a value of this size.
  T result;
  std::memcpy(&result, value.value, sizeof(result));
  return result;
}

}  // namespace

namespace detail {

result_code_t ErrnoToResult(int32_t error) noexcept {
  switch (error) {
    case 0:
      return sOk;
    case 1:
      return eAccessDenied;  // EPERM
    case 2:
      return eFileNotFound;  // ENOENT
    case 5:
      return eMediaError;  // EIO
    case 8:
      return eSystemImageBadFormat;  // ENOEXEC
    case 9:
      return eInvalidHandle;  // EBADF
    case 12:
      return eOutOfMemory;  // ENOMEM
    case 13:
      return eAccessDenied;  // EACCES
    case 16:
      return eLocked;  // EBUSY
    case 17:
      return eAlreadyExists;  // EEXIST
    case 20:
      return ePathNotFound;  // ENOTDIR
    case 22:
      return eInvalidArgument;  // EINVAL
    case 26:
      return eLocked;  // ETXTBSY
    case 27:
      return eFileIsTooBig;  // EFBIG
    case 28:
      return eOutOfSpace;  // ENOSPC
    case 36:
      return eInvalidSize;  // ENAMETOOLONG
    case 40:
      return eInvalidState;  // ELOOP
    case 75:
      return eBufferTooSmall;  // EOVERFLOW
    default:
      break;
  }
  // Values without a table entry go into the low 16 bits of the code: 110 gives 0x8006006E. Larger
  // or negative values would spill into the upper half, so they are turned away first.
  if (error < 0 || error > 65535) return eUnspecifiedPlatformError;
  if (error == 65535) return eSymbolNotFound;
  return static_cast<result_code_t>(0x80060000u + static_cast<uint32_t>(error));
}

result_code_t ModuleResultToResult(const exception& e) noexcept {
  const PropertyValue* value =
      FindOfKind(e, property_keys::OsModuleResult::view(), PropertyKind::String8);
  if (value == nullptr) return eExceptionHasNoResultCode;
  const string8_t& text = *static_cast<const string8_t*>(value->value);
  if (text.empty()) return sOk;
  static constexpr basic_string_view kUndefinedSymbol = "undefined symbol:";
  if (text.view().substr(0, kUndefinedSymbol.size()) == kUndefinedSymbol) return eSymbolNotFound;
  return eUnspecifiedPlatformError;
}

}  // namespace detail

result_code_t GetExceptionResult(const exception& e) noexcept {
  if (const detail::PropertyValue* value =
          FindOfKind(e, property_keys::Result::view(), detail::PropertyKind::Int32)) {
    // Returned even when it is a success code; a stored sOk ends the search and the errno value is
    // not consulted.
    return ReadValue<result_code_t>(*value);
  }
  if (const detail::PropertyValue* value =
          FindOfKind(e, property_keys::OsResult::view(), detail::PropertyKind::UInt32)) {
    // A stored value above 0x7FFFFFFF becomes negative here and ends as eUnspecifiedPlatformError.
    return detail::ErrnoToResult(static_cast<int32_t>(ReadValue<uint32_t>(*value)));
  }
  return detail::ModuleResultToResult(e);
}

}  // namespace tova
