// Conversions between UTF-8, UTF-16 and UTF-32 and the UTF-8 byte-order mark. Malformed input
// never fails: it becomes U+FFFD. Free functions without state; any thread may call them.
#ifndef UTILS_UTF_H_
#define UTILS_UTF_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace utils {

// The three bytes EF BB BF.
extern const std::string Utf8Bom;

// Each well-formed sequence becomes its code point. A stray or bad lead byte, a bad
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF and a noncharacter
// (U+FDD0 to U+FDEF, or ending in FFFE or FFFF) become U+FFFD; after a bad continuation byte
// decoding resumes at that byte. A sequence cut off by the end of the text gives one U+FFFD.
std::u32string Utf8ToUtf32(std::string_view text);

// Surrogates, U+FDD0 to U+FDEF, U+FFFE, U+FFFF and values above U+10FFFF become U+FFFD.
std::string Utf32ToUtf8(const std::u32string& text);

// Appends a Unicode scalar value (at most U+10FFFF, not a surrogate) as UTF-8, noncharacters
// included.
void AppendUtf8(char32_t scalar, std::string& out);

// Appends UTF-16 `units` as UTF-8; a high surrogate joins only a following low surrogate, every
// other surrogate unit becomes U+FFFD. Noncharacters are kept.
void AppendUtf16AsUtf8(std::u16string_view units, std::string& out);

enum class ByteOrder { kLittleEndian, kBigEndian };

// UTF-16 `bytes` in the given byte order, as AppendUtf16AsUtf8 converts their units; an odd last
// byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order);

// The length of the well-formed UTF-8 sequence at the start of `text` (no overlong form, no
// surrogate, nothing above U+10FFFF), or 0 with `bad` set to the length of its maximal ill-formed
// part (at least 1). `text` is not empty.
size_t WellFormedUtf8Length(std::string_view text, size_t& bad);

// A copy without one leading byte-order mark.
[[nodiscard]] std::string StripUtf8Bom(std::string_view text);
void StripUtf8BomInPlace(std::string& text);

// The mark followed by the text, also when the text already begins with one.
[[nodiscard]] std::string AddUtf8Bom(std::string_view text);
void AddUtf8BomInPlace(std::string& text);

}  // namespace utils

#endif  // UTILS_UTF_H_
