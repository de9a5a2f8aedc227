/*
 * Checks the two JSON texts built from a verdict info provider: the verdict form, and the detail
 * form that adds the leaf certificate. Most tests fill a stub with MakeClean or MakeFull, change
 * one thing in it and pass it to BuildVerdictJson and BuildDetailJson. The result is then compared
 * as raw text where the exact spelling counts, or parsed back where only the values do. Builders
 * report failure by throwing, and CodeOf turns that into the result code a caller would see. The
 * last test replaces the stub with the module's own provider, fed from a check result and a page.
 */
#include "source/component/statistics.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/component/heuristic_verdict_info_provider.h"
#include "testing/fake_host/fake_verdict_info_provider.h"
#include "testing/web_analysis/extractor_builder.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace statistics {
namespace {

using uf_heuristic::Hash;

using StubProvider = fake_host::FakeVerdictInfoProvider;

// A clean verdict: commit "c", timestamp 1, module version "1.2.3.4", nothing else.
void MakeClean(StubProvider& provider) {
  // Sets only the info part and clears nothing, so it gives a clean verdict only on a fresh
  // provider.
  provider.info.verdict = tova::string8_t("CLEAN");
  provider.info.dbCommit = tova::string8_t("c");
  provider.info.dbTimestamp = 1;
  provider.info.moduleVersion = tova::string8_t("1.2.3.4");
}

Hash Filled(uint8_t byte) {
  Hash hash;
  hash.fill(byte);
  return hash;
}

// Everything filled, for the full detailed form.
void MakeFull(StubProvider& provider) {
  // Starts from the clean record, so commit "c", timestamp 1 and the module version stay, and only
  // the verdict is replaced. The result codes are left at the stub's defaults, which let both
  // optional records through.
  MakeClean(provider);
  provider.info.verdict = tova::string8_t("PHISHING");
  provider.items.rules.emplace_back(uf_heuristic::TriggeredRule{true, true, tova::string8_t("r")});
  // Only the first four bytes reach the text. The leading 0x0a shows that the hex keeps its zero:
  // 0a bc de f0 becomes "0abcdef0".
  Hash prefix{};
  prefix[0] = 0x0a;
  prefix[1] = 0xbc;
  prefix[2] = 0xde;
  prefix[3] = 0xf0;
  provider.items.substrings.emplace_back(prefix);
  provider.items.silentSubstrings.emplace_back(Filled(0xff));
  provider.items.matches.emplace_back("matchTrustedDomain");
  provider.meta.attackTypes.emplace_back("credentials");
  provider.meta.phishkits.emplace_back("kit");
  provider.meta.targetedOrganizations.emplace_back("bank");
  provider.meta.stolenDataTypes.emplace_back("card");
  uf_heuristic::HtmlInfo& html = provider.html.emplace();
  html.htmlHash = Filled(0x11);
  html.htmlNormalizedHash = Filled(0x22);
  html.pageLanguage = tova::string8_t("de");
  html.sashimiFullHash = Filled(0x33);
  html.sashimiFullLength = 300;
  html.sashimiLiteHash = Filled(0x44);
  html.sashimiLiteLength = 40;
  uf_heuristic::LeafCertificateInfo& leaf = provider.leaf.emplace();
  leaf.hash = Filled(0x55);
  leaf.issuerCn = tova::string8_t("CA");
  leaf.subjectCn = tova::string8_t("h.example");
  leaf.subjectO = tova::string8_t("Org");
  uf_heuristic::SanGroup& group = leaf.subjectAltNames.emplace_back();
  // Kind 2 is written as "dns".
  group.type = 2;
  group.values.emplace_back("h.example");
  // Deliberately larger than the single value above, to show that the total is copied from the
  // record and not counted from the list.
  group.total = 25;
}

std::string Text(const tova::string8_t& text) { return std::string(text.data(), text.size()); }

Json::Value Parse(const tova::string8_t& text) {
  Json::CharReaderBuilder builder;
  // newCharReader hands over ownership, hence the unique_ptr.
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  // A non-fatal check, because gtest's fatal ones work only in functions returning void. After a
  // failed parse the test goes on with whatever `value` holds.
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
  return value;
}

// The result code the callers' catch-all gives for what `build` throws.
tova::result_code_t CodeOf(const std::function<void()>& build) {
  try {
    build();
    // Reached only when `build` did not throw, so sOk stands for a text that was built.
    return tova::sOk;
  } catch (...) {
    // ManageException is given nothing about the exception, so it can only examine the one being
    // handled and has to be called inside this handler.
    return tova::ManageException(nullptr, nullptr);
  }
}

// Compared byte for byte, so it also pins the sorted member order, the absence of spaces and []
// for empty lists.
const char kClean[] =
    "{\"attack_types\":[],\"db_commit\":\"c\",\"db_timestamp\":1,\"module_version\":\"1.2.3.4\","
    "\"phishkits\":[],\"silent_substrings\":[],\"stolen_data_types\":[],\"substrings\":[],"
    "\"targeted_organizations\":[],\"triggered_matches\":[],\"triggered_rules\":[],"
    "\"verdict\":\"CLEAN\"}";

TEST(StatisticsJsonTest, ACleanVerdictHasExactlyTheTwelveMembers) {
  StubProvider provider;
  MakeClean(provider);
  // Three ways for an optional part to be absent: not found, a success code other than sOk, and
  // sOk with no record behind it. None may add a member or make the builder fail.
  for (tova::result_code_t absent : {tova::eNotFound, tova::sFalse, tova::sOk}) {
    provider.htmlCode = absent;  // sOk without a record
    provider.leafCode = absent;
    EXPECT_EQ(Text(BuildVerdictJson(&provider)), kClean) << absent;
    EXPECT_EQ(Text(BuildDetailJson(&provider)), kClean) << absent;
  }
}

TEST(StatisticsJsonTest, TheFullDetailedFormListsEveryMemberSorted) {
  StubProvider provider;
  MakeFull(provider);
  const Json::Value detail = Parse(BuildDetailJson(&provider));
  // The names are the twelve of the clean form, seven from the HTML record and five from the
  // certificate, 24 in all. getMemberNames lists them in jsoncpp's own sorted order, whatever
  // their order in the text.
  EXPECT_EQ(detail.getMemberNames(), (std::vector<std::string>{"attack_types",
                                                               "db_commit",
                                                               "db_timestamp",
                                                               "html_hash",
                                                               "html_normalized_hash",
                                                               "leaf_certificate_hash",
                                                               "leaf_certificate_issuer_cn",
                                                               "leaf_certificate_san",
                                                               "leaf_certificate_subject_cn",
                                                               "leaf_certificate_subject_o",
                                                               "module_version",
                                                               "page_language",
                                                               "phishkits",
                                                               "sashimi_full_hash",
                                                               "sashimi_full_len",
                                                               "sashimi_lite_hash",
                                                               "sashimi_lite_len",
                                                               "silent_substrings",
                                                               "stolen_data_types",
                                                               "substrings",
                                                               "targeted_organizations",
                                                               "triggered_matches",
                                                               "triggered_rules",
                                                               "verdict"}));
  const std::string text = Text(BuildDetailJson(&provider));
  // Searched in the raw text, because parsing would hide the details meant here: unquoted numbers,
  // lower-case hex, and sorted members inside the nested rule and name objects too.
  for (const char* fragment : {
           "\"triggered_rules\":[{\"is_silent\":true,\"is_white\":true,\"name\":\"r\"}]",
           "\"substrings\":[\"0abcdef0\"]",
           "\"silent_substrings\":[\"ffffffff\"]",
           "\"html_hash\":\"1111111111111111111111111111111111111111111111111111111111111111\"",
           "\"sashimi_full_len\":300",
           "\"sashimi_lite_len\":40",
           "\"page_language\":\"de\"",
           "\"leaf_certificate_san\":[{\"total\":25,\"type\":\"dns\",\"values\":[\"h.example\"]}]",
           "\"leaf_certificate_subject_o\":\"Org\"",
       }) {
    EXPECT_NE(text.find(fragment), std::string::npos) << fragment << " in " << text;
  }

  // The verdict form is the detailed one without the certificate.
  const std::string verdict = Text(BuildVerdictJson(&provider));
  EXPECT_EQ(verdict.find("leaf_certificate_"), std::string::npos);
  // Removes the certificate members from a copy and compares the rest as a whole, so the two forms
  // must agree in every other member and value.
  Json::Value stripped = detail;
  for (const std::string& name : detail.getMemberNames()) {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (name.rfind("leaf_certificate_", 0) == 0) stripped.removeMember(name);
  }
  EXPECT_EQ(Parse(BuildVerdictJson(&provider)), stripped);
}

TEST(StatisticsJsonTest, OptionalMembersAreLeftOutWhenEmpty) {
  StubProvider provider;
  MakeFull(provider);
  // Empties each field that may be empty while both records stay present, so what disappears is
  // due to the field and not to a missing record.
  provider.html->pageLanguage = tova::string8_t();
  provider.leaf->issuerCn = tova::string8_t();
  provider.leaf->subjectCn = tova::string8_t();
  provider.leaf->subjectO = tova::string8_t();
  provider.leaf->subjectAltNames.clear();
  const Json::Value detail = Parse(BuildDetailJson(&provider));
  EXPECT_FALSE(detail.isMember("page_language"));
  EXPECT_TRUE(detail.isMember("html_hash"));
  std::vector<std::string> leafMembers;
  for (const std::string& name : detail.getMemberNames()) {
    if (name.rfind("leaf_certificate_", 0) == 0) leafMembers.push_back(name);
  }
  // The hash and the issuer remain: the issuer is written even when empty, while the subject texts
  // and the name list are dropped.
  EXPECT_EQ(leafMembers,
            (std::vector<std::string>{"leaf_certificate_hash", "leaf_certificate_issuer_cn"}));
  EXPECT_EQ(detail["leaf_certificate_issuer_cn"], "");
}

TEST(StatisticsJsonTest, FailingSlotsFailTheText) {
  struct Case {
    // A pointer to member picks the stub's slot to fail, so one loop can serve all slots.
    tova::result_code_t StubProvider::*code;
    tova::result_code_t answer;
    tova::result_code_t verdictForm;  // what the callers' catch-all makes of it
    tova::result_code_t detailForm;
  };
  // Failures of info, items and meta keep their own code. A failing HTML or leaf slot comes out as
  // eExceptionHasNoResultCode instead, except that eNotFound there means absence and the text is
  // still built. A leaf failure touches only the detail form, so eUnexpected in leafCode still
  // gives sOk for the verdict form.
  const Case cases[] = {
      {&StubProvider::infoCode, tova::eOutOfMemory, tova::eOutOfMemory, tova::eOutOfMemory},
      {&StubProvider::itemsCode, tova::eUnexpected, tova::eUnexpected, tova::eUnexpected},
      {&StubProvider::metaCode, tova::eAccessDenied, tova::eAccessDenied, tova::eAccessDenied},
      {&StubProvider::htmlCode, tova::eUnexpected, tova::eExceptionHasNoResultCode,
       tova::eExceptionHasNoResultCode},
      {&StubProvider::leafCode, tova::eUnexpected, tova::sOk, tova::eExceptionHasNoResultCode},
      {&StubProvider::htmlCode, tova::eNotFound, tova::sOk, tova::sOk},
      {&StubProvider::leafCode, tova::eNotFound, tova::sOk, tova::sOk},
  };
  for (const Case& c : cases) {
    // A new stub for each row, so that the code set for one row cannot affect the next.
    StubProvider provider;
    MakeFull(provider);
    // Member access binds tighter than .*, so this assigns to the slot that c.code points to.
    provider.*c.code = c.answer;
    EXPECT_EQ(CodeOf([&] { BuildVerdictJson(&provider); }), c.verdictForm) << c.answer;
    EXPECT_EQ(CodeOf([&] { BuildDetailJson(&provider); }), c.detailForm) << c.answer;
  }
}

TEST(StatisticsJsonTest, AlternativeNameKinds) {
  // The position in the list is the kind's number, so the order must not change: index 2 is "dns",
  // index 8 is "rid".
  const char* const names[] = {"other",     "email", "dns", "x400", "directory",
                               "edi_party", "uri",   "ip",  "rid"};
  for (uint32_t kind = 0; kind < 9; ++kind) EXPECT_STREQ(SanKindToString(kind), names[kind]);
  // The first value past the known kinds and the largest possible one.
  for (uint32_t kind : {9u, 0xffffffffu}) {
    EXPECT_THROW(SanKindToString(kind), tova::CheckFailedException);
  }
  StubProvider provider;
  MakeFull(provider);
  // One unknown kind makes the whole detail text fail rather than dropping the group. The verdict
  // form is still built, since it has no alternative names to convert.
  provider.leaf->subjectAltNames[0].type = 9;
  EXPECT_EQ(CodeOf([&] { BuildDetailJson(&provider); }), tova::eExceptionHasNoResultCode);
  EXPECT_EQ(CodeOf([&] { BuildVerdictJson(&provider); }), tova::sOk);
}

TEST(StatisticsJsonTest, TextsKeepTheirBytesAndIllFormedUtf8IsReplaced) {
  // U+FFFD in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  // One replacement stands for each longest start of a sequence that could still have become
  // valid. E2 82 is such a start, so it gives one. ED may not be followed by A0, so each of the
  // three bytes in ED A0 80 counts alone. F4 allows at most 8F next, so F4 90 80 80 gives four.
  // The first case passes its length because a plain literal would end at the NUL.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF",
       "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF"},
      {"\xC3(", replacement + "("},  // a lead byte does not swallow its neighbour
      {"x\xC3", "x" + replacement},  // cut at the end
      {"\xFF\xFE", replacement + replacement},
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xC0\xAF", replacement + replacement},                    // overlong
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"\xE2\x82(", replacement + "("},  // maximal part of a cut sequence
  };
  for (const auto& c : cases) {
    // Checked twice: the conversion alone, then the same bytes as the commit of a whole record,
    // written and parsed back. The second also shows that escaping loses nothing, the NUL
    // included.
    const Json::Value value = StringToJson(tova::string8_t(c.text.data(), c.text.size()));
    EXPECT_EQ(value.asString(), c.expected);

    StubProvider provider;
    MakeClean(provider);
    provider.info.dbCommit = tova::string8_t(c.text.data(), c.text.size());
    EXPECT_EQ(Parse(BuildVerdictJson(&provider))["db_commit"].asString(), c.expected);
  }
}

TEST(StatisticsJsonTest, WrittenFromTheModulesProvider) {
  // Feeds the real provider with the engine's own result types, which covers the conversion that
  // the stub tests skip.
  phishing::CheckResult result;
  result.verdict = phishing::PHISHING;
  result.triggeredRules = {{"rule", phishing::Color::Black, phishing::Volume::Loud}};
  // Items under this matcher's name are the ones that come out as "substrings", hashed and cut to
  // four bytes, so the matched word itself is not in that list.
  result.triggeredItems["matchHasSubstringsNormalized"] = {"login"};
  phishing::DatabaseInfo database;
  database.timestamp = 42;
  database.commit = "deadbeef";
  auto page = web_testing::MakeExtractor("https://h/", "<html><body>x</body></html>", "text/html");
  auto provider = tova::ObjectPtr<uf_heuristic::IHeuristicVerdictInfoProvider>::Adopt(
      tova::MakeObject<HeuristicVerdictInfoProvider>(result, database, page, nullptr)->Primary());

  const Json::Value detail = Parse(BuildDetailJson(provider.get()));
  // The enum value of the check result has become its text by now.
  EXPECT_EQ(detail["verdict"], "PHISHING");
  EXPECT_EQ(detail["db_commit"], "deadbeef");
  EXPECT_EQ(detail["db_timestamp"].asUInt64(), 42u);
  EXPECT_EQ(detail["triggered_rules"][0]["name"], "rule");
  // SHA-256 of "login".
  EXPECT_EQ(detail["substrings"][0], "42882135");
  // Nothing in the check result supplies this hash; the page passed to the provider is what makes
  // the HTML part appear.
  EXPECT_TRUE(detail.isMember("html_hash"));
  EXPECT_FALSE(detail.isMember("leaf_certificate_hash"));  // no certificate chain
}

}  // namespace
}  // namespace statistics
}  // namespace mardel
}  // namespace ostrel
