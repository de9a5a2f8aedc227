// MessageBuilder composes exception and trace texts piece by piece. Each piece is printed into a
// 512-character scratch buffer, so one piece adds at most 511 characters: a longer text piece
// keeps its first 508 characters followed by "...", a piece given with a length is cut to 511
// characters. Appending never throws; a piece that cannot be appended is left out.
// A builder belongs to the one call that made it; it is not shared between threads.
#ifndef UTILS_MESSAGE_BUILDER_H_
#define UTILS_MESSAGE_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class MessageBuilder {
 public:
  static constexpr size_t kScratchSize = 512;

  MessageBuilder() noexcept;

  // A NUL-terminated text ("%s"); null appends "(null)". A std::string is taken up to its first
  // NUL byte.
  MessageBuilder& Append(const char* text) noexcept;
  MessageBuilder& Append(const std::string& text) noexcept;
  // A character range: at most its first 511 characters (up to a NUL byte), never "...".
  MessageBuilder& Append(std::string_view range) noexcept;
  MessageBuilder& Append(const char* data, size_t length) noexcept;

  // Decimal, or upper-case hexadecimal without prefix in hexadecimal mode.
  MessageBuilder& AppendNumber(int32_t value) noexcept;
  MessageBuilder& AppendNumber(uint32_t value) noexcept;
  MessageBuilder& AppendNumber(int64_t value) noexcept;
  MessageBuilder& AppendNumber(uint64_t value) noexcept;
  MessageBuilder& AppendNumber(long long value) noexcept;
  MessageBuilder& AppendNumber(unsigned long long value) noexcept;

  // "%c" and "%f"; hexadecimal mode does not change them.
  MessageBuilder& AppendChar(char c) noexcept;
  MessageBuilder& AppendDouble(double value) noexcept;

  MessageBuilder& SetHex(bool on) noexcept {
    m_hex = on ? 1 : 0;
    return *this;
  }
  bool IsHex() const noexcept { return m_hex != 0; }

  const std::string& Text() const noexcept { return m_text; }
  // Moves the message out; the builder is left empty.
  std::string TakeText() noexcept { return std::move(m_text); }

 private:
  // Appends the scratch after snprintf reported `printed` characters.
  void Commit(int printed) noexcept;

  std::string m_text;
  int32_t m_hex;
  char m_scratch[kScratchSize];
};

#endif  // UTILS_MESSAGE_BUILDER_H_
