// Narrowing through wcrtomb in the current locale. The cases set "C" or "C.UTF-8" themselves
// and restore the process's locale.
#include "lintra_engine/source/feature_checker/source/utf16_to_narrow.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <typeinfo>
#include <vector>

namespace ostrel {
namespace anti_phishing {
namespace {

class Utf16ToNarrowTest : public ::testing::Test {
 protected:
  // Kept as a copy, because the string setlocale returns may be overwritten by the next call;
  // TearDown runs after a failed ASSERT too.
  void SetUp() override { m_saved = std::setlocale(LC_CTYPE, nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, m_saved.c_str()); }

 private:
  std::string m_saved;
};

// The length is passed on, so a NUL inside the text survives.
tova::string16_t Wide(const std::u16string& text) {
  return tova::string16_t(text.data(), text.size());
}

TEST_F(Utf16ToNarrowTest, WritesWhatTheLocaleCanAndRefusesTheRest) {
  struct Case {
    const char* locale;
    std::u16string text;
    bool ok;
    std::string narrow;
  };
  // The lone halves stand before an ordinary unit, after one and at the very end of the text,
  // where nothing may be read past it. The same U+00E9 is refused in "C" and written as two bytes
  // in "C.UTF-8".
  const std::vector<Case> cases = {
      {"C", u"21.25.0.0", true, "21.25.0.0"},
      {"C", u"", true, ""},
      {"C", std::u16string(u"a\0b", 3), true, std::string("a\0b", 3)},
      {"C", u"\u00e9", false, ""},
      {"C.UTF-8", u"\u00e9", true, "\xc3\xa9"},
      // A surrogate pair is one code point.
      {"C.UTF-8", u"x\U0001F600y", true, "x\xf0\x9f\x98\x80y"},
      {"C.UTF-8", std::u16string(1, char16_t(0xD83D)) + u"y", false, ""},
      {"C.UTF-8", u"y" + std::u16string(1, char16_t(0xDE00)), false, ""},
      {"C.UTF-8", std::u16string(1, char16_t(0xD83D)), false, ""},
      {"C.UTF-8", u"long text beyond the inline buffer of a string", true,
       "long text beyond the inline buffer of a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + std::string(" ") + c.narrow);
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr);
    if (c.ok) {
      const tova::string8_t narrow = Utf16ToNarrow(Wide(c.text));
      // Compared by view, so an embedded NUL counts.
      EXPECT_EQ(std::string(narrow.view()), c.narrow);
    } else {
      // The refusal must be an exception, not a shortened result.
      EXPECT_THROW(Utf16ToNarrow(Wide(c.text)), std::bad_cast);
    }
  }
}

}  // namespace
}  // namespace anti_phishing
}  // namespace ostrel
