/*
 * Builds a message by printing each piece into a fixed scratch buffer and appending that buffer to
 * the text. The Append calls all end in the NUL-terminated form, and every print passes its
 * snprintf result to Commit, which handles truncation and failed allocations. The append methods
 * return the builder, so calls can be chained.
 */
#include "utils/message_builder.h"

#include <cstdio>
#include <cstring>

MessageBuilder::MessageBuilder() noexcept : m_hex(0), m_scratch{} {}

void MessageBuilder::Commit(int printed) noexcept {
  // A negative result is a printing error and zero an empty piece; neither adds text.
  if (printed <= 0) return;
  // snprintf returns the length the whole piece would have had, so 512 or more means it was cut.
  // The dots go to positions 508 to 510 and the NUL at 511 stays.
  if (static_cast<size_t>(printed) >= kScratchSize) {
    // The piece did not fit: its last three kept characters become "...".
    std::memcpy(m_scratch + kScratchSize - 4, "...", 3);
  }
  try {
    // The length is measured again because the reported one can exceed the buffer. A NUL given to
    // AppendChar therefore adds nothing.
    m_text.append(m_scratch, std::strlen(m_scratch));
  } catch (...) {
    // The text keeps what it had before this piece.
  }
}

MessageBuilder& MessageBuilder::Append(const char* text) noexcept {
  Commit(std::snprintf(m_scratch, kScratchSize, "%s", text != nullptr ? text : "(null)"));
  return *this;
}

MessageBuilder& MessageBuilder::Append(const std::string& text) noexcept {
  return Append(text.c_str());
}

MessageBuilder& MessageBuilder::Append(std::string_view range) noexcept {
  return Append(range.data(), range.size());
}

MessageBuilder& MessageBuilder::Append(const char* data, size_t length) noexcept {
  // The range need not end in a NUL, so it is copied and terminated first. At most 511 characters
  // are kept, which Commit does not see as a cut.
  char piece[kScratchSize];
  size_t kept = length < kScratchSize - 1 ? length : kScratchSize - 1;
  // An empty range may come with a null pointer, which must not reach memcpy.
  if (kept != 0) std::memcpy(piece, data, kept);
  piece[kept] = '\0';
  return Append(static_cast<const char*>(piece));
}

MessageBuilder& MessageBuilder::AppendNumber(int32_t value) noexcept {
  if (m_hex != 0) {
    // Negative values print as their two's complement bits: -1 becomes FFFFFFFF.
    Commit(std::snprintf(m_scratch, kScratchSize, "%X", static_cast<unsigned>(value)));
  } else {
    Commit(std::snprintf(m_scratch, kScratchSize, "%d", value));
  }
  return *this;
}

MessageBuilder& MessageBuilder::AppendNumber(uint32_t value) noexcept {
  Commit(std::snprintf(m_scratch, kScratchSize, m_hex != 0 ? "%X" : "%u", value));
  return *this;
}

MessageBuilder& MessageBuilder::AppendNumber(int64_t value) noexcept {
  if (m_hex != 0) {
    Commit(std::snprintf(m_scratch, kScratchSize, "%llX", static_cast<unsigned long long>(value)));
  } else {
    Commit(std::snprintf(m_scratch, kScratchSize, "%lld", static_cast<long long>(value)));
  }
  return *this;
}

MessageBuilder& MessageBuilder::AppendNumber(uint64_t value) noexcept {
  Commit(std::snprintf(m_scratch, kScratchSize, m_hex != 0 ? "%llX" : "%llu",
                       static_cast<unsigned long long>(value)));
  return *this;
}

MessageBuilder& MessageBuilder::AppendNumber(long long value) noexcept {
  // Where int64_t is long, long long is a distinct type, and without this overload such a call
  // would be ambiguous.
  return AppendNumber(static_cast<int64_t>(value));
}

MessageBuilder& MessageBuilder::AppendNumber(unsigned long long value) noexcept {
  return AppendNumber(static_cast<uint64_t>(value));
}

MessageBuilder& MessageBuilder::AppendChar(char c) noexcept {
  Commit(std::snprintf(m_scratch, kScratchSize, "%c", c));
  return *this;
}

MessageBuilder& MessageBuilder::AppendDouble(double value) noexcept {
  // "%f" prints six decimals, so 0.5 becomes 0.500000; even the largest double fits the scratch.
  Commit(std::snprintf(m_scratch, kScratchSize, "%f", value));
  return *this;
}
