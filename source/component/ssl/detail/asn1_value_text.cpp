/*
 * Turns the value or the content octets of the element an iterator stands on into text.
 * ConvertToString fetches the value and passes it to VariantToUtf8, which picks the route by
 * string width; narrow text goes through AppendSanitizedUtf8 and its helper DecodeGroup, so it
 * comes out as well-formed UTF-8 whatever bytes went in. The other readers skip that step. Each
 * reader checks the iterator's result code before it touches the caller's string.
 */
#include "source/component/ssl/detail/asn1_value_text.h"

#include "tova/rtl/result_codes.h"
#include "utils/hex.h"
#include "utils/utf.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
// Decodes the group that starts with lead byte bytes[i] (0xC0..0xF7) and moves i past it.
char32_t DecodeGroup(std::string_view bytes, size_t& i) {
  const uint8_t lead = static_cast<uint8_t>(bytes[i]);
  const size_t wanted = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // Both tables are indexed by the number of continuation bytes, which is at least 1, so entry 0
  // only fills the place. C0 80 decodes to 0, below kMinimum[1], and is rejected as over-long.
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  static constexpr uint8_t kLeadMask[] = {0, 0x1F, 0x0F, 0x07};
  // Needs i below bytes.size(), or the unsigned subtraction would wrap; the loop in
  // AppendSanitizedUtf8 ensures it.
  const size_t available = bytes.size() - i - 1;
  const size_t taken = wanted < available ? wanted : available;
  bool wellFormed = taken == wanted;
  // For E2 82 AC the mask leaves 2, and two six-bit shifts below give 0x20AC.
  char32_t cp = lead & kLeadMask[wanted];
  for (size_t k = 1; k <= taken; ++k) {
    const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
    if ((next & 0xC0) != 0x80) wellFormed = false;
    cp = (cp << 6) | (next & 0x3F);
  }
  i += 1 + taken;
  if (!wellFormed || cp < kMinimum[wanted] || IsSurrogate(cp) || cp > 0x10FFFF) {
    return kReplacement;
  }
  return cp;
}

}  // namespace

void AppendSanitizedUtf8(std::string_view bytes, std::string& out) {
  // Only a first estimate: a single bad byte grows into the three bytes of U+FFFD.
  out.reserve(out.size() + bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t lead = static_cast<uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
    } else if (lead < 0xC0 || lead >= 0xF8) {
      utils::AppendUtf8(kReplacement, out);
      ++i;
    } else {
      utils::AppendUtf8(DecodeGroup(bytes, i), out);
    }
  }
}

result_code_t VariantToUtf8(const tova::types::variant_t& value, std::string& text) {
  // Built aside so that the caller's text keeps its old content when the kind is not supported.
  std::string converted;
  if (const tova::string8_t* narrow = value.get_if_string8()) {
    AppendSanitizedUtf8(narrow->view(), converted);
  } else if (const tova::string16_t* wide = value.get_if_string16()) {
    utils::AppendUtf16AsUtf8(wide->view(), converted);
  } else {
    return tova::eNotSupported;
  }
  text = std::move(converted);
  return tova::sOk;
}

result_code_t ConvertToString(const ISslAsn1Iterator& iterator, std::string& text) {
  tova::types::variant_t value;
  const result_code_t result = iterator.GetValue(value);
  if (TOVA_FAILED(result)) return result;
  return VariantToUtf8(value, text);
}

result_code_t ValueToString8(const ISslAsn1Iterator& iterator, tova::string8_t& text) {
  tova::types::variant_t value;
  const result_code_t result = iterator.GetValue(value);
  if (TOVA_FAILED(result)) return result;
  const tova::string8_t* narrow = value.get_if_string8();
  if (narrow == nullptr) return tova::eBadCast;
  // The characters belong to the local value, so they are copied before it goes away.
  text.assign(narrow->view());
  return tova::sOk;
}

result_code_t ContentToString(const ISslAsn1Iterator& iterator, std::string& text) {
  asn1::ByteSpan content;
  const result_code_t result = iterator.GetContent(content);
  if (TOVA_FAILED(result)) return result;
  // Assigned by length, so zero octets inside the content are kept.
  text.assign(reinterpret_cast<const char*>(content.begin), content.size());
  return tova::sOk;
}

result_code_t ContentToHex(const ISslAsn1Iterator& iterator, std::string& text) {
  asn1::ByteSpan content;
  const result_code_t result = iterator.GetContent(content);
  if (TOVA_FAILED(result)) return result;
  text = utils::ToHex(content.begin, content.size());
  return tova::sOk;
}

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
