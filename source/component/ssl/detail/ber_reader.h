// Element reader for BER and DER encodings: decodes identifier and length octets (high tag
// numbers, short, long and indefinite lengths) one level at a time and hands out the current
// element's content. The bytes are the caller's, are never copied and must outlive the
// readers over them. Every step is checked against the end of its level, so any bytes are
// safe to read. A reader is a plain value used by one thread; readers over the same bytes may
// be used on different threads. Nothing here throws.
//
// A walk over one level:
//   Reader level;
//   ResetReader(level, begin, end);
//   for (result_code_t rc = ReadElementHeader(level); rc == tova::sOk;
//        rc = ReadNextElementHeader(level)) { ... GetContentSpan / GetChildReader ... }
// The walk ends with tova::eNotFound at the end of the level, or with a header error.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_BER_READER_H_
#define SOURCE_COMPONENT_SSL_DETAIL_BER_READER_H_

#include <cstddef>
#include <cstdint>

#include "host_api/tova/types.h"

namespace ostrel {
namespace mardel {
namespace asn1 {

using tova::result_code_t;

// [begin, end) of the caller's bytes.
struct ByteSpan {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;

  size_t size() const noexcept { return static_cast<size_t>(end - begin); }
  bool empty() const noexcept { return begin == end; }
};

// Identifier classes (the two top bits of the first identifier octet).
constexpr uint32_t kClassUniversal = 0;
constexpr uint32_t kClassApplication = 1;
constexpr uint32_t kClassContextSpecific = 2;
constexpr uint32_t kClassPrivate = 3;

// The state of one level. Read the header fields through the accessors below: they answer 0
// (false) while the reader has no current element.
struct Reader {
  const uint8_t* levelBegin = nullptr;  // null when the reader is cleared (no level)
  const uint8_t* levelEnd = nullptr;
  // Where the next header is read; after a header read, the current element's first content
  // octet.
  const uint8_t* position = nullptr;
  // The current element's first identifier octet; the level end while there is none.
  const uint8_t* elementStart = nullptr;
  const uint8_t* elementEnd = nullptr;  // one past the current element's last content octet
  uint32_t tagClass = 0;
  uint32_t tag = 0;
  bool constructed = false;
  uint32_t length = 0;  // content length in octets
};

// Sets the level to [begin, end) with the position at its start and no current element.
// A null `begin` clears the reader.
void ResetReader(Reader& reader, const uint8_t* begin, const uint8_t* end) noexcept;
// No level, no current element, every header field 0.
void ClearReader(Reader& reader) noexcept;

// The reader has a level.
inline bool HasLevel(const Reader& reader) noexcept { return reader.levelBegin != nullptr; }
// The reader has a level and stands on an element.
inline bool HasElement(const Reader& reader) noexcept {
  return reader.levelBegin != nullptr && reader.elementStart < reader.levelEnd;
}

// Header fields of the current element; 0 (false) without one.
inline uint32_t ElementClass(const Reader& reader) noexcept {
  return HasElement(reader) ? reader.tagClass : 0;
}
inline uint32_t ElementTag(const Reader& reader) noexcept {
  return HasElement(reader) ? reader.tag : 0;
}
inline bool ElementConstructed(const Reader& reader) noexcept {
  return HasElement(reader) && reader.constructed;
}
inline uint32_t ElementLength(const Reader& reader) noexcept {
  return HasElement(reader) ? reader.length : 0;
}

// Identifier octets at `position`, which must not lie past `levelEnd`. Writes the class, tag
// number (0 when it needs more than four octets), constructed flag and the position after
// the identifier. tova::eBufferTooSmall when the octets run to the level end.
result_code_t DecodeIdentifier(const uint8_t* levelEnd, const uint8_t*& position,
                               uint32_t& tagClass, uint32_t& tag, bool& constructed) noexcept;

// Length octets at `position` (not past `levelEnd`) of the element whose identifier starts
// at `elementStart`. Writes the content length and the position of the first content octet.
// An indefinite length is measured to the matching end-of-contents octets, which it
// includes. Errors: tova::eBufferTooSmall (octets, or the first content octet after a long
// form, at the level end), tova::eNotSupported (long form of more than 4 octets),
// tova::eUnexpected (malformed indefinite-length content).
result_code_t DecodeLength(const uint8_t* elementStart, const uint8_t* levelEnd,
                           const uint8_t*& position, uint32_t& length) noexcept;

// Reads the header at the reader's position; on success the reader stands on that element
// with the position on its first content octet. tova::eNotFound at the end of the level;
// the errors of DecodeIdentifier and DecodeLength; tova::eInvalidSize when the content runs
// past the level end. After a failure the reader has no current element.
result_code_t ReadElementHeader(Reader& reader) noexcept;

// Steps past the current element and reads the next header. Without a current element:
// tova::eInvalidState (and the reader stays as it is).
result_code_t ReadNextElementHeader(Reader& reader) noexcept;

// Makes `child` a reader over the current element's content, standing on its first element.
// When that header cannot be read (empty or malformed content) the child is cleared and the
// result is still tova::sOk. No level or no current element: tova::eInvalidState.
result_code_t GetChildReader(const Reader& reader, Reader& child) noexcept;

// [position, element end): the current element's content. tova::eInvalidState without one.
result_code_t GetContentSpan(const Reader& reader, ByteSpan& span) noexcept;
// [element start, element end): the whole current element. tova::eInvalidState without one.
result_code_t GetElementSpan(const Reader& reader, ByteSpan& span) noexcept;

}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_BER_READER_H_
