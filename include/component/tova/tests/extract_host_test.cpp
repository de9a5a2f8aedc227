#include "tova/network/extract_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace tova {
namespace network {
namespace {

constexpr const char* kNoAuthority = "No authority information or path present after URL scheme";
constexpr const char* kPassword = "URL string can not contain password without a user name";
constexpr const char* kUnclosed =
    "Host name is specified the IPv6 address, which is not closed by ']'";
constexpr const char* kNoPort =
    "If URL without scheme contains a colon after host it must contain a port after colon";
constexpr const char* kPortNoHost =
    "URL string can not contain port without a host name or address";
constexpr const char* kUserNoHost =
    "URL string con not contain user information without a host name or address";

struct Case {
  const char* url;
  const char* host;   // expected host when no error
  const char* error;  // expected message, or nullptr
};

// Runs ExtractHost over an exact-size heap copy; returns the host or "!" and the message.
std::string HostOrError(const std::string& url) {
  std::unique_ptr<char[]> copy(new char[url.size() + 1]);
  std::memcpy(copy.get(), url.data(), url.size());
  const char* begin = copy.get();
  try {
    const std::string_view host = ExtractHost(begin, url.size());
    if (!host.empty()) {
      EXPECT_TRUE(host.data() >= begin && host.data() + host.size() <= begin + url.size());
    }
    return std::string(host);
  } catch (const UrlSyntaxError& e) {
    return std::string("!") + e.what();
  }
}

class ExtractHostTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExtractHostTest, FindsTheHostOrRejectsTheUrl) {
  const Case& c = GetParam();
  const std::string expected = c.error ? std::string("!") + c.error : c.host;
  EXPECT_EQ(HostOrError(c.url), expected) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ExtractHostTest,
    ::testing::Values(
        Case{"", "", nullptr}, Case{"http://Example.COM/a?b#c", "Example.COM", nullptr},
        Case{"https://u:p@host:8443/x", "host", nullptr},
        Case{"URL:http://example.com/", "example.com", nullptr},
        Case{"url:example.com:80/", "example.com", nullptr}, Case{"URL:", "", nullptr},
        Case{"UrL", "UrL", nullptr}, Case{"mailto:someone@10.0.0.1", "", nullptr},
        Case{"MAILTO://host/", "", nullptr}, Case{"blob:https://example.com/uuid", "", nullptr},
        Case{"file:///C:/dir/file", "", nullptr},
        Case{"file://10.0.0.1/share", "10.0.0.1", nullptr},
        Case{"FILE://server", "server", nullptr}, Case{"file:/x", "", nullptr},
        Case{"file://", "", kNoAuthority}, Case{"http://", "", kNoAuthority},
        Case{"http://h:/path", "h", nullptr},
        Case{"http://[fe80::1%12]:8443/", "[fe80::1%12]", nullptr},
        Case{"http://[::1/", "", kUnclosed}, Case{"ab:12a", "", nullptr},
        Case{"a:b:c", "", nullptr}, Case{"ab:c/d", "", nullptr}, Case{"ab:80?q", "", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    WithoutScheme, ExtractHostTest,
    ::testing::Values(Case{"host:8080", "host", nullptr},
                      Case{"10.0.0.1:80/path", "10.0.0.1", nullptr},
                      Case{"10.0.0.1:/path", "", kNoPort}, Case{"ab:", "", kNoPort},
                      Case{"h:1@x", "x", nullptr}, Case{"h:pw@x/y", "x", nullptr},
                      Case{"a_b:x", "a_b", nullptr}, Case{"1abc:def", "1abc", nullptr},
                      Case{"example.com", "example.com", nullptr},
                      Case{"example.com/a:b", "example.com", nullptr}, Case{"/path", "", nullptr},
                      Case{"?q", "", nullptr}, Case{"#f", "", nullptr},
                      Case{"[::1]:443", "[::1]", nullptr}, Case{"[::1]x", "[::1]", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    UserInformation, ExtractHostTest,
    ::testing::Values(Case{"http://:pw@host/", "", kPassword},
                      Case{"http://a@:pw@host/", "", kPassword},
                      Case{"http://@host/", "host", nullptr},
                      Case{"http://user:@host/", "host", nullptr},
                      Case{"http://user@/", "", kUserNoHost}, Case{"user@/", "", kUserNoHost},
                      Case{"http://user@:80/", "", kPortNoHost},
                      Case{"http://user@:/", "", kUserNoHost}, Case{"http://:80/", "", kPortNoHost},
                      Case{"http://:/", "", nullptr}, Case{"http://a@b@c/", "c", nullptr}));

// Browsers read "\" as "/" after the special schemes and skip any run of both after the
// colon: each row gives the host a browser contacts, never the one behind the "\".
INSTANTIATE_TEST_SUITE_P(
    Backslash, ExtractHostTest,
    ::testing::Values(Case{R"(http://evil.com\@trusted.com/)", "evil.com", nullptr},
                      Case{R"(https://evil.com\.trusted.com/)", "evil.com", nullptr},
                      Case{R"(http://evil.com\@co.uk/)", "evil.com", nullptr},
                      Case{R"(https:evil.com\@trusted.com/)", "evil.com", nullptr},
                      Case{R"(http://evil.com\@10.0.0.1/)", "evil.com", nullptr},
                      Case{R"(http:\\evil.com\@127.0.0.1)", "evil.com", nullptr},
                      Case{R"(https:evil.com\@10.0.0.1/)", "evil.com", nullptr},
                      Case{R"(http:\\evil.com\@trusted.com)", "evil.com", nullptr},
                      Case{R"(http:/\evil.com/)", "evil.com", nullptr},
                      Case{R"(http://evil.com:443\@trusted.com/)", "evil.com", nullptr},
                      Case{R"(http://evil.com\:80@trusted.com/)", "evil.com", nullptr},
                      // The authority is "user:pw": a browser refuses the port "pw".
                      Case{R"(http://user:pw\@evil.com@trusted.com/)", "user", nullptr},
                      Case{R"(HTTP:///evil.com)", "evil.com", nullptr},
                      Case{R"(ws:evil.com)", "evil.com", nullptr},
                      Case{R"(wss:\/evil.com?x)", "evil.com", nullptr},
                      Case{R"(ftp:\\10.0.0.1\x)", "10.0.0.1", nullptr},
                      Case{R"(url:https:\\evil.com\@10.0.0.1)", "evil.com", nullptr},
                      Case{R"(file:\\10.0.0.1\share)", "10.0.0.1", nullptr},
                      Case{R"(file:/\\x)", "", nullptr}, Case{R"(http:)", "", kNoAuthority},
                      Case{R"(https:\\)", "", kNoAuthority},
                      // Other schemes and scheme-less texts keep "\" in the authority.
                      Case{R"(foo://evil.com\@10.0.0.1/)", "10.0.0.1", nullptr},
                      Case{R"(evil.com\@10.0.0.1)", "10.0.0.1", nullptr}));

}  // namespace
}  // namespace network
}  // namespace tova
