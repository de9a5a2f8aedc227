/*
 * Converts the content of one ASN.1 element into a variant whose kind follows from the tag number.
 * ConvertPrimitive takes the content span, settles empty strings first, and then hands over to one
 * converter per type; times and object identifiers go to their own modules. The converters here
 * build their result in a local object on the variant's allocator and store it at the end, so
 * their failures leave the variant unchanged.
 */
#include "source/component/ssl/detail/ber_values.h"

#include "source/component/ssl/detail/ber_time.h"
#include "source/component/ssl/detail/oid_text.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace {

using tova::types::variant_t;
using Bytes = variant_t::bytes_t;

// The width of the variant's int64; longer integers are stored as bytes instead.
constexpr size_t kMaxInt64Octets = 8;
constexpr uint32_t kMaxUnusedBits = 7;

void SetBytes(const ByteSpan& content, variant_t& value) {
  Bytes bytes(value.allocator());
  bytes.append(content.begin, content.end);
  value.set_bytes(std::move(bytes));
}

result_code_t ConvertInteger(const ByteSpan& content, variant_t& value) {
  // Must come first, since the sign is taken from the first octet.
  if (content.empty()) return tova::eInvalidSize;
  if (content.size() > kMaxInt64Octets) {
    // Keeps the octets in encoded big-endian order. This also covers an unsigned 64-bit number
    // with its top bit set, which needs a leading 00 and so nine octets.
    SetBytes(content, value);
    return tova::sOk;
  }
  // Sign-extend from the first octet, then shift in the rest.
  uint64_t number = (content.begin[0] & 0x80) != 0 ? ~uint64_t{0} : 0;
  // FF 7F starts from all ones and ends as -129, while 00 80 starts from 0 and gives 128. With
  // eight octets the starting value is shifted out completely.
  for (const uint8_t* p = content.begin; p < content.end; ++p) number = (number << 8) | *p;
  value.set_int64(static_cast<int64_t>(number));
  return tova::sOk;
}

// Swaps the two halves, then pairs of bits, then neighbouring bits. 0xA0 becomes 0x0A, stays 0x0A
// after the pairs, and ends as 0x05.
uint8_t ReverseBits(uint8_t octet) {
  octet = static_cast<uint8_t>((octet & 0xF0) >> 4 | (octet & 0x0F) << 4);
  octet = static_cast<uint8_t>((octet & 0xCC) >> 2 | (octet & 0x33) << 2);
  return static_cast<uint8_t>((octet & 0xAA) >> 1 | (octet & 0x55) << 1);
}

// Bit n of the string becomes bit n mod 8 of byte n div 8; unused bits are cleared.
result_code_t ConvertBitString(const Reader& reader, const ByteSpan& content, variant_t& value) {
  Bytes bytes(value.allocator());
  // The first octet counts the unused bits, so the string needs a second one to hold any bits;
  // shorter content gives an empty byte vector.
  if (content.size() >= 2) {
    if (reader.constructed) return tova::eNotSupported;
    const uint32_t unusedBits = content.begin[0];
    if (unusedBits > kMaxUnusedBits) return tova::eInvalidSize;
    bytes.reserve(content.size() - 1);
    for (const uint8_t* p = content.begin + 1; p < content.end; ++p) {
      bytes.push_back(ReverseBits(*p));
    }
    // Unused bits are the low ones in the encoding and lie at the top after the reversal. Content
    // 05 A0 has five of them: 0xA0 turns into 0x05, and the mask 0xFF >> 5 = 0x07 keeps bits 0 to
    // 2. The size test above guarantees that there is a last byte.
    bytes.back() &= static_cast<unsigned char>(0xFF >> unusedBits);
  }
  value.set_bytes(std::move(bytes));
  return tova::sOk;
}

// Segments of a constructed OCTET STRING: primitive OCTET STRINGs closed by end-of-contents.
result_code_t ConvertOctetSegments(const Reader& reader, variant_t& value) {
  Reader segment;
  // The level covers the content including its end-of-contents octets, which are then read as an
  // element of tag 0 and length 0.
  ResetReader(segment, reader.position, reader.elementEnd);
  result_code_t rc = ReadElementHeader(segment);
  Bytes bytes(value.allocator());
  while (rc == tova::sOk) {
    if (segment.tag == kTagEndOfContents) {
      if (segment.length != 0) return tova::eNotSupported;
      // Only the closing element stores the result: segments 04 02 01 02 and 04 01 03 followed by
      // 00 00 give the bytes 01 02 03.
      value.set_bytes(std::move(bytes));
      return tova::sOk;
    }
    if (segment.tagClass != kClassUniversal || segment.constructed ||
        segment.tag != kTagOctetString) {
      return tova::eNotSupported;
    }
    // After a header read, segment.position is the segment's first content octet.
    bytes.append(segment.position, segment.elementEnd);
    rc = ReadNextElementHeader(segment);
  }
  return rc;
}

// One UTF-8 sequence at `p` (before `end`): its length in octets, or 0 for a lead octet of
// another form or a sequence cut short. Continuation octets give their low six bits.
size_t DecodeUtf8(const uint8_t* p, const uint8_t* end, uint32_t& code) {
  const uint8_t lead = *p;
  size_t octets = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    code = lead & 0x1Fu;
    octets = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    code = lead & 0x0Fu;
    octets = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    code = lead & 0x07u;
    octets = 4;
  } else {
    return 0;
  }
  // Checked before the continuation octets are read, so a sequence cut short never reads past the
  // end.
  if (octets > static_cast<size_t>(end - p)) return 0;
  for (size_t i = 1; i < octets; ++i) code = code << 6 | (p[i] & 0x3Fu);
  return octets;
}

// Two passes over UTF-8: check and count UTF-16 units, then write them.
result_code_t ConvertUtf8(const ByteSpan& content, variant_t& value) {
  size_t units = 0;
  uint32_t code = 0;
  for (const uint8_t* p = content.begin; p < content.end;) {
    const size_t octets = DecodeUtf8(p, content.end, code);
    // The upper limit matters for the second pass too: a larger code would not fit a surrogate
    // pair.
    if (octets == 0 || code > 0x10FFFF) return tova::eInvalidArgument;
    units += code >= 0x10000 ? 2 : 1;
    p += octets;
  }
  tova::string16_t text(value.allocator());
  text.reserve(units);
  for (const uint8_t* p = content.begin; p < content.end;) {
    // Needs no check, as the first pass accepted the same octets. A result of 0 here would keep
    // the loop from advancing.
    p += DecodeUtf8(p, content.end, code);
    if (code >= 0x10000) {
      // Splits a code above U+FFFF into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
      // give D83D and lower ten bits DE00.
      code -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
  }
  value.set_string16(std::move(text));
  return tova::sOk;
}

// Big-endian 16-bit units; an odd last octet is ignored.
void ConvertBmp(const ByteSpan& content, variant_t& value) {
  tova::string16_t text(value.allocator());
  const size_t units = content.size() / 2;
  text.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    // The first octet is the high half, so 20 AC becomes U+20AC.
    text.push_back(static_cast<char16_t>(content.begin[2 * i] << 8 | content.begin[2 * i + 1]));
  }
  value.set_string16(std::move(text));
}

void SetString8(const ByteSpan& content, variant_t& value) {
  // The octets are taken over as they are, with no character set conversion.
  tova::string8_t text(reinterpret_cast<const char*>(content.begin), content.size(),
                       value.allocator());
  value.set_string8(std::move(text));
}

bool IsEightBitString(uint32_t tag) {
  // The universal tag numbers of the two time types lie between these ranges, which is why there
  // are two.
  return (tag >= kTagNumericString && tag <= kTagIa5String) ||
         (tag >= kTagGraphicString && tag <= kTagGeneralString);
}

// Texts and byte vectors of empty content are empty, whatever the constructed flag.
bool SetEmptyText(uint32_t tag, variant_t& value) {
  if (tag == kTagBitString || tag == kTagOctetString) {
    value.set_bytes(Bytes(value.allocator()));
  } else if (tag == kTagUtf8String || tag == kTagBmpString) {
    value.set_string16(tova::string16_t(value.allocator()));
  } else if (IsEightBitString(tag)) {
    value.set_string8(tova::string8_t(value.allocator()));
  } else {
    // Tells ConvertPrimitive to go on to its switch, where an empty BOOLEAN or INTEGER is an error
    // and an empty NULL is valid.
    return false;
  }
  return true;
}

}  // namespace

result_code_t ConvertPrimitive(const Reader& reader, variant_t& value) {
  ByteSpan content;
  const result_code_t rc = GetContentSpan(reader, content);
  if (rc != tova::sOk) return rc;
  const uint32_t tag = reader.tag;
  // Has to precede the switch, whose branches refuse some constructed strings even when they are
  // empty.
  if (content.empty() && SetEmptyText(tag, value)) return tova::sOk;
  switch (tag) {
    case kTagBoolean:
      if (content.size() != 1) return tova::eInvalidSize;
      // Any non-zero octet counts as true, not only FF.
      value.set_bool(content.begin[0] != 0);
      return tova::sOk;
    case kTagInteger:
    case kTagEnumerated:
      return ConvertInteger(content, value);
    case kTagBitString:
      return ConvertBitString(reader, content, value);
    case kTagOctetString:
      if (reader.constructed) return ConvertOctetSegments(reader, value);
      SetBytes(content, value);
      return tova::sOk;
    case kTagNull:
      if (!content.empty()) return tova::eInvalidSize;
      value.clear();
      return tova::sOk;
    case kTagObjectIdentifier:
      return FormatOid(content.begin, content.end, value);
    case kTagUtf8String:
      if (reader.constructed) return tova::eNotImplemented;
      return ConvertUtf8(content, value);
    case kTagUtcTime:
      // ParseTime takes the reader, not the span, because it checks the constructed flag itself.
      return ParseTime(reader, false, value);
    case kTagGeneralizedTime:
      return ParseTime(reader, true, value);
    case kTagBmpString:
      if (reader.constructed) return tova::eNotImplemented;
      ConvertBmp(content, value);
      return tova::sOk;
    default:
      break;
  }
  // Tested after the switch because these types are recognised by tag ranges rather than single
  // values.
  if (!IsEightBitString(tag)) return tova::eNotSupported;
  if (reader.constructed) return tova::eNotImplemented;
  SetString8(content, value);
  return tova::sOk;
}

}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel
