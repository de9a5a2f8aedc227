// Parsers of IPv4 and IPv6 address texts and ports, and the private-address rule of the URL
// whitelist. Pure functions over [pos, end); they never read outside it and never throw.
// Any thread.
#ifndef TOVA_NETWORK_IP_ADDRESS_H_
#define TOVA_NETWORK_IP_ADDRESS_H_

#include <cstdint>
#include <string_view>

namespace tova {
namespace network {

// Four parts joined by single '.', the first in the highest byte of `address`. A part is
// decimal (1-9 first, at most 255), "0x"/"0X" and hexadecimal digits (at most 0xff), or else
// octal with its leading '0' (at most 0377). Stops after the fourth part.
bool ParseIPv4Address(const char*& pos, const char* end, uint32_t& address);

// Without a ':' at `pos` (or at the end): success and no port. Otherwise ':' and at least one
// decimal digit, the digits up to the first non-digit forming a port of at most 65535.
bool ParsePort(const char*& pos, const char* end, uint16_t* port = nullptr);

// An IPv6 address in one of its textual forms (groups of 1-4 hexadecimal digits, one "::",
// an optional dotted IPv4 tail) into two halves, the first group in the top bits of
// address[0].
bool ParseIPv6Address(const char*& pos, const char* end, uint64_t (&address)[2]);

// True when `host` (ending at its end or at its first NUL) is a loopback or private IPv4
// address with an optional port, or a private IPv6 address (fec0::/48, fc00::/7, fe80::/64,
// ::1) with an optional zone, in brackets with an optional port or bare.
bool IsPrivateAddress(std::string_view host);

}  // namespace network
}  // namespace tova

#endif  // TOVA_NETWORK_IP_ADDRESS_H_
