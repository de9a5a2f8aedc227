#include "version/source/version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "testing/fake_host/fake_tracer.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/result_codes.h"

namespace tova {
namespace version {
namespace {

// A parse failure as the caller sees it: outer and inner exception.
struct Failure {
  std::string outerFile;
  int32_t outerLine = 0;
  std::string outerMessage;
  std::string versionProperty;
  // The inner fields are filled only when this is true; otherwise they keep their empty and zero
  // defaults.
  bool outerIsNested = false;
  std::string innerFile;
  int32_t innerLine = 0;
  std::string innerMessage;
};

// The placeholder keeps a missing context apart from a message that is present but empty.
std::string MessageOf(const tova::exception& e) {
  const detail::exception_context* context = e.existing_context();
  return context == nullptr ? "<no context>" : std::string(context->message.view());
}

// Tells an absent property from an empty one. The cast to string8_t is made only for kind 7 with a
// non-null pointer, so both checks must stay ahead of it.
std::string VersionPropertyOf(const tova::exception& e) {
  const detail::PropertyValue* value = detail::FindProperty(e, "tova.version");
  if (value == nullptr || value->kind != 7 || value->value == nullptr) return "<absent>";
  return std::string(static_cast<const string8_t*>(value->value)->view());
}

// Parses a text that must be refused and records both layers of the failure. If the text is
// accepted, the test is marked failed and a default record is returned, so the caller's
// comparisons still run. An outer exception of another type is not caught here and ends the
// calling test.
Failure ParseFailure(std::string_view text) {
  Failure failure;
  try {
    ParseVersion(text);
    ADD_FAILURE() << "accepted: " << text;
  } catch (const tova::exception& outer) {
    failure.outerFile = outer.file();
    failure.outerLine = outer.line();
    failure.outerMessage = MessageOf(outer);
    failure.versionProperty = VersionPropertyOf(outer);
    // std::throw_with_nested throws a type derived from both the given exception and
    // std::nested_exception, so a cast sideways from the tova::exception part finds the nested
    // half.
    const auto* nested = dynamic_cast<const std::nested_exception*>(&outer);
    failure.outerIsNested = nested != nullptr && nested->nested_ptr() != nullptr;
    if (failure.outerIsNested) {
      try {
        // Rethrowing is the only way to reach the inner object with its type. With a null pointer
        // rethrow_nested would call std::terminate, hence the check above.
        nested->rethrow_nested();
      } catch (const tova::exception& inner) {
        failure.innerFile = inner.file();
        failure.innerLine = inner.line();
        failure.innerMessage = MessageOf(inner);
        // The chain is exactly two deep: the inner exception must not carry another one.
        EXPECT_EQ(dynamic_cast<const std::nested_exception*>(&inner), nullptr);
      } catch (...) {
        ADD_FAILURE() << "inner exception of another kind for " << text;
      }
    }
  }
  return failure;
}

TEST(ParseVersionTest, AcceptsFourDecimalFields) {
  struct Case {
    const char* text;
    Version expected;
    const char* formatted;
  };
  const Case cases[] = {
      {"1.2.3.4", {1, 2, 3, 4}, "1.2.3.4"},
      {"21.25.0.0", {21, 25, 0, 0}, "21.25.0.0"},
      {"0.0.0.0", {0, 0, 0, 0}, "0.0.0.0"},
      {"007.0.0.010", {7, 0, 0, 10}, "7.0.0.10"},
      {"4294967295.4294967295.4294967295.4294967295",
       {4294967295u, 4294967295u, 4294967295u, 4294967295u},
       "4294967295.4294967295.4294967295.4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Version v = ParseVersion(c.text);
    EXPECT_EQ(v.major, c.expected.major);
    EXPECT_EQ(v.minor, c.expected.minor);
    EXPECT_EQ(v.build, c.expected.build);
    EXPECT_EQ(v.revision, c.expected.revision);
    const detail::SmallString47 text = FormatVersion(v);
    EXPECT_EQ(text.view(), c.formatted);
    // Holds for the 43-character case too, which is what lets FormatVersion be noexcept.
    EXPECT_TRUE(text.is_inline());
  }
}

TEST(ParseVersionTest, ReadsNothingBeyondTheView) {
  // The view stops before the last digit; no terminator follows it.
  const char buffer[] = {'1', '.', '2', '.', '3', '.', '4', '5'};
  const Version v = ParseVersion(basic_string_view(buffer, 7));
  // Reading one character past the view would make the revision 45 instead of 4.
  EXPECT_EQ(v, (Version{1, 2, 3, 4}));
  // A cut in the middle of the fields: only three separators are seen.
  EXPECT_EQ(ParseFailure(basic_string_view(buffer, 5)).innerMessage, "Can't split string");
}

// The inner line shows which step met the first fault. "1.2.3" fails at 44, as the third search
// for a dot finds none. In "1.2.3.4.5" three splits succeed and the rest, "4.5", is taken as one
// number, so its dot fails at 54.
TEST(ParseVersionTest, RejectsMalformedTextsWithNestedFailure) {
  struct Case {
    // A std::string rather than a plain pointer, because one case holds a NUL byte. Its explicit
    // length 8 keeps the bytes after the NUL; without it the text would end as "1.2" and fail at
    // 44 instead of 54.
    std::string text;
    int32_t innerLine;
    const char* innerMessage;
  };
  const std::vector<Case> cases = {
      {"1.2.3", 44, "Can't split string"},
      {"1", 44, "Can't split string"},
      {"", 44, "Can't split string"},
      {"1.2.3.4.5", 54, "Can't parse number"},
      {"1.2.3.", 54, "Can't parse number"},
      {"1..2.3", 54, "Can't parse number"},
      {".1.2.3", 54, "Can't parse number"},
      {" 1.2.3.4", 54, "Can't parse number"},
      {"1.2.3.4 ", 54, "Can't parse number"},
      {"+1.2.3.4", 54, "Can't parse number"},
      {"-1.2.3.4", 54, "Can't parse number"},
      {"1.2.x.4", 54, "Can't parse number"},
      {"4294967296.0.0.0", 54, "Can't parse number"},
      {"0.0.0.99999999999", 54, "Can't parse number"},
      {std::string("1.2\0.3.4", 8), 54, "Can't parse number"},
      {"1,2,3,4", 44, "Can't split string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const Failure f = ParseFailure(c.text);
    EXPECT_EQ(f.outerFile, "version/source/version");
    EXPECT_EQ(f.outerLine, 71);
    EXPECT_EQ(f.outerMessage, "Can't parse version");
    // Compares by length, so the case with the NUL byte also shows that the property is not cut at
    // a terminator.
    EXPECT_EQ(f.versionProperty, c.text);
    // ASSERT leaves the test at once, since without a nested exception the inner fields hold only
    // defaults.
    ASSERT_TRUE(f.outerIsNested);
    EXPECT_EQ(f.innerFile, "version/source/version");
    EXPECT_EQ(f.innerLine, c.innerLine);
    EXPECT_EQ(f.innerMessage, c.innerMessage);
  }
}

TEST(ParseVersionTest, FailedTextIsKeptWhole) {
  // The number is refused at its eleventh digit, yet the property must hold all 46 characters.
  const std::string text = std::string(40, '1') + ".2.3.4";
  EXPECT_EQ(ParseFailure(text).versionProperty, text);
  // A view without any storage.
  const Failure f = ParseFailure(basic_string_view());
  // The property is there but empty; a missing one would read "<absent>".
  EXPECT_EQ(f.versionProperty, "");
  EXPECT_EQ(f.innerMessage, "Can't split string");
}

TEST(ParseVersionTest, FailureAtTheHostBoundary) {
  fake_host::FakeTracer tracer;
  // Starts as success, so that a parse that does not throw fails the check of the code below.
  result_code_t code = sOk;
  try {
    ParseVersion("1.2");
  } catch (...) {
    // Called inside the handler because no exception is passed to it: it has to pick up the one
    // being handled.
    code = ManageException(&tracer, nullptr);
  }
  EXPECT_EQ(code, eExceptionHasNoResultCode);
  // One traced text covers both layers, the outer failure with its property first and the nested
  // one after it.
  EXPECT_EQ(tracer.Texts(), std::vector<std::string>{
                                "version/source/version(71): Can't parse version. Properties:\n"
                                "tova.version=1.2\nCall stack:\n"
                                "version/source/version(44): Can't split string. Call stack:\n"});
}

// The separators form a set, not a sequence: ";" ends the first field although "," is listed
// before it. Each call leaves `remaining` just behind the separator it consumed.
TEST(ParseVersionComponentTest, SplitsAtTheFirstOfAnySeparator) {
  basic_string_view remaining = "12;34,56";
  EXPECT_EQ(ParseVersionComponent(remaining, ",;", 2), 12u);
  EXPECT_EQ(remaining, "34,56");
  EXPECT_EQ(ParseVersionComponent(remaining, ",;", 2), 34u);
  EXPECT_EQ(remaining, "56");
  // No separators: the whole rest, which is left as it is.
  EXPECT_EQ(ParseVersionComponent(remaining, nullptr, 0), 56u);
  EXPECT_EQ(remaining, "56");
}

// Only ParseVersion wraps failures and adds the property; a component's exception arrives bare.
// The empty text shows the order of the checks: with a separator wanted the split fails at 44,
// with count 0 the empty field reaches the number parser and fails at 54.
TEST(ParseVersionComponentTest, FailuresAreNotNested) {
  struct Case {
    const char* text;
    size_t count;
    int32_t line;
    const char* message;
  };
  const Case cases[] = {
      {"", 1, 44, "Can't split string"},
      {"12", 1, 44, "Can't split string"},
      {"", 0, 54, "Can't parse number"},
      {"1a.", 1, 54, "Can't parse number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    basic_string_view remaining = c.text;
    try {
      ParseVersionComponent(remaining, ".", c.count);
      ADD_FAILURE() << "accepted";
    } catch (const tova::exception& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(MessageOf(e), c.message);
      EXPECT_EQ(VersionPropertyOf(e), "<absent>");
      EXPECT_EQ(dynamic_cast<const std::nested_exception*>(&e), nullptr);
    }
  }
}

TEST(ParseDecimalUInt32Test, FirstFaultFromTheLeftDecides) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  };
  // "99999999999x" overflows at its tenth digit, before the "x" is seen, while "12x99999999999"
  // stops at the "x". Leading zeros do not count towards overflow. "/" and ":" are the ASCII
  // neighbours of "0" and "9" and test both ends of the digit range.
  const Case cases[] = {
      {"0", true, 0},
      {"4294967295", true, 4294967295u},
      {"0004294967295", true, 4294967295u},
      {"429496729", true, 429496729u},
      {"4294967296", false, static_cast<uint32_t>(eNumericalTypeOverflow)},
      {"4294967300", false, static_cast<uint32_t>(eNumericalTypeOverflow)},
      {"5000000000", false, static_cast<uint32_t>(eNumericalTypeOverflow)},
      {"99999999999x", false, static_cast<uint32_t>(eNumericalTypeOverflow)},
      {"12x99999999999", false, static_cast<uint32_t>(eSyntaxError)},
      {"", false, static_cast<uint32_t>(eSyntaxError)},
      {"12a", false, static_cast<uint32_t>(eSyntaxError)},
      {"/", false, static_cast<uint32_t>(eSyntaxError)},
      {":", false, static_cast<uint32_t>(eSyntaxError)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DecimalParseResult r = ParseDecimalUInt32(c.text, std::strlen(c.text));
    EXPECT_EQ(r.ok, c.ok);
    // For a refused text `value` holds the result code, so this line checks the number or the
    // reason, depending on `ok`.
    EXPECT_EQ(r.value, c.value);
  }
}

TEST(VersionTest, OrdersPartByPartAsNumbers) {
  struct Case {
    Version a;
    Version b;
    bool less;
    bool equal;
  };
  // {1, 10, 0, 0} against {1, 9, 0, 0} would come out the other way if the parts were compared as
  // text. {1, 2, 4, 0} against {1, 2, 3, 9} shows that a later part counts only when the earlier
  // ones are equal.
  const Case cases[] = {
      {{1, 2, 3, 4}, {1, 2, 3, 5}, true, false},
      {{1, 2, 3, 4}, {2, 0, 0, 0}, true, false},
      {{1, 10, 0, 0}, {1, 9, 0, 0}, false, false},
      {{1, 9, 0, 0}, {1, 10, 0, 0}, true, false},
      {{1, 2, 4, 0}, {1, 2, 3, 9}, false, false},
      {{0, 0, 0, 4294967295u}, {0, 0, 1, 0}, true, false},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, false, true},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << FormatVersion(c.a).c_str() << " vs " << FormatVersion(c.b).c_str());
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    // A strict order, as sorted containers need: no version is less than itself.
    EXPECT_FALSE(c.a < c.a);
  }
}

}  // namespace
}  // namespace version
}  // namespace tova
