// A few mappings, then a text of up to 1 MiB of UTF-32, both read from the input over a small
// alphabet so that sequences meet often. The normaliser must give what a naive reference gives:
// at each position the longest mapped sequence, tried against every mapping.
//
// Input: a count byte (mappings = count % 8); per mapping a length byte (from: bits 0-1, to:
// bits 2-3) and the code point bytes of both sequences; every byte left is one code point of
// the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/data_providers/tests/map_normalizer.h"
#include "engine/utf32_normalizer.h"

namespace {

constexpr size_t kMaxText = (1u << 20) / sizeof(char32_t);

// Four letters, or for the top bytes a code point beyond the BMP and the 16-bit range.
char32_t CodePoint(uint8_t byte) {
  return byte >= 0xf0 ? char32_t{0x1f000u + byte} : static_cast<char32_t>(U'a' + byte % 4);
}

struct Input {
  const uint8_t* data;
  size_t size;

  bool Empty() const { return size == 0; }
  uint8_t Next() {
    --size;
    return *data++;
  }
  std::u32string Sequence(size_t length) {
    std::u32string sequence;
    while (sequence.size() < length && !Empty()) sequence += CodePoint(Next());
    return sequence;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input{data, size};
  if (input.Empty()) return 0;
  const auto builder = phishing::CreateUtf32NormalizerBuilder();
  std::map<std::u32string, std::u32string> reference;
  for (int count = input.Next() % 8; count > 0 && !input.Empty(); --count) {
    const uint8_t lengths = input.Next();
    const std::u32string from = input.Sequence(lengths & 3);
    const std::u32string to = input.Sequence((lengths >> 2) & 3);
    builder->AddMapping(from, to);
    if (!from.empty()) reference[from] = to;
  }
  std::u32string text = input.Sequence(kMaxText);
  std::u32string expected = text;
  test_support::MapNormalizer(reference).Normalize(expected);
  builder->Build()->Normalize(text);
  if (text != expected) std::abort();
  return 0;
}
