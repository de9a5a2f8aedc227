// The product gate over a fake host environment. The tests run in the "C.UTF-8" character-type
// locale unless a case names "C"; each restores the process's locale.
#include "lintra_engine/source/feature_checker/source/feature_checker.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "host_api/tova/ienvironment.h"
#include "testing/fake_host/fake_environment.h"
#include "testing/fake_host/fake_host.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace anti_phishing {
namespace {

constexpr char16_t kFamily[] = u"%ProductTypeFamily%";
constexpr char16_t kVersion[] = u"%ProductVersion%";
constexpr char kFile[] = "lintra_engine/source/feature_checker/source/feature_checker";

// Sets the character-type locale for one scope and puts the earlier one back, since the locale
// belongs to the whole process and would leak into later tests.
class CtypeLocale {
 public:
  // A null name only queries. The answer is copied into a string because a later setlocale may
  // overwrite the buffer it points to.
  explicit CtypeLocale(const char* name) : m_saved(std::setlocale(LC_CTYPE, nullptr)) {
    m_ok = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, m_saved.c_str()); }
  bool ok() const { return m_ok; }

 private:
  std::string m_saved;
  bool m_ok = false;
};

class FeatureCheckerTest : public ::testing::Test {
 protected:
  FeatureCheckerTest() { host.locator.Register(tova::IEnvironment::IID, environment.AsPrimary()); }

  void SetUp() override { ASSERT_TRUE(locale.ok()) << "no C.UTF-8 locale"; }

  // Runs before the members are destroyed, so the fakes can still be asked. A count of 0 shows
  // that the gate gave back each environment reference it took.
  void TearDown() override {
    EXPECT_TRUE(host.Balanced());
    EXPECT_EQ(environment.RefCount(), 0);
  }

  void SetProduct(const std::u16string& family, const std::u16string& version) {
    environment.Set(kFamily, family);
    environment.Set(kVersion, version);
  }

  int32_t Check() { return IsP2PDisabled(host.locator.AsPrimary()); }

  std::vector<fake_host::TraceLine> LinesAt(uint32_t level) const {
    std::vector<fake_host::TraceLine> lines;
    for (const fake_host::TraceLine& line : host.tracer.Lines()) {
      if (line.level == level) lines.push_back(line);
    }
    return lines;
  }

  // Declared first, so it is set before the fakes are built and restored after they are gone.
  CtypeLocale locale{"C.UTF-8"};
  fake_host::FakeHost host;
  fake_host::FakeEnvironment environment;
};

// Pins the decision, the exact trace text and the order of expansions. Each case builds its own
// host and environment, so one case's records and calls cannot count in the next.
TEST_F(FeatureCheckerTest, DecidesByExactFamilyAndMajorMinor) {
  struct Case {
    std::u16string family;
    std::u16string version;
    int32_t result;
    std::string line;
    bool versionAsked;
  };
  const std::string zeb = "%ProductTypeFamily% = \"zeb\" %ProductVersion% = \"";
  const std::vector<Case> cases = {
      {u"zeb", u"21.25.0.0", 0, zeb + "21.25.0.0\". P2P is enabled", true},
      {u"zeb", u"21.24.999.0", 1, zeb + "21.24.999.0\". P2P is disabled", true},
      {u"zeb", u"20.99.0.0", 1, zeb + "20.99.0.0\". P2P is disabled", true},
      {u"zeb", u"22.0.0.0", 0, zeb + "22.0.0.0\". P2P is enabled", true},
      {u"zeb", u"21.99.0.0", 0, zeb + "21.99.0.0\". P2P is enabled", true},
      {u"zeb", u"0.4294967295.0.0", 1, zeb + "0.4294967295.0.0\". P2P is disabled", true},
      {u"zeb", u"4294967295.0.0.0", 0, zeb + "4294967295.0.0.0\". P2P is enabled", true},
      {u"zeb", u"021.025.0.0", 0, zeb + "021.025.0.0\". P2P is enabled", true},
      {u"Zeb", u"21.25.0.0", 1, "%ProductTypeFamily% = \"Zeb\". P2P is disabled", false},
      {u"", u"21.25.0.0", 1, "%ProductTypeFamily% = \"\". P2P is disabled", false},
      {u"zebra", u"21.25.0.0", 1, "%ProductTypeFamily% = \"zebra\". P2P is disabled", false},
      {std::u16string(u"zeb\0", 4), u"21.25.0.0", 1,
       "%ProductTypeFamily% = \"zeb" + std::string(1, '\0') + "\". P2P is disabled", false},
      // A host that leaves the variable unexpanded.
      {kFamily, u"21.25.0.0", 1, "%ProductTypeFamily% = \"%ProductTypeFamily%\". P2P is disabled",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fake_host::FakeHost fresh;
    fake_host::FakeEnvironment env;
    fresh.locator.Register(tova::IEnvironment::IID, env.AsPrimary());
    env.Set(kFamily, c.family);
    env.Set(kVersion, c.version);
    EXPECT_EQ(IsP2PDisabled(fresh.locator.AsPrimary()), c.result);
    ASSERT_EQ(fresh.tracer.Lines().size(), 1u);
    EXPECT_EQ(fresh.tracer.Lines()[0].level, 700u);
    EXPECT_EQ(fresh.tracer.Lines()[0].text, c.line);
    // Vectors compare in order, so this proves that the family is expanded first and the version
    // only for "zeb".
    std::vector<std::u16string> asked = {kFamily};
    if (c.versionAsked) asked.push_back(kVersion);
    EXPECT_EQ(env.Calls(), asked);
    EXPECT_TRUE(fresh.Balanced());
    EXPECT_EQ(env.RefCount(), 0);
  }
}

// A version that cannot be parsed must give neither 0 nor 1: the result is an error code, no
// decision is traced, and one error record carries both the outer message and the inner cause.
TEST_F(FeatureCheckerTest, MalformedVersionFailsWithoutDecision) {
  struct Case {
    std::u16string version;
    std::string inner;
  };
  // Two parts fail at the split, five parts at a number. 4294967296 is 2^32, one more than a
  // 32-bit component can hold.
  const std::vector<Case> cases = {
      {u"21.25", "Can't split string"},      {u"", "Can't split string"},
      {u"21.25.0.x", "Can't parse number"},  {u"21.25.0.0.0", "Can't parse number"},
      {u" 21.25.0.0", "Can't parse number"}, {u"21.25.0.4294967296", "Can't parse number"},
      {u"21.-25.0.0", "Can't parse number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version.begin(), c.version.end()));
    // The host is shared by the cases here, so records of the previous case would spoil the
    // counts.
    host.tracer.Clear();
    SetProduct(u"zeb", c.version);
    EXPECT_EQ(Check(), tova::eExceptionHasNoResultCode);
    EXPECT_TRUE(LinesAt(700).empty());
    const auto errors = LinesAt(300);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("Can't parse version"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find(c.inner), std::string::npos) << errors[0].text;
  }
}

// Text the locale cannot write, and lone surrogates, end in a negative result and one
// level-300 record; text it can write reaches the parser, which refuses it.
TEST_F(FeatureCheckerTest, UnconvertibleVersionTextFails) {
  struct Case {
    const char* locale;
    std::u16string version;
    tova::result_code_t result;
  };
  // The result code tells which stage refused: eBadCast comes from the narrowing,
  // eExceptionHasNoResultCode from the parser. The same U+00E9 stops at the first in "C" and gets
  // through to the second in "C.UTF-8".
  const std::vector<Case> cases = {
      {"C", u"21.25.0.0\u00e9", tova::eBadCast},
      {"C.UTF-8", u"21.25.0.0\u00e9", tova::eExceptionHasNoResultCode},
      {"C", u"21.25.0.0\U0001F600", tova::eBadCast},
      {"C.UTF-8", u"21.25.0.0\U0001F600", tova::eExceptionHasNoResultCode},
      {"C.UTF-8", std::u16string(u"21.25.0.0") + char16_t(0xD800), tova::eBadCast},
      {"C.UTF-8", char16_t(0xDC00) + std::u16string(u"21.25.0.0"), tova::eBadCast},
      {"C", std::u16string(u"21.25.0.0") + char16_t(0xDFFF), tova::eBadCast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Nested in the fixture's locale, which returns at the end of each pass.
    CtypeLocale caseLocale(c.locale);
    ASSERT_TRUE(caseLocale.ok());
    host.tracer.Clear();
    SetProduct(u"zeb", c.version);
    // Lookup counts add up over the cases, so only the difference is checked.
    const size_t tracerLookups = host.locator.LookupCount(tova::ITracer::IID);
    EXPECT_EQ(Check(), c.result);
    EXPECT_TRUE(LinesAt(700).empty());
    EXPECT_EQ(LinesAt(300).size(), 1u);
    // The exception path asks for the tracer again.
    EXPECT_EQ(host.locator.LookupCount(tova::ITracer::IID), tracerLookups + 2);
  }
}

// Each failing host call must return its own code unchanged and leave one error record naming the
// check. The expansions column counts attempts, the failed one included: 0 without an environment,
// 1 when the family fails, 2 when the version does.
TEST_F(FeatureCheckerTest, HostFailuresTraceTheFailedCheck) {
  const std::string tail = ",(TOVA_SUCCEEDED(_result)) failed: result = ";
  struct Case {
    const char* what;
    void (*arrange)(fake_host::FakeHost&, fake_host::FakeEnvironment&);
    tova::result_code_t result;
    std::string line;
    size_t expansions;
  };
  const std::vector<Case> cases = {
      {"no environment",
       [](fake_host::FakeHost& h, fake_host::FakeEnvironment&) {
         h.locator.FailWith(tova::IEnvironment::IID, fake_host::kNotFound);
       },
       fake_host::kNotFound,
       std::string(kFile) + ":21(tova::GetInterface(sl, environment.Ref()))" + tail +
           "0x8000004c (Not found)",
       0},
      {"family expansion fails",
       [](fake_host::FakeHost&, fake_host::FakeEnvironment& e) {
         e.FailWith(kFamily, tova::eInvalidArgument);
       },
       tova::eInvalidArgument,
       std::string(kFile) +
           ":23(environment->ExpandEnvironmentVars(u\"%ProductTypeFamily%\", "
           "productTypeFamilyStr))" +
           tail + "0x80000046 (Invalid argument)",
       1},
      {"version expansion fails",
       [](fake_host::FakeHost&, fake_host::FakeEnvironment& e) {
         // Without the matching family the gate would return 1 before it reached the version.
         e.Set(kFamily, u"zeb");
         e.FailWith(kVersion, tova::eInvalidArgument);
       },
       tova::eInvalidArgument,
       std::string(kFile) +
           ":30(environment->ExpandEnvironmentVars(u\"%ProductVersion%\", productVersionStr))" +
           tail + "0x80000046 (Invalid argument)",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_host::FakeHost fresh;
    fake_host::FakeEnvironment env;
    fresh.locator.Register(tova::IEnvironment::IID, env.AsPrimary());
    // Runs after Register, so the first case can override the environment just registered.
    c.arrange(fresh, env);
    EXPECT_EQ(IsP2PDisabled(fresh.locator.AsPrimary()), c.result);
    ASSERT_EQ(fresh.tracer.Lines().size(), 1u);
    EXPECT_EQ(fresh.tracer.Lines()[0].level, 300u);
    EXPECT_EQ(fresh.tracer.Lines()[0].text, c.line);
    EXPECT_EQ(env.Calls().size(), c.expansions);
    EXPECT_TRUE(fresh.Balanced());
    EXPECT_EQ(env.RefCount(), 0);
  }
}

// The tracer is looked up first, so its failure ends the gate before any expansion, and with no
// tracer there is nowhere to record it.
TEST_F(FeatureCheckerTest, WithoutTracerOrLocatorFailsSilently) {
  host.locator.FailWith(tova::ITracer::IID, fake_host::kNotFound);
  SetProduct(u"zeb", u"21.25.0.0");
  EXPECT_EQ(Check(), fake_host::kNotFound);
  EXPECT_TRUE(environment.Calls().empty());
  // Asked once for the gate, once more for the report of the failure.
  EXPECT_EQ(host.locator.LookupCount(tova::ITracer::IID), 2u);
  EXPECT_TRUE(host.tracer.Lines().empty());

  // A null locator must also end in a negative code.
  EXPECT_LT(IsP2PDisabled(nullptr), 0);
}

}  // namespace
}  // namespace anti_phishing
}  // namespace ostrel
