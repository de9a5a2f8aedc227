/*
 * Turns address text into numbers and tests them against the private ranges. The three public
 * parsers share one contract: they work on a copy of the position and move pos past the consumed
 * text only on success, leaving whatever follows to the caller. IsPrivateAddress chains them,
 * trying IPv4 first and then IPv6, and requires that nothing is left over.
 */
#include "tova/network/ip_address.h"

#include <cstring>

namespace tova {
namespace network {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of a hexadecimal digit, or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One part of a dotted IPv4 address; the value never exceeds 0xff while it is accumulated.
bool ParseIPv4Part(const char*& pos, const char* end, uint32_t& value) {
  const char* p = pos;
  if (p == end || !IsDigit(*p)) return false;
  value = 0;
  if (*p != '0') {
    for (; p != end && IsDigit(*p); ++p) {
      value = value * 10 + static_cast<uint32_t>(*p - '0');
      if (value > 0xff) return false;
    }
  } else if (end - p >= 3 && (p[1] == 'x' || p[1] == 'X') && HexValue(p[2]) >= 0) {
    for (p += 2; p != end && HexValue(*p) >= 0; ++p) {
      value = value * 16 + static_cast<uint32_t>(HexValue(*p));
      if (value > 0xff) return false;
    }
  } else {
    // Also takes a lone "0". In "08" it stops at the 8 with value 0, and in "0x" without a
    // hexadecimal digit at the x, leaving the caller to reject the rest.
    for (; p != end && *p >= '0' && *p <= '7'; ++p) {
      value = value * 8 + static_cast<uint32_t>(*p - '0');
      if (value > 0xff) return false;
    }
  }
  pos = p;
  return true;
}

bool IsPrivateIPv4(uint32_t a) {
  return (a >> 24) == 10 || (a >> 20) == 0xac1 || (a >> 16) == 0xc0a8 || (a >> 24) == 127;
}

bool IsPrivateIPv6(const uint64_t (&a)[2]) {
  // The second test keeps the top 7 bits, so first bytes fc and fd both give 0x7e. The fe80 test
  // compares all 64 bits of the first half.
  return (a[0] >> 16) == 0xfec000000000ull || (a[0] >> 57) == (0xfc00ull >> 9) ||
         a[0] == 0xfe80000000000000ull || (a[0] == 0 && a[1] == 1);
}

// Optional '%' and a zone of decimal digits that fits in 32 bits.
bool ParseZone(const char*& pos, const char* end) {
  if (pos == end || *pos != '%') return true;
  const char* p = pos + 1;
  if (p == end || !IsDigit(*p)) return false;
  uint64_t zone = 0;
  for (; p != end && IsDigit(*p); ++p) {
    zone = zone * 10 + static_cast<uint64_t>(*p - '0');
    if (zone > 0xffffffffull) return false;
  }
  pos = p;
  return true;
}

bool TryPrivateIPv4(const char* p, const char* end) {
  uint32_t address;
  // The order matters: each parser moves p for the next one, and address is set only once the
  // first has succeeded.
  return ParseIPv4Address(p, end, address) && ParsePort(p, end) && p == end &&
         IsPrivateIPv4(address);
}

bool TryPrivateIPv6(const char* p, const char* end) {
  const bool bracket = p != end && *p == '[';
  if (bracket) ++p;
  uint64_t address[2];
  if (!ParseIPv6Address(p, end, address) || !ParseZone(p, end)) return false;
  if (bracket) {
    if (p == end || *p != ']') return false;
    ++p;
    if (!ParsePort(p, end)) return false;
  }
  return p == end && IsPrivateIPv6(address);
}

}  // namespace

bool ParseIPv4Address(const char*& pos, const char* end, uint32_t& address) {
  const char* p = pos;
  uint32_t result = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    uint32_t value;
    if (!ParseIPv4Part(p, end, value)) return false;
    result = (result << 8) | value;
  }
  address = result;
  pos = p;
  return true;
}

bool ParsePort(const char*& pos, const char* end, uint16_t* port) {
  // Without a ':' the port is left unwritten, so a caller that needs it must preset it.
  if (pos == end || *pos != ':') return true;
  const char* p = pos + 1;
  if (p == end || !IsDigit(*p)) return false;
  uint32_t value = 0;
  for (; p != end && IsDigit(*p); ++p) {
    value = value * 10 + static_cast<uint32_t>(*p - '0');
    if (value > 0xffff) return false;
  }
  if (port != nullptr) *port = static_cast<uint16_t>(value);
  pos = p;
  return true;
}

bool ParseIPv6Address(const char*& pos, const char* end, uint64_t (&address)[2]) {
  // Pre-scan up to the first ']', NUL or end: at most seven colons, six with an IPv4 tail.
  int colons = 0;
  bool dot = false;
  for (const char* q = pos; q != end && *q != ']' && *q != '\0'; ++q) {
    if (*q == ':') ++colons;
    if (*q == '.') dot = true;
  }
  if (colons > 7 || (colons == 7 && dot)) return false;

  uint16_t groups[8] = {};
  int count = 0;
  int gap = -1;  // index of the group that "::" precedes
  const char* p = pos;
  bool need_group = true;
  if (p != end && *p == ':') {
    if (end - p < 2 || p[1] != ':') return false;
    gap = 0;
    p += 2;
    need_group = false;
  }
  for (;;) {
    if (p == end || HexValue(*p) < 0) {
      // A single ':' must be followed by a group, while "::" may end the address, as in "fe80::".
      if (need_group) return false;
      break;
    }
    const char* digits_end = p;
    while (digits_end != end && HexValue(*digits_end) >= 0) ++digits_end;
    const char* word_end = digits_end;
    // Looks ahead past 'x' too, so that a tail such as 0x7f.0.0.1 is recognised by its first '.'
    // before any digit is consumed.
    while (word_end != end && (HexValue(*word_end) >= 0 || *word_end == 'x' || *word_end == 'X')) {
      ++word_end;
    }
    if (word_end != end && *word_end == '.') {
      // Dotted IPv4 tail in place of the last two groups.
      uint32_t v4;
      if (count > 6 || !ParseIPv4Address(p, end, v4)) return false;
      groups[count++] = static_cast<uint16_t>(v4 >> 16);
      groups[count++] = static_cast<uint16_t>(v4);
      break;
    }
    // The count test keeps the write to groups below in bounds.
    if (digits_end - p > 4 || count == 8) return false;
    uint32_t value = 0;
    for (; p != digits_end; ++p) value = value * 16 + static_cast<uint32_t>(HexValue(*p));
    groups[count++] = static_cast<uint16_t>(value);
    if (p == end || *p != ':') break;
    if (end - p >= 2 && p[1] == ':') {
      if (gap >= 0) return false;
      gap = count;
      p += 2;
      need_group = false;
    } else {
      ++p;
      need_group = true;
    }
  }
  // Without "::" all eight groups must be present; with it at most seven, so the gap stands for at
  // least one zero group.
  if (gap < 0 ? count != 8 : count > 7) return false;

  uint16_t full[8] = {};
  if (gap < 0) {
    std::memcpy(full, groups, sizeof(full));
  } else {
    // For fe80::1 groups holds fe80 and 1, count is 2 and gap is 1: fe80 goes to full[0] and the
    // one tail group to full[7], with zeros between.
    const int tail = count - gap;
    std::memcpy(full, groups, sizeof(uint16_t) * gap);
    std::memcpy(full + 8 - tail, groups + gap, sizeof(uint16_t) * tail);
  }
  uint64_t halves[2] = {0, 0};
  for (int i = 0; i < 8; ++i) halves[i / 4] = (halves[i / 4] << 16) | full[i];
  address[0] = halves[0];
  address[1] = halves[1];
  pos = p;
  return true;
}

bool IsPrivateAddress(std::string_view host) {
  if (host.empty()) return false;
  const char* begin = host.data();
  const char* end = begin + host.size();
  if (const void* nul = std::memchr(begin, '\0', host.size())) end = static_cast<const char*>(nul);
  // Both attempts start at begin, because the first advances only its own copy of the pointer.
  return TryPrivateIPv4(begin, end) || TryPrivateIPv6(begin, end);
}

}  // namespace network
}  // namespace tova
