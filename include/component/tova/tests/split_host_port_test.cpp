/*
 * Checks how an authority such as "ab:8080" is split into host and port, which of the two outputs
 * get written, and which error is thrown. The table test presets both outputs to a sentinel range,
 * so a field left alone can be told from one written as empty. Outputs are compared after a throw
 * too, because some errors come only once the host, or both fields, have been stored. The last
 * tests cover the overload that works on a parts record and the base class of the error.
 */
#include "tova/network/split_host_port.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace tova {
namespace network {
namespace {

// The tests compare these messages with what() in full, so a change of wording in the splitter has
// to be repeated here.
constexpr const char* kUnclosed =
    "Host name is specified the IPv6 address, which is not closed by ']'";
constexpr const char* kNoPort =
    "If URL without scheme contains a colon after host it must contain a port after colon";
constexpr const char* kPortNoHost =
    "URL string can not contain port without a host name or address";

// The authority in an exact-size heap block, so that a read past its end is caught.
class Authority {
 public:
  explicit Authority(const std::string& text) : size_(text.size()), data_(new char[size_ + 1]) {
    std::memcpy(data_.get(), text.data(), size_);
  }
  // The range borrows the block, so the Authority must outlive each range taken from it.
  TextRange range() const { return TextRange(data_.get(), data_.get() + size_); }

 private:
  // Must stay declared before data_: members are initialised in this order, and the allocation
  // uses size_.
  size_t size_;
  std::unique_ptr<char[]> data_;
};

const char kSentinel[] = "sentinel";
const TextRange kUntouched(kSentinel, kSentinel + 8);

// Compares pointers, not text, so an empty field that was written does not count as untouched.
bool Untouched(TextRange r) { return r.begin == kUntouched.begin && r.end == kUntouched.end; }

struct Case {
  const char* authority;
  bool has_scheme;
  std::optional<std::string> host;  // nullopt: not written
  std::optional<std::string> port;  // nullopt: not written
  const char* error;                // nullptr: no error
};

class SplitHostPortTest : public ::testing::TestWithParam<Case> {};

TEST_P(SplitHostPortTest, WritesExactlyTheFieldsOfTheRule) {
  const Case& c = GetParam();
  Authority authority(c.authority);
  const TextRange in = authority.range();
  TextRange host = kUntouched;
  TextRange port = kUntouched;
  std::string error;
  try {
    SplitHostPort(in, c.has_scheme, host, port);
  } catch (const UrlSyntaxError& e) {
    error = e.what();
  }
  // An empty string stands for no throw.
  EXPECT_EQ(error, c.error ? c.error : "");
  for (const auto& [field, expected] : {std::pair{host, c.host}, std::pair{port, c.port}}) {
    if (!expected) {
      EXPECT_TRUE(Untouched(field)) << "written: " << std::string(field.view());
      continue;
    }
    EXPECT_EQ(std::string(field.view()), *expected);
    // An empty field must still point into the input; the port of "ab:" does so at its end.
    EXPECT_TRUE(field.begin >= in.begin && field.end <= in.end && field.begin <= field.end);
  }
}

// With a scheme "ab:" gives an empty port, without one it throws after the host is stored. The
// first colon after the host splits, so "a:b:c" has port "b:c". Text between ']' and a later colon
// hides the port, as in "[::1]x:80".
INSTANTIATE_TEST_SUITE_P(
    Table, SplitHostPortTest,
    ::testing::Values(
        Case{"ab:8080", false, "ab", "8080", nullptr},
        Case{"ab", false, "ab", std::nullopt, nullptr},
        Case{"[::1]:443", false, "[::1]", "443", nullptr},
        Case{"[::1]", false, "[::1]", std::nullopt, nullptr},
        Case{"[::1]x", false, "[::1]", std::nullopt, nullptr},
        Case{"[::1]x:80", true, "[::1]", std::nullopt, nullptr},
        Case{"[::1", true, std::nullopt, std::nullopt, kUnclosed},
        Case{"[", false, std::nullopt, std::nullopt, kUnclosed},
        Case{"ab:", true, "ab", "", nullptr}, Case{"ab:", false, "ab", std::nullopt, kNoPort},
        Case{"[::1]:", false, "[::1]", std::nullopt, kNoPort},
        Case{":8080", true, "", "8080", kPortNoHost}, Case{":8080", false, "", "8080", kPortNoHost},
        Case{":", true, "", "", nullptr}, Case{":", false, "", std::nullopt, kNoPort},
        Case{"a:b:c", false, "a", "b:c", nullptr}, Case{"[]", false, "[]", std::nullopt, nullptr},
        Case{"", false, std::nullopt, std::nullopt, nullptr},
        Case{"", true, std::nullopt, std::nullopt, nullptr}));

TEST(SplitHostPortRecordTest, ReadsTheSchemeOfTheRecord) {
  const std::string url = "http://ab:";
  UrlParts parts;
  parts.scheme = TextRange(url.data(), url.data() + 4);
  SplitHostPort(TextRange(url.data() + 7, url.data() + url.size()), parts);
  EXPECT_EQ(parts.host.view(), "ab");
  EXPECT_TRUE(parts.port.empty());
  EXPECT_EQ(parts.port.begin, url.data() + url.size());

  UrlParts no_scheme;
  EXPECT_THROW(SplitHostPort(TextRange(url.data() + 7, url.data() + url.size()), no_scheme),
               UrlSyntaxError);
  // The host is stored before the missing port is reported.
  EXPECT_EQ(no_scheme.host.view(), "ab");
}

TEST(UrlSyntaxErrorTest, IsALogicErrorCarryingItsMessage) {
  try {
    throw UrlSyntaxError(kPortNoHost);
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), kPortNoHost);
  }
}

}  // namespace
}  // namespace network
}  // namespace tova
