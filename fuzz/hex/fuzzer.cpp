// Any bytes both as data and as hexadecimal text. Data encodes to lower-case digits that decode
// back to it. Text decodes when it has an even length and only digits, to the bytes whose
// encoding is the text in lower case; otherwise the decoders throw the odd-length error before
// writing anything, or the error naming the first bad byte after writing the bytes before it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "utils/hex.h"

namespace {

using fuzz::Require;

constexpr uint8_t kUntouched = 0xA5;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Runs `decode` and returns the text of the std::runtime_error it throws ("" when none).
template <typename Decode>
std::string ErrorOf(Decode decode) {
  try {
    decode();
  } catch (const std::runtime_error& e) {
    Require(e.what()[0] != '\0');
    return e.what();
  }
  return {};
}

void CheckEncoding(std::string_view data) {
  const std::string hex = utils::ToHex(data);
  Require(hex.size() == 2 * data.size());
  for (char c : hex) Require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  Require(utils::ToHex(data.data(), data.size()) == hex);
  Require(utils::ToHex(std::vector<uint8_t>(data.begin(), data.end())) == hex);
  Require(utils::FromHexToString(hex) == data);
  const std::vector<uint8_t> bytes = utils::FromHexToBytes(hex);
  Require(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == data);
}

void CheckDigits(std::string_view text) {
  for (char c : text) {
    const int expected = DigitValue(c);
    const auto byte = static_cast<uint8_t>(c);
    const std::string error = ErrorOf([&] { Require(utils::HexDigitValue(byte) == expected); });
    Require(error.empty() == (expected >= 0));
    Require(error.empty() || error == "Invalid hex digit: " + std::to_string(byte));
  }
}

void CheckDecoding(std::string_view text) {
  size_t bad = 0;
  while (bad < text.size() && DigitValue(text[bad]) >= 0) ++bad;
  std::string expectedError;
  if (text.size() % 2 != 0) {
    expectedError = "Odd length: " + std::to_string(text.size());
  } else if (bad < text.size()) {
    expectedError = "Invalid hex digit: " + std::to_string(static_cast<uint8_t>(text[bad]));
  }

  // The pointer form reads the input's own bytes: nothing past them is there to read.
  std::vector<uint8_t> out(text.size() / 2, kUntouched);
  Require(ErrorOf([&] { utils::FromHex(text.data(), text.size(), out.data()); }) == expectedError);
  const size_t written = text.size() % 2 != 0 ? 0 : bad / 2;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i >= written) {
      Require(out[i] == kUntouched);
    } else {
      Require(out[i] == DigitValue(text[2 * i]) * 16 + DigitValue(text[2 * i + 1]));
    }
  }

  std::string decoded;
  Require(ErrorOf([&] { decoded = utils::FromHexToString(text); }) == expectedError);
  std::vector<uint8_t> bytes;
  Require(ErrorOf([&] { bytes = utils::FromHexToBytes(text); }) == expectedError);
  if (expectedError.empty()) {
    Require(utils::ToHex(decoded) == LowerCase(text));
    Require(utils::ToHex(bytes) == LowerCase(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckEncoding(input);
  CheckDigits(input);
  CheckDecoding(input);
  return 0;
}
