#include "engine/analysis/split_url.h"

#include <gtest/gtest.h>

#include <string>

#include "tova/network/url_syntax_error.h"
#include "utils/uri.h"

namespace phishing {
namespace analysis {
namespace {

// The eight parts joined by "|", or "error: " + the message.
std::string Split(const std::string& url) {
  try {
    const UrlParts p = SplitUrl(url);
    for (const auto* range :
         {&p.scheme, &p.user, &p.password, &p.host, &p.port, &p.path, &p.query, &p.fragment}) {
      EXPECT_TRUE(range->empty() ||
                  (range->begin >= url.data() && range->end <= url.data() + url.size()))
          << url;
    }
    std::string joined;
    for (const auto* range :
         {&p.scheme, &p.user, &p.password, &p.host, &p.port, &p.path, &p.query, &p.fragment}) {
      if (range != &p.scheme) joined += '|';
      joined += std::string(range->view());
    }
    return joined;
  } catch (const tova::network::UrlSyntaxError& error) {
    return std::string("error: ") + error.what();
  }
}

TEST(SplitUrlTest, Parts) {
  struct Case {
    const char* url;
    const char* parts;  // scheme|user|password|host|port|path|query|fragment
  };
  const Case cases[] = {
      {"https://h.example:8443/a/b?x=1#f?g", "https|||h.example|8443|a/b|x=1|f?g"},
      {"https://h", "https|||h||||"},
      {"https://h/?q", "https|||h|||q|"},
      {"h.example/p", "|||h.example||p||"},
      {"h?x", "|||h|||x|"},
      {"h:8080/p", "|||h|8080|p||"},
      {"abc:def", "abc|||||def||"},
      {"MAILTO:a@b", "MAILTO|||||a@b||"},
      {"blob:https://x/y?z", "blob|||||https://x/y|z|"},
      {"file://srv/share", "file|||srv||share||"},
      {"file:///C:/x", "file|||||C:/x||"},
      {"file:/x", "file|||||x||"},
      {"file:x", "file|||||x||"},
      {"file:////srv/x", "file|||||//srv/x||"},
      {"file:///", "file|||||||"},
      {"file://///", "file|||||///||"},
      {"https://h#a?b", "https|||h||||a?b"},
      {"https://u:p@h/", "https|u|p|h||||"},
      // The user information ends at the last "@" and the user name at its first ":".
      {"https://a@b:c@h/", "https|a@b|c|h||||"},
      {"https://u:pw@:x@h", "https|u|pw@:x|h||||"},
      {"a:b@c@d", "|a|b@c|d||||"},
      {"https://a@b@h/", "https|a@b||h||||"},
      {"https://@@h/", "https|@||h||||"},
      {"ftp://user@[::1]:21/f", "ftp|user||[::1]|21|f||"},
      {"user@h/p", "|user||h||p||"},
      {"user:pass@host/p", "|user|pass|host||p||"},
      {"x-y.z+1:rest", "x-y.z+1|||||rest||"},
      {"1abc:rest", "|||1abc|rest|||"},
      {"", "|||||||"},
      // Special schemes read "\" as "/": the host is the one a browser contacts.
      {"http://evil.com\\@trusted.com/", "http|||evil.com||@trusted.com/||"},
      {"https://evil.com\\.trusted.com/", "https|||evil.com||.trusted.com/||"},
      {"https:evil.com\\@trusted.com/", "https|||evil.com||@trusted.com/||"},
      {"http:\\\\evil.com\\@trusted.com", "http|||evil.com||@trusted.com||"},
      {"http:/\\evil.com/", "http|||evil.com||||"},
      {"http://evil.com:443\\@trusted.com/", "http|||evil.com|443|@trusted.com/||"},
      {"HTTPS:\\\\h\\p", "HTTPS|||h||p||"},
      // Other schemes and scheme-less texts keep "\" in the authority.
      {"evil.com\\@trusted.com/", "|evil.com\\||trusted.com||||"},
      {"git://a\\@b/", "git|a\\||b||||"},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.url), c.parts) << c.url;
}

TEST(SplitUrlTest, MalformedUrls) {
  struct Case {
    const char* url;
    const char* message;
  };
  const Case cases[] = {
      {"https://", "No authority information or path present after URL scheme"},
      {"abc://", "No authority information or path present after URL scheme"},
      {"file://", "No authority information or path present after URL scheme"},
      {"https:\\/", "No authority information or path present after URL scheme"},
      {"https://:pw@h", "URL string can not contain password without a user name"},
      {"https://:pw@u@h", "URL string can not contain password without a user name"},
      {"https://u@", "URL string con not contain user information without a host name or address"},
      {"https://[::1", "Host name is specified the IPv6 address, which is not closed by ']'"},
      {"h:",
       "If URL without scheme contains a colon after host it must contain a port after colon"},
      {"https://:80", "URL string can not contain port without a host name or address"},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.url), std::string("error: ") + c.message) << c.url;
}

// The user information and host are those of the URL record, however many "@" the authority
// holds.
TEST(SplitUrlTest, UserInformationAgreesWithTheUrlRecord) {
  for (const std::string url :
       {"https://u:p@h.example/", "https://u:p@q@h.example/", "http://a:b:c@d@e:f@h.example:81/x",
        "https://u@v@w.example/?x@y", "ftp://@u:p@h.example/", "u:p@x@h.example/p"}) {
    const UrlParts p = SplitUrl(url);
    std::string userInfo(p.user.view());
    if (!p.password.empty()) userInfo += ":";
    userInfo += p.password.view();
    const Network::Uri record(url);
    EXPECT_EQ(userInfo, record.GetUserInfo()) << url;
    EXPECT_EQ(std::string(p.host.view()), record.GetHost().GetName()) << url;
  }
}

TEST(SplitUrlTest, RangesFollowEachOtherInTextOrder) {
  const std::string url = "https://u:p@h.example:1/p/q?x#f";
  const UrlParts p = SplitUrl(url);
  const tova::network::TextRange order[] = {p.scheme, p.user, p.password, p.host,
                                            p.port,   p.path, p.query,    p.fragment};
  for (size_t i = 1; i < 8; ++i) EXPECT_LE(order[i - 1].end, order[i].begin) << i;
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
