#include "utils/regex/caseless_find.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "utils/regex/regex.h"

namespace utils {
namespace regex {
namespace pcre2 {
namespace {

// Every caseless class of more than one code point, members ascending, each ended by 0.
constexpr char32_t kCaselessClasses[] = {
#include "utils/regex/caseless_classes.inc"
};

constexpr char32_t kMaxCodePoint = 0x10FFFF;
// What a byte that starts no well-formed sequence decodes to, in the subject and in `what`:
// two values no fold gives, which therefore equal nothing but themselves and not each other.
constexpr char32_t kSubjectBarrier = 0xFFFFFFFF;
constexpr char32_t kPatternBarrier = 0xFFFFFFFE;

// Folds by two stages: the code point's 256-wide block, then its place in the block.
class FoldTable {
 public:
  FoldTable() : m_blockOf{}, m_blocks(1) {
    for (size_t start = 0; start < std::size(kCaselessClasses); ++start) {
      const char32_t fold = kCaselessClasses[start];  // the smallest member
      for (; kCaselessClasses[start] != 0; ++start) Set(kCaselessClasses[start], fold);
    }
    for (char32_t c = 0; c < 0x80; ++c) m_ascii[c] = Fold(c);
  }

  char32_t FoldAscii(char c) const { return m_ascii[static_cast<unsigned char>(c)]; }

  char32_t Fold(char32_t c) const {
    if (c > kMaxCodePoint) return c;
    const uint16_t block = m_blockOf[c >> 8];
    return block == 0 ? c : m_blocks[block][c & 0xFF];
  }

 private:
  using Block = std::array<char32_t, 256>;

  void Set(char32_t c, char32_t fold) {
    uint16_t& block = m_blockOf[c >> 8];
    if (block == 0) {
      block = static_cast<uint16_t>(m_blocks.size());
      Block& added = m_blocks.emplace_back();
      for (char32_t i = 0; i < 256; ++i) added[i] = (c & ~char32_t{0xFF}) | i;
    }
    m_blocks[block][c & 0xFF] = fold;
  }

  std::array<uint16_t, (kMaxCodePoint >> 8) + 1> m_blockOf;  // 0: every member is its own fold
  std::vector<Block> m_blocks;                               // [0] unused
  std::array<char32_t, 0x80> m_ascii;                        // the folds below U+0080
};

const FoldTable& Table() {
  static const FoldTable table;
  return table;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the well-formed UTF-8 sequence at `pos` (no overlong form, surrogate or
// value above U+10FFFF), moving `pos` past it; otherwise `barrier`, moving `pos` one byte on.
char32_t Decode(std::string_view text, size_t& pos, char32_t barrier) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  }
  if (length == 0 || text.size() - pos < length) {
    ++pos;
    return barrier;
  }
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(pos + i))) {
      ++pos;
      return barrier;
    }
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  if (value < least || value > kMaxCodePoint || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return barrier;
  }
  pos += length;
  return value;
}

// True when every byte belongs to a well-formed sequence: PCRE2's own test of a UTF pattern.
bool IsWellFormed(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (Decode(text, pos, kPatternBarrier) == kPatternBarrier) return false;
  }
  return true;
}

}  // namespace

void CheckCaselessPattern(std::string_view what) {
  if (what.size() <= kCaselessCheckFreeBytes && IsWellFormed(what)) return;
  CheckPattern("(?i)" + Escape(what));
}

char32_t CaselessFold(char32_t c) { return Table().Fold(c); }

// Knuth-Morris-Pratt over folded code points: the subject is decoded once, front to back, and
// never held whole. A short `what` (the usual rule text) is folded on the stack.
bool CaselessFind(std::string_view what, std::string_view subject) {
  constexpr size_t kOnStack = 64;
  const FoldTable& table = Table();
  char32_t patternOnStack[kOnStack];
  size_t borderOnStack[kOnStack];
  std::vector<char32_t> patternOnHeap;
  std::vector<size_t> borderOnHeap;
  char32_t* pattern = patternOnStack;
  size_t* border = borderOnStack;
  if (what.size() > kOnStack) {  // a code point takes at least one byte
    patternOnHeap.resize(what.size());
    borderOnHeap.resize(what.size());
    pattern = patternOnHeap.data();
    border = borderOnHeap.data();
  }
  size_t length = 0;
  for (size_t pos = 0; pos < what.size();) {
    pattern[length++] = table.Fold(Decode(what, pos, kPatternBarrier));
  }
  if (length == 0) return true;

  // border[i]: the length of the longest proper border of pattern[0, i + 1).
  border[0] = 0;
  for (size_t i = 1, k = 0; i < length; ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = border[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    border[i] = k;
  }

  size_t matched = 0;
  for (size_t pos = 0; pos < subject.size();) {
    const auto byte = static_cast<unsigned char>(subject[pos]);
    const char32_t c = byte < 0x80 ? table.FoldAscii(subject[pos++])
                                   : table.Fold(Decode(subject, pos, kSubjectBarrier));
    while (matched > 0 && c != pattern[matched]) matched = border[matched - 1];
    if (c == pattern[matched] && ++matched == length) return true;
  }
  return false;
}

}  // namespace pcre2
}  // namespace regex
}  // namespace utils
