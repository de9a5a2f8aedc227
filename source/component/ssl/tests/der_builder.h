// Test helpers: builds DER encodings (and deliberately wrong ones) as byte strings, and holds
// them in heap blocks of exactly their size so that the sanitizers catch any read past the end.
#ifndef SOURCE_COMPONENT_SSL_TESTS_DER_BUILDER_H_
#define SOURCE_COMPONENT_SSL_TESTS_DER_BUILDER_H_

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {
namespace mardel {
namespace ssl {
namespace testing {
namespace der {

// Bytes from hex text such as "30 00 05 00"; blanks are ignored.
inline std::string Hex(std::string_view hex) {
  std::string out;
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      out.push_back(static_cast<char>(high << 4 | digit));
      high = -1;
    }
  }
  return out;
}

// Identifier octet, definite length (short or long form), content.
inline std::string Tlv(uint8_t identifier, std::string_view content) {
  std::string out(1, static_cast<char>(identifier));
  const size_t size = content.size();
  if (size < 0x80) {
    out.push_back(static_cast<char>(size));
  } else {
    std::string length;
    for (size_t n = size; n != 0; n >>= 8) length.insert(length.begin(), static_cast<char>(n));
    out.push_back(static_cast<char>(0x80 | length.size()));
    out += length;
  }
  out.append(content.data(), content.size());
  return out;
}

inline std::string Concat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) out += part;
  return out;
}
inline std::string Sequence(std::initializer_list<std::string> parts) {
  return Tlv(0x30, Concat(parts));
}
inline std::string Set(std::initializer_list<std::string> parts) {
  return Tlv(0x31, Concat(parts));
}
// Constructed context-specific [n] (explicit tagging).
inline std::string Explicit(uint8_t n, std::string_view inner) { return Tlv(0xA0 | n, inner); }

// Minimal two's-complement INTEGER.
inline std::string Integer(int64_t value) {
  std::string content;
  uint64_t bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i, bits >>= 8) content.insert(content.begin(), static_cast<char>(bits));
  while (content.size() > 1) {
    const uint8_t first = static_cast<uint8_t>(content[0]);
    const uint8_t second = static_cast<uint8_t>(content[1]);
    if ((first == 0x00 && second < 0x80) || (first == 0xFF && second >= 0x80)) {
      content.erase(0, 1);
    } else {
      break;
    }
  }
  return Tlv(0x02, content);
}

// OBJECT IDENTIFIER content octets of a dotted text with at least two arcs.
inline std::string OidContent(std::string_view dotted) {
  std::vector<uint64_t> arcs(1, 0);
  for (char c : dotted) {
    if (c == '.') {
      arcs.push_back(0);
    } else {
      arcs.back() = arcs.back() * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  std::string out;
  arcs[1] += arcs[0] * 40;
  for (size_t i = 1; i < arcs.size(); ++i) {
    std::string group(1, static_cast<char>(arcs[i] & 0x7F));
    for (uint64_t v = arcs[i] >> 7; v != 0; v >>= 7) {
      group.insert(group.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    }
    out += group;
  }
  return out;
}
inline std::string Oid(std::string_view dotted) { return Tlv(0x06, OidContent(dotted)); }

inline std::string Utf8String(std::string_view text) { return Tlv(0x0C, text); }
inline std::string PrintableString(std::string_view text) { return Tlv(0x13, text); }
inline std::string TeletexString(std::string_view bytes) { return Tlv(0x14, bytes); }
inline std::string OctetString(std::string_view bytes) { return Tlv(0x04, bytes); }
inline std::string Boolean(bool value) { return Tlv(0x01, std::string(1, value ? '\xFF' : 0)); }
inline std::string BmpString(std::u16string_view units) {
  std::string content;
  for (char16_t unit : units) {
    content.push_back(static_cast<char>(unit >> 8));
    content.push_back(static_cast<char>(unit & 0xFF));
  }
  return Tlv(0x1E, content);
}

inline const char* const kCommonName = "2.5.4.3";
inline const char* const kOrganizationName = "2.5.4.10";
inline const char* const kCountryName = "2.5.4.6";

inline std::string Attribute(std::string_view type, const std::string& value) {
  return Sequence({Oid(type), value});
}
// A Name with one attribute in each RelativeDistinguishedName.
inline std::string Name(std::initializer_list<std::pair<const char*, std::string>> attributes) {
  std::string rdns;
  for (const auto& attribute : attributes) {
    rdns += Set({Attribute(attribute.first, attribute.second)});
  }
  return Tlv(0x30, rdns);
}

inline std::string Extension(std::string_view id, std::optional<bool> critical,
                             const std::string& value) {
  std::string content = Oid(id);
  if (critical.has_value()) content += Boolean(*critical);
  content += OctetString(value);
  return Tlv(0x30, content);
}

// The fields of a certificate, each a whole encoding, with defaults that read well. `version`
// empty means no [0] element (version 1); `trailing` follows subjectPublicKeyInfo.
struct Certificate {
  std::string version = Explicit(0, Integer(2));
  std::string serialNumber = Integer(0x1234);
  std::string signature = Sequence({Oid("1.2.840.10045.4.3.2")});
  std::string issuer = Name({{kCommonName, PrintableString("Test Issuer")}});
  std::string validity = Sequence({Tlv(0x17, "260101000000Z"), Tlv(0x17, "270101000000Z")});
  std::string subject = Name({{kOrganizationName, PrintableString("Test Org")},
                              {kCommonName, Utf8String("subject.example")}});
  std::string subjectPublicKeyInfo =
      Sequence({Sequence({Oid("1.2.840.10045.2.1")}), Tlv(0x03, std::string("\x00\x04", 2))});
  std::string trailing;

  std::string TbsCertificate() const {
    return Tlv(0x30, version + serialNumber + signature + issuer + validity + subject +
                         subjectPublicKeyInfo + trailing);
  }
  std::string Encode() const {
    return Sequence({TbsCertificate(), signature, Tlv(0x03, std::string("\x00\x01", 2))});
  }
};

}  // namespace der

// A copy of `bytes` in a heap block of exactly its size (one byte block when empty, so that
// begin() is never null).
class ExactBytes {
 public:
  explicit ExactBytes(std::string_view bytes)
      : m_size(bytes.size()), m_bytes(new uint8_t[bytes.empty() ? 1 : bytes.size()]) {
    if (!bytes.empty()) std::memcpy(m_bytes.get(), bytes.data(), bytes.size());
  }
  const uint8_t* begin() const { return m_bytes.get(); }
  const uint8_t* end() const { return m_bytes.get() + m_size; }
  size_t size() const { return m_size; }

 private:
  size_t m_size;
  std::unique_ptr<uint8_t[]> m_bytes;
};

}  // namespace testing
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_TESTS_DER_BUILDER_H_
