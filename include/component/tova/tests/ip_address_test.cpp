#include "tova/network/ip_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace tova {
namespace network {
namespace {

// An exact-size heap copy of a text, so that a read past its end is caught.
class Text {
 public:
  explicit Text(const std::string& text) : size_(text.size()), data_(new char[size_ ? size_ : 1]) {
    std::memcpy(data_.get(), text.data(), size_);
  }
  const char* begin() const { return data_.get(); }
  const char* end() const { return data_.get() + size_; }
  std::string_view view() const { return std::string_view(begin(), size_); }

 private:
  size_t size_;
  std::unique_ptr<char[]> data_;
};

struct PrivateCase {
  const char* host;
  bool is_private;
};

class IsPrivateAddressTest : public ::testing::TestWithParam<PrivateCase> {};

TEST_P(IsPrivateAddressTest, Classifies) {
  const Text host(GetParam().host);
  EXPECT_EQ(IsPrivateAddress(host.view()), GetParam().is_private) << GetParam().host;
}

INSTANTIATE_TEST_SUITE_P(
    IPv4, IsPrivateAddressTest,
    ::testing::Values(PrivateCase{"10.0.0.1", true}, PrivateCase{"10.255.255.255", true},
                      PrivateCase{"11.0.0.1", false}, PrivateCase{"127.0.0.1", true},
                      PrivateCase{"0x7f.0.0.1", true}, PrivateCase{"0177.0.0.1", true},
                      PrivateCase{"0X7F.0x0.00.0x01", true}, PrivateCase{"127.0.0.256", false},
                      PrivateCase{"172.15.0.1", false}, PrivateCase{"172.16.0.1", true},
                      PrivateCase{"172.31.255.255", true}, PrivateCase{"172.32.0.1", false},
                      PrivateCase{"192.168.1.1", true}, PrivateCase{"192.169.0.1", false},
                      PrivateCase{"8.8.8.8", false}, PrivateCase{"10.0.0.1:8080", true},
                      PrivateCase{"10.0.0.1:", false}, PrivateCase{"10.0.0.1:65535", true},
                      PrivateCase{"10.0.0.1:65536", false},
                      PrivateCase{"10.0.0.1:99999999999999999999999", false},
                      PrivateCase{"10.0.0.1:80x", false}, PrivateCase{"10.0.0.1/", false},
                      PrivateCase{"10.0.0.1.5", false}, PrivateCase{"10..0.1", false},
                      PrivateCase{"10.0.0", false}, PrivateCase{"0x.0.0.1", false},
                      PrivateCase{"0x100.0.0.1", false}, PrivateCase{"0400.0.0.1", false},
                      PrivateCase{"0377.0.0.1", false}, PrivateCase{"012.0.0.08", false},
                      PrivateCase{"4294967306.0.0.1", false}, PrivateCase{"", false},
                      PrivateCase{"localhost", false}));

INSTANTIATE_TEST_SUITE_P(
    IPv6, IsPrivateAddressTest,
    ::testing::Values(PrivateCase{"[fe80::1%12]:8443", true}, PrivateCase{"[::1]", true},
                      PrivateCase{"::1", true}, PrivateCase{"fe80::", true},
                      PrivateCase{"FE80::1", true}, PrivateCase{"fe80::1%4294967295", true},
                      PrivateCase{"fe80::1%4294967296", false}, PrivateCase{"fe80::1%", false},
                      PrivateCase{"[fe80::1%000000000000000000000000012]", true},
                      PrivateCase{"fe80::1%99999999999999999999999999", false},
                      PrivateCase{"::ffff:10.0.0.1", false}, PrivateCase{"fe80:0:0:1::1", false},
                      PrivateCase{"[::1]:", false}, PrivateCase{"[::1]:70000", false},
                      PrivateCase{"[::1", false}, PrivateCase{"[::1]x", false},
                      PrivateCase{"::1]", false}, PrivateCase{"fec0::1", true},
                      PrivateCase{"fec0:0:1::1", false}, PrivateCase{"fc00::1", true},
                      PrivateCase{"fdff:ffff::1", true}, PrivateCase{"fe00::1", false},
                      PrivateCase{"::2", false}, PrivateCase{"::", false},
                      PrivateCase{"0:0:0:0:0:0:0:1", true}, PrivateCase{"2001:db8::1", false},
                      PrivateCase{"fe80::1::1", false}, PrivateCase{"fe80:::1", false},
                      PrivateCase{"fe800::1", false}, PrivateCase{"1:2:3:4:5:6:7:8:9", false}));

TEST(IsPrivateAddressNulTest, TextEndsAtTheFirstNul) {
  EXPECT_TRUE(IsPrivateAddress(std::string_view("10.0.0.1\0garbage", 16)));
  EXPECT_TRUE(IsPrivateAddress(std::string_view("[::1]\0:x", 8)));
  EXPECT_FALSE(IsPrivateAddress(std::string_view("10.0.0\0.1", 9)));
}

TEST(ParseIPv4AddressTest, ValueAndPosition) {
  struct {
    const char* text;
    uint32_t address;
    size_t consumed;
  } const cases[] = {
      {"1.2.3.4", 0x01020304, 7},        {"255.255.255.255", 0xffffffff, 15},
      {"0xff.0377.0.0", 0xffff0000, 13}, {"0.0.0.0:80", 0, 7},
      {"1.2.3.4.5", 0x01020304, 7},      {"1.2.3.08", 0x01020300, 7},
      {"1.2.3.0x", 0x01020300, 7},       {"0000000000000000000000001.0.0.1", 0x01000001, 31}};
  for (const auto& c : cases) {
    const Text text(c.text);
    const char* pos = text.begin();
    uint32_t address = 0;
    ASSERT_TRUE(ParseIPv4Address(pos, text.end(), address)) << c.text;
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(static_cast<size_t>(pos - text.begin()), c.consumed) << c.text;
  }
  for (const char* bad : {"", "1.2.3", "1.2.3.", ".1.2.3", "256.0.0.1", "a.b.c.d", "1..2.3",
                          "0x000000000000000ff1.0.0.1", "99999999999999999999.0.0.1"}) {
    const Text text(bad);
    const char* pos = text.begin();
    uint32_t address = 7;
    EXPECT_FALSE(ParseIPv4Address(pos, text.end(), address)) << bad;
  }
}

TEST(ParsePortTest, OptionalPortUpTo65535) {
  struct {
    const char* text;
    bool ok;
    int port;  // -1: none
    size_t consumed;
  } const cases[] = {{"", true, -1, 0},
                     {"/x", true, -1, 0},
                     {":0", true, 0, 2},
                     {":65535/", true, 65535, 6},
                     {":00080", true, 80, 6},
                     {":", false, -1, 0},
                     {":x", false, -1, 0},
                     {":65536", false, -1, 0},
                     {":000000000000000000065535", true, 65535, 25},
                     {":18446744073709551617", false, -1, 0}};
  for (const auto& c : cases) {
    const Text text(c.text);
    const char* pos = text.begin();
    uint16_t port = 12345;
    EXPECT_EQ(ParsePort(pos, text.end(), &port), c.ok) << c.text;
    EXPECT_EQ(port, c.port < 0 ? 12345 : c.port) << c.text;
    EXPECT_EQ(static_cast<size_t>(pos - text.begin()), c.consumed) << c.text;
  }
}

TEST(ParseIPv6AddressTest, TextualForms) {
  struct {
    const char* text;
    uint64_t high;
    uint64_t low;
    size_t consumed;
  } const cases[] = {
      {"::", 0, 0, 2},
      {"::1", 0, 1, 3},
      {"1::", 0x0001000000000000ull, 0, 3},
      {"1:2:3:4:5:6:7:8", 0x0001000200030004ull, 0x0005000600070008ull, 15},
      {"FFFF:abcd::1]", 0xffffabcd00000000ull, 1, 12},
      {"1:2:3:4:5:6::8", 0x0001000200030004ull, 0x0005000600000008ull, 14},
      {"::ffff:10.0.0.1", 0, 0x0000ffff0a000001ull, 15},
      {"1:2:3:4:5:6:1.2.3.4", 0x0001000200030004ull, 0x0005000601020304ull, 19},
      {"fe80::1%12", 0xfe80000000000000ull, 1, 7},
  };
  for (const auto& c : cases) {
    const Text text(c.text);
    const char* pos = text.begin();
    uint64_t address[2] = {};
    ASSERT_TRUE(ParseIPv6Address(pos, text.end(), address)) << c.text;
    EXPECT_EQ(address[0], c.high) << c.text;
    EXPECT_EQ(address[1], c.low) << c.text;
    EXPECT_EQ(static_cast<size_t>(pos - text.begin()), c.consumed) << c.text;
  }
  for (const char* bad : {"", ":", ":1", "1", "1:2", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9",
                          "::1:2:3:4:5:6:7", "1::2::3", "12345::", "1:2:3:4:5:6:7:1.2.3.4",
                          "1:2:3:4:5:6:7::1.2.3.4", "::1.2.3", "1:", "g::"}) {
    const Text text(bad);
    const char* pos = text.begin();
    uint64_t address[2] = {};
    EXPECT_FALSE(ParseIPv6Address(pos, text.end(), address)) << bad;
  }
}

}  // namespace
}  // namespace network
}  // namespace tova
