/*
 * Steps through BER elements one level at a time. ReadElementHeader decodes an identifier and a
 * length at the reader's position and, on success, records where the element starts and ends and
 * moves the position to its content; ReadNextElementHeader then continues from the recorded end.
 * GetChildReader opens a new level over the content. An element counts as current only while
 * elementStart lies before levelEnd, so code that changes these fields must keep that test true to
 * the state.
 */
#include "source/component/ssl/detail/ber_reader.h"

#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace {

constexpr uint8_t kIndefiniteLength = 0x80;
// Four octets fill the 32-bit result of ReadBigEndian; a fifth would shift the first one out.
constexpr uint32_t kMaxLengthOctets = 4;
// Four octets of seven bits make 28 bits, which fit the 32-bit tag number.
constexpr uint32_t kMaxTagOctets = 4;

// Bytes left from `position` to `end`; 0 when the position lies at or past the end.
size_t BytesLeft(const uint8_t* position, const uint8_t* end) noexcept {
  return position < end ? static_cast<size_t>(end - position) : 0;
}

// The big-endian number in `count` octets at `position`; the caller checked the bounds.
uint32_t ReadBigEndian(const uint8_t* position, uint32_t count) noexcept {
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; ++i) value = (value << 8) | position[i];
  return value;
}

// Measures indefinite-length content: from the element's first identifier octet, steps over
// element headers and definite contents, counting open levels, until the level opened by
// the element itself is closed by its end-of-contents octets. Iterative and bounded by
// `levelEnd`. Writes the position just after those octets.
result_code_t ScanIndefiniteContent(const uint8_t* elementStart, const uint8_t* levelEnd,
                                    const uint8_t*& scanEnd) noexcept {
  const uint8_t* p = elementStart;
  size_t openLevels = 0;
  // The first pass reads the element's own header and opens level 1, which is why the test stands
  // at the end. For 30 80 02 01 05 00 00, the INTEGER is stepped over, 00 00 brings the count back
  // to 0, and scanEnd lies seven octets after the start.
  do {
    const uint8_t* identifier = p;
    uint32_t tagClass = 0;
    uint32_t tag = 0;
    bool constructed = false;
    if (DecodeIdentifier(levelEnd, p, tagClass, tag, constructed) != tova::sOk) {
      return tova::eUnexpected;
    }
    if (BytesLeft(p, levelEnd) == 0) return tova::eUnexpected;
    const uint8_t lengthOctet = *p++;
    if (*identifier == 0 && lengthOctet == 0) {
      // Keeps the unsigned count from wrapping below zero.
      if (openLevels == 0) return tova::eUnexpected;
      --openLevels;
      // In a do-while loop this jumps to the condition, so closing the outermost level ends the
      // scan.
      continue;
    }
    if (lengthOctet == kIndefiniteLength) {
      // Nested content is not skipped as a block, since its length is unknown; the following
      // passes walk through its elements.
      ++openLevels;
      continue;
    }
    size_t length = lengthOctet;
    if (lengthOctet > kIndefiniteLength) {
      const uint32_t count = lengthOctet & 0x7f;
      if (count > kMaxLengthOctets || count > BytesLeft(p, levelEnd)) return tova::eUnexpected;
      length = ReadBigEndian(p, count);
      p += count;
    }
    // Compared with the octets left before the pointer moves, so p never passes levelEnd.
    if (length > BytesLeft(p, levelEnd)) return tova::eUnexpected;
    p += length;
  } while (openLevels != 0);
  scanEnd = p;
  return tova::sOk;
}

}  // namespace

void ResetReader(Reader& reader, const uint8_t* begin, const uint8_t* end) noexcept {
  ClearReader(reader);
  // The reader is already cleared here, so a null begin or reversed bounds leave it without a
  // level. An empty range is accepted and gives a level with no elements.
  if (begin == nullptr || end < begin) return;
  reader.levelBegin = begin;
  reader.levelEnd = end;
  reader.position = begin;
  // Equal to levelEnd, which is how HasElement recognises that there is no current element yet.
  reader.elementStart = end;
  reader.elementEnd = end;
}

void ClearReader(Reader& reader) noexcept { reader = Reader(); }

result_code_t DecodeIdentifier(const uint8_t* levelEnd, const uint8_t*& position,
                               uint32_t& tagClass, uint32_t& tag, bool& constructed) noexcept {
  // Works on a copy, so the caller's position moves only on success; tagClass and constructed may
  // already be overwritten when a later octet is missing.
  const uint8_t* p = position;
  if (BytesLeft(p, levelEnd) == 0) return tova::eBufferTooSmall;
  const uint8_t first = *p++;
  tagClass = first >> 6;
  constructed = (first & 0x20) != 0;
  if ((first & 0x1f) != 0x1f) {
    tag = first & 0x1f;
    position = p;
    return tova::sOk;
  }
  // High tag form: seven bits per octet, with the top bit set on all but the last. 9F 81 01 gives
  // class 2, primitive, and tag (1 << 7) | 1 = 129.
  uint32_t number = 0;
  uint32_t octets = 0;
  uint8_t octet = 0;
  do {
    if (BytesLeft(p, levelEnd) == 0) return tova::eBufferTooSmall;
    octet = *p++;
    // Tag numbers that need more than four octets read as 0.
    number = ++octets <= kMaxTagOctets ? (number << 7) | (octet & 0x7f) : 0;
  } while ((octet & 0x80) != 0);
  tag = number;
  position = p;
  return tova::sOk;
}

result_code_t DecodeLength(const uint8_t* elementStart, const uint8_t* levelEnd,
                           const uint8_t*& position, uint32_t& length) noexcept {
  const uint8_t* p = position;
  if (BytesLeft(p, levelEnd) == 0) return tova::eBufferTooSmall;
  const uint8_t first = *p++;
  if (first < kIndefiniteLength) {
    length = first;
    position = p;
    return tova::sOk;
  }
  if (first > kIndefiniteLength) {
    // The low seven bits count the length octets that follow: 82 01 00 means two octets and a
    // length of 256.
    const uint32_t count = first & 0x7f;
    if (count > kMaxLengthOctets) return tova::eNotSupported;
    // The length octets and the first content octet must lie before the level end.
    if (count >= BytesLeft(p, levelEnd)) return tova::eBufferTooSmall;
    length = ReadBigEndian(p, count);
    position = p + count;
    return tova::sOk;
  }
  // The scan starts again from the identifier so that this element's own header opens the
  // outermost level.
  const uint8_t* scanEnd = nullptr;
  const result_code_t rc = ScanIndefiniteContent(elementStart, levelEnd, scanEnd);
  if (rc != tova::sOk) return rc;
  if (BytesLeft(p, levelEnd) == 0 || scanEnd < p) return tova::eUnexpected;
  // Counted from the first content octet: in 30 80 02 01 05 00 00 this is 5, three for the INTEGER
  // and two for the end-of-contents octets.
  const size_t measured = static_cast<size_t>(scanEnd - p);
  // A size_t may be wider than the 32-bit length field, so a larger count is refused before the
  // cast.
  if (measured > UINT32_MAX) return tova::eUnexpected;
  length = static_cast<uint32_t>(measured);
  position = p;
  return tova::sOk;
}

result_code_t ReadElementHeader(Reader& reader) noexcept {
  reader.tag = 0;
  // Drops the current element first, so each error return below leaves the reader without one. The
  // position is changed only on success.
  reader.elementStart = reader.levelEnd;
  if (!HasLevel(reader) || BytesLeft(reader.position, reader.levelEnd) == 0) {
    return tova::eNotFound;
  }
  const uint8_t* p = reader.position;
  uint32_t tag = 0;
  result_code_t rc = DecodeIdentifier(reader.levelEnd, p, reader.tagClass, tag, reader.constructed);
  if (rc != tova::sOk) return rc;
  rc = DecodeLength(reader.position, reader.levelEnd, p, reader.length);
  if (rc != tova::sOk) return rc;
  // Checked before elementEnd is computed, which keeps that pointer within the level.
  if (reader.length > BytesLeft(p, reader.levelEnd)) return tova::eInvalidSize;
  reader.tag = tag;
  reader.elementStart = reader.position;
  reader.elementEnd = p + reader.length;
  reader.position = p;
  return tova::sOk;
}

result_code_t ReadNextElementHeader(Reader& reader) noexcept {
  if (!HasElement(reader)) return tova::eInvalidState;
  // Skips the whole content, nested elements included. After an indefinite length the end already
  // lies behind the end-of-contents octets.
  reader.position = reader.elementEnd;
  return ReadElementHeader(reader);
}

result_code_t GetChildReader(const Reader& reader, Reader& child) noexcept {
  if (!HasElement(reader)) return tova::eInvalidState;
  // Both bounds are held in locals before child is written, so reader and child may be the same
  // object.
  const uint8_t* begin = reader.position;
  const uint8_t* end = reader.elementEnd;
  ResetReader(child, begin, end);
  if (ReadElementHeader(child) != tova::sOk) ClearReader(child);
  return tova::sOk;
}

result_code_t GetContentSpan(const Reader& reader, ByteSpan& span) noexcept {
  if (!HasElement(reader)) return tova::eInvalidState;
  // While there is a current element, the position stands on its first content octet, not on a
  // header.
  span.begin = reader.position;
  span.end = reader.elementEnd;
  return tova::sOk;
}

result_code_t GetElementSpan(const Reader& reader, ByteSpan& span) noexcept {
  if (!HasElement(reader)) return tova::eInvalidState;
  span.begin = reader.elementStart;
  span.end = reader.elementEnd;
  return tova::sOk;
}

}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel
