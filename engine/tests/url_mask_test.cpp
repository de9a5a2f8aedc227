#include "engine/url_mask.h"

#include <gtest/gtest.h>

namespace phishing {
namespace {

TEST(MaskUrlPasswordTest, ThePasswordOfTheUserInformationBecomesStars) {
  struct Case {
    const char* url;
    const char* masked;
  };
  const Case cases[] = {
      {"http://u:secret@h.example/", "http://u:***@h.example/"},
      {"https://u:p:q@r@h.example:8080/x?y#z", "https://u:***@h.example:8080/x?y#z"},
      {"http://u:@h.example/", "http://u:***@h.example/"},
      {"blob:https://u:secret@h.example/id", "blob:https://u:***@h.example/id"},
      {"http://u:secret@h.example", "http://u:***@h.example"},
      // Only the authority counts: an "@" in the path, query or fragment is not user information.
      {"http://h.example/a:b@c", "http://h.example/a:b@c"},
      {"http://h.example?a:b@c", "http://h.example?a:b@c"},
      {"http://h.example#a:b@c", "http://h.example#a:b@c"},
      {"http://user@h.example/", "http://user@h.example/"},
      {"http://h.example:8080/", "http://h.example:8080/"},
      {"mailto:u:p@h.example", "mailto:u:p@h.example"},
      {"", ""},
      {"://:@", "://:***@"},
      // After a special scheme "\" reads as "/"; one slash or none also lead to the authority.
      {"https:\\\\u:secret@evil.example/", "https:\\\\u:***@evil.example/"},
      {"https:/u:secret@evil.example/", "https:/u:***@evil.example/"},
      {"https:u:secret@evil.example/", "https:u:***@evil.example/"},
      {"HTTP:/\\u:secret@evil.example", "HTTP:/\\u:***@evil.example"},
      {"file://u:secret@evil.example/x", "file://u:***@evil.example/x"},
      // There "\" also ends the authority (the host is evil.example); in other schemes it
      // belongs to the user information.
      {"https://u:secret@evil.example\\a@b/", "https://u:***@evil.example\\a@b/"},
      {"git://u:p@evil.example\\a@b/", "git://u:***@b/"},
      {"blob:blob:https:u:secret@h.example/id", "blob:blob:https:u:***@h.example/id"},
      {"https://u:secret@localhost/", "https://u:***@localhost/"},
      // No authority: a file URL without "//", a text without scheme.
      {"file:u:p@h.example", "file:u:p@h.example"},
      {"u:p@h.example/", "u:p@h.example/"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskUrlPassword(c.url), c.masked) << c.url;
}

}  // namespace
}  // namespace phishing
