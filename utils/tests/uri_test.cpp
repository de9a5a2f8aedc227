#include "utils/uri.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Network {
namespace {

struct UriCase {
  std::string text;
  std::string scheme;
  bool hasScheme;
  std::string userInfo;
  std::string host;
  std::string port;
  std::string path;
  Parameters query;
  Parameters fragment;
};

class UriParse : public ::testing::TestWithParam<UriCase> {};

TEST_P(UriParse, Fields) {
  const UriCase& c = GetParam();
  Uri uri(c.text);
  EXPECT_EQ(uri.GetUrl(), c.text);
  EXPECT_EQ(uri.GetScheme(), c.scheme);
  EXPECT_EQ(uri.HasScheme(), c.hasScheme);
  EXPECT_EQ(uri.GetUserInfo(), c.userInfo);
  EXPECT_EQ(uri.GetHost().GetName(), c.host);
  EXPECT_EQ(uri.GetPort(), c.port);
  EXPECT_EQ(uri.GetPath(), c.path);
  EXPECT_EQ(uri.GetQuery(), c.query);
  EXPECT_EQ(uri.GetFragment(), c.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UriParse,
    ::testing::Values(
        UriCase{"", "", false, "", "", "", "/", {}, {}},
        UriCase{"https://www.Example.com:8443/a/b?x=1&y=2#frag",
                "https",
                true,
                "",
                "www.Example.com",
                "8443",
                "/a/b",
                {{"x", "1"}, {"y", "2"}},
                {{"frag", ""}}},
        UriCase{"HTTPS://example.com", "HTTPS", true, "", "example.com", "443", "/", {}, {}},
        UriCase{"http://example.com", "http", true, "", "example.com", "80", "/", {}, {}},
        UriCase{"ftp://example.com", "ftp", true, "", "example.com", "", "/", {}, {}},
        UriCase{"example.com/path", "", false, "", "example.com", "80", "/path", {}, {}},
        UriCase{"/a/b?c=d", "", false, "", "", "", "/a/b", {{"c", "d"}}, {}},
        UriCase{"/?a&&b", "", false, "", "", "", "/", {{"a", ""}, {"b", ""}}, {}},
        UriCase{"/?a=b=c&=x&", "", false, "", "", "", "/", {{"a", ""}, {"", "x"}}, {}},
        UriCase{"/p#top", "", false, "", "", "", "/p", {{"top", ""}}, {}},
        UriCase{"/p#f?q=1", "", false, "", "", "", "/p", {{"f?q", "1"}}, {}},
        UriCase{"http://user@example.com/", "http", true, "user", "example.com", "80", "/", {}, {}},
        UriCase{
            "http://[2001:db8::1]:8080/", "http", true, "", "[2001:db8::1]:8080", "", "/", {}, {}},
        UriCase{"http://localhost:8080/x", "http", true, "", "localhost:8080", "", "/x", {}, {}},
        UriCase{"blob:https://example.com/x",
                "blob",
                false,
                "",
                "",
                "",
                "https://example.com/x",
                {},
                {}},
        UriCase{"blob:blob:x", "blob", false, "", "", "", "blob:x", {}, {}},
        UriCase{"blob:", "blob", false, "", "", "", "", {}, {}},
        UriCase{"relative/path", "", false, "", "", "", "relative/path", {}, {}},
        UriCase{".hidden/x", "", false, "", "", "", ".hidden/x", {}, {}},
        // The password never becomes the port, and the host follows the last "@".
        UriCase{"https://goodbank.example:x@evil.example/",
                "https",
                true,
                "goodbank.example:x",
                "evil.example",
                "443",
                "/",
                {},
                {}},
        UriCase{"https://a@b@evil.example:81/",
                "https",
                true,
                "a@b",
                "evil.example",
                "81",
                "/",
                {},
                {}},
        // The authority ends at "?" or "#" as well as at "/".
        UriCase{"https://evil.example#.goodbank.example",
                "https",
                true,
                "",
                "evil.example",
                "443",
                "/",
                {{".goodbank.example", ""}},
                {}},
        UriCase{"example.com?a=1", "", false, "", "example.com", "80", "/", {{"a", "1"}}, {}},
        // Only the first "://" separates scheme and rest.
        UriCase{"https://a.example/r?u=http://b.example/x",
                "https",
                true,
                "",
                "a.example",
                "443",
                "/r",
                {{"u", "http://b.example/x"}},
                {}},
        UriCase{"redirect?u=https://goodbank.example/x",
                "",
                false,
                "",
                "",
                "",
                "redirect",
                {{"u", "https://goodbank.example/x"}},
                {}},
        UriCase{"evil.example/r?u=http://goodbank.example",
                "",
                false,
                "",
                "evil.example",
                "80",
                "/r",
                {{"u", "http://goodbank.example"}},
                {}},
        UriCase{
            "http://[::ffff:1.2.3.4]:80/", "http", true, "", "[::ffff:1.2.3.4]", "80", "/", {}, {}},
        UriCase{"http://[::1]x.y/", "http", true, "", "[::1]", "80", "/", {}, {}},
        UriCase{"http://a.b:1:2/", "http", true, "", "a.b", "1", "/", {}, {}},
        UriCase{"http://a.b:/", "http", true, "", "a.b", "", "/", {}, {}}));

// Browsers read "\" as "/" after the special schemes and skip any run of both after the
// colon: the host is the one a browser contacts, never the one behind the "\". The path keeps
// its bytes.
INSTANTIATE_TEST_SUITE_P(
    Backslash, UriParse,
    ::testing::Values(
        UriCase{R"(http://evil.com\@trusted.com/)",
                "http",
                true,
                "",
                "evil.com",
                "80",
                R"(\@trusted.com/)",
                {},
                {}},
        UriCase{R"(https://evil.com\.trusted.com/)",
                "https",
                true,
                "",
                "evil.com",
                "443",
                R"(\.trusted.com/)",
                {},
                {}},
        UriCase{R"(http://evil.com\@co.uk/)",
                "http",
                true,
                "",
                "evil.com",
                "80",
                R"(\@co.uk/)",
                {},
                {}},
        UriCase{R"(https:evil.com\@trusted.com/)",
                "https",
                true,
                "",
                "evil.com",
                "443",
                R"(\@trusted.com/)",
                {},
                {}},
        UriCase{R"(http:\\evil.com\@trusted.com)",
                "http",
                true,
                "",
                "evil.com",
                "80",
                R"(\@trusted.com)",
                {},
                {}},
        UriCase{R"(http:/\evil.com/)", "http", true, "", "evil.com", "80", "/", {}, {}},
        UriCase{R"(http://evil.com:443\@trusted.com/)",
                "http",
                true,
                "",
                "evil.com",
                "443",
                R"(\@trusted.com/)",
                {},
                {}},
        UriCase{R"(http://evil.com\:80@trusted.com/)",
                "http",
                true,
                "",
                "evil.com",
                "80",
                R"(\:80@trusted.com/)",
                {},
                {}},
        // The authority is "user:pw" (a browser refuses its port "pw"); without a dot it stays
        // whole, as "localhost:8080" does.
        UriCase{R"(http://user:pw\@evil.com@trusted.com/)",
                "http",
                true,
                "",
                "user:pw",
                "",
                R"(\@evil.com@trusted.com/)",
                {},
                {}},
        UriCase{R"(HTTPS:///evil.com\?a=1)",
                "HTTPS",
                true,
                "",
                "evil.com",
                "443",
                R"(\)",
                {{"a", "1"}},
                {}},
        UriCase{R"(ftp:\\evil.com\@trusted.com)",
                "ftp",
                true,
                "",
                "evil.com",
                "",
                R"(\@trusted.com)",
                {},
                {}},
        UriCase{R"(wss:evil.com)", "wss", true, "", "evil.com", "", "/", {}, {}},
        // A file URL has a host only after two slashes; a third begins the path.
        UriCase{R"(file:\\server.example\share)",
                "file",
                true,
                "",
                "server.example",
                "",
                R"(\share)",
                {},
                {}},
        UriCase{"file:///etc/passwd", "file", true, "", "", "", "/etc/passwd", {}, {}},
        UriCase{"file:etc.d/x", "file", true, "", "", "", "etc.d/x", {}, {}},
        // Other schemes and scheme-less texts keep "\" in the authority.
        UriCase{R"(foo://evil.com\@trusted.com/)",
                "foo",
                true,
                R"(evil.com\)",
                "trusted.com",
                "",
                "/",
                {},
                {}},
        UriCase{R"(evil.com\@trusted.com/)",
                "",
                false,
                R"(evil.com\)",
                "trusted.com",
                "80",
                "/",
                {},
                {}}));

// Where the parse looked for the authority, also when it read the text as a path; the view
// lies in the record's own copy of the text and moves with the record.
TEST(UriAuthority, StandsWhereTheParseLooksForIt) {
  struct Case {
    const char* text;
    const char* authority;
  };
  const Case cases[] = {
      {"https://u:p@h.example:1/x", "u:p@h.example:1"},
      {"https:\\\\u:p@h.example\\x@y/", "u:p@h.example"},
      {"https:u@h.example", "u@h.example"},
      {"git://a\\b@h.example/x", "a\\b@h.example"},
      {"h.example?q", "h.example"},
      {"http://localhost:8080/x", "localhost:8080"},
      {"relative/path", "relative"},
      {"://:@", ":@"},
      {"/a/b", ""},
      {"file://srv.example/share", "srv.example"},
      {"file:/x", ""},
      {"blob:https://h.example/x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const Uri uri(c.text);
    EXPECT_EQ(uri.GetAuthority(), c.authority) << c.text;
    const Uri copy = uri;
    EXPECT_EQ(copy.GetAuthority(), c.authority) << c.text;
    EXPECT_EQ(copy.GetAuthority().data(),
              copy.GetUrl().data() + (uri.GetAuthority().data() - uri.GetUrl().data()));
  }
}

TEST(DomainName, LabelsAndLevels) {
  DomainName name;
  name.SetName("www.example.com.");
  EXPECT_EQ(name.GetLevelCount(), 3u);
  EXPECT_EQ(name.GetLevel(0), "");
  EXPECT_EQ(name.GetLevel(2), "example.com");
  EXPECT_EQ(name.GetLevel(3), "www.example.com");
  name.SetName("a..b");
  EXPECT_EQ(name.GetLabels(), (std::vector<std::string>{"a", "b"}));
  name.SetName("www.example.com");
  try {
    name.GetLevel(4);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "level=4, name=www.example.com");
  }
}

TEST(UriText, Validity) {
  for (const char* good : {"", "a%2Fb", "%41", "https://x.y/a?b=c#d", "[]@!$&'()*+,;=~"}) {
    EXPECT_TRUE(IsValidUrlText(good)) << good;
  }
  for (const char* bad : {"a%2", "a%zz", "a b", "%", "a\x80", "\"", "<"}) {
    EXPECT_FALSE(IsValidUrlText(bad)) << bad;
  }
  EXPECT_EQ(Uri::ParseChecked("https://a.b/").GetHost().GetName(), "a.b");
  try {
    Uri::ParseChecked("a b");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid url (hex): 612062");
  }
  try {
    Uri::ParseChecked(std::string(300, ' '));
    FAIL();
  } catch (const std::runtime_error& e) {
    std::string hex;
    for (int i = 0; i < 254; ++i) hex += "20";  // 508 digits of the 600, then "..."
    EXPECT_EQ(std::string(e.what()), "Invalid url (hex): " + hex + "...");
  }
}

TEST(UriText, SplitAndTrailingSlash) {
  EXPECT_EQ(Split("", "="), (std::vector<std::string>{""}));
  EXPECT_EQ(Split("a==b", "="), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Split("a", ""), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Split("a://b://c", "://"), (std::vector<std::string>{"a", "b", "c"}));
  std::string text = "a//";
  RemoveTrailingSlash(text);
  EXPECT_EQ(text, "a/");
  EXPECT_EQ(RemoveTrailingSlash(std::string_view("a/b/")), "a/b");
  EXPECT_EQ(RemoveTrailingSlash(std::string_view("a/b")), "a/b");
  EXPECT_EQ(RemoveTrailingSlash(std::string_view("")), "");
}

}  // namespace
}  // namespace Network
