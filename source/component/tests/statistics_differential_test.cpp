// The statistics texts written straight into a string against the jsoncpp value tree they were
// built from before: the same members set on a Json::Value, written by WriteJson, over random
// records (control characters, quotes, non-ASCII and ill-formed UTF-8 in every text, extreme
// numbers, empty lists, absent optional parts).
#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/compiler/json_writer.h"
#include "source/component/statistics.h"
#include "testing/fake_host/fake_verdict_info_provider.h"
#include "tova/rtl/result_codes.h"
#include "utils/hex.h"

namespace ostrel {
namespace mardel {
namespace statistics {
namespace {

using uf_heuristic::Hash;
using StubProvider = fake_host::FakeVerdictInfoProvider;

// The reference: the value tree of the former builder.
Json::Value ReferenceList(const tova::types::vector_t<tova::string8_t>& texts) {
  // The array type is set up front so that an empty list is written as [] and not as null, which a
  // default Json::Value would give.
  Json::Value array(Json::arrayValue);
  for (const auto& text : texts) array.append(StringToJson(text));
  return array;
}

// Takes the first `bytes` bytes of the hash, two hex digits each: 4 gives an 8-digit prefix, 32
// gives 64 digits. `bytes` must not exceed the size of the hash.
Json::Value ReferenceHex(const Hash& hash, size_t bytes) {
  return utils::ToHex(hash.data(), bytes);
}

Json::Value ReferencePrefixes(const tova::types::vector_t<Hash>& hashes) {
  Json::Value array(Json::arrayValue);
  for (const auto& hash : hashes) array.append(ReferenceHex(hash, 4));
  return array;
}

// Assignment order does not matter here, because a Json::Value object keeps its members sorted by
// name. The builders compared with this text therefore have to put out their members in that
// sorted order. `detailed` decides only whether the leaf certificate may appear.
std::string ReferenceText(const StubProvider& provider, bool detailed) {
  Json::Value object;
  object["verdict"] = StringToJson(provider.info.verdict);
  // The cast selects the unsigned 64-bit form, so the largest value Number() draws stays
  // 18446744073709551615 and does not turn negative or become a double.
  object["db_timestamp"] = Json::UInt64(provider.info.dbTimestamp);
  object["db_commit"] = StringToJson(provider.info.dbCommit);
  object["module_version"] = StringToJson(provider.info.moduleVersion);
  Json::Value rules(Json::arrayValue);
  for (const auto& rule : provider.items.rules) {
    Json::Value entry;
    entry["name"] = StringToJson(rule.name);
    entry["is_white"] = rule.isWhite;
    entry["is_silent"] = rule.isSilent;
    rules.append(entry);
  }
  object["triggered_rules"] = rules;
  object["substrings"] = ReferencePrefixes(provider.items.substrings);
  object["silent_substrings"] = ReferencePrefixes(provider.items.silentSubstrings);
  object["triggered_matches"] = ReferenceList(provider.items.matches);
  object["targeted_organizations"] = ReferenceList(provider.meta.targetedOrganizations);
  object["phishkits"] = ReferenceList(provider.meta.phishkits);
  object["attack_types"] = ReferenceList(provider.meta.attackTypes);
  object["stolen_data_types"] = ReferenceList(provider.meta.stolenDataTypes);
  // The code and the record are both needed. Fill draws them independently, so sOk without a
  // record and a record under sFalse or eNotFound both occur, and both must leave the HTML members
  // out.
  if (provider.htmlCode == tova::sOk && provider.html.has_value()) {
    const uf_heuristic::HtmlInfo& html = *provider.html;
    object["html_hash"] = ReferenceHex(html.htmlHash, 32);
    object["html_normalized_hash"] = ReferenceHex(html.htmlNormalizedHash, 32);
    object["sashimi_full_hash"] = ReferenceHex(html.sashimiFullHash, 32);
    object["sashimi_full_len"] = Json::UInt64(html.sashimiFullLength);
    object["sashimi_lite_hash"] = ReferenceHex(html.sashimiLiteHash, 32);
    object["sashimi_lite_len"] = Json::UInt64(html.sashimiLiteLength);
    if (!html.pageLanguage.empty()) object["page_language"] = StringToJson(html.pageLanguage);
  }
  // The same rule as for the HTML part, with the form as a further condition: the short form has
  // no certificate members even when a leaf record is there.
  if (detailed && provider.leafCode == tova::sOk && provider.leaf.has_value()) {
    const uf_heuristic::LeafCertificateInfo& leaf = *provider.leaf;
    object["leaf_certificate_hash"] = ReferenceHex(leaf.hash, 32);
    // The issuer is written even when empty, unlike the subject texts and the alternative names
    // below, which are dropped.
    object["leaf_certificate_issuer_cn"] = StringToJson(leaf.issuerCn);
    if (!leaf.subjectO.empty()) object["leaf_certificate_subject_o"] = StringToJson(leaf.subjectO);
    if (!leaf.subjectCn.empty()) {
      object["leaf_certificate_subject_cn"] = StringToJson(leaf.subjectCn);
    }
    if (!leaf.subjectAltNames.empty()) {
      Json::Value groups(Json::arrayValue);
      for (const auto& group : leaf.subjectAltNames) {
        Json::Value entry;
        entry["type"] = SanKindToString(group.type);
        entry["values"] = ReferenceList(group.values);
        // The total is a field of its own and need not equal the number of values listed, so it
        // must not be replaced by the size of the list.
        entry["total"] = Json::UInt(group.total);
        groups.append(entry);
      }
      object["leaf_certificate_san"] = groups;
    }
  }
  return WriteJson(object, false);
}

// Random records whose texts mix every kind of byte the writer treats apart.
class RandomRecords {
 public:
  // The seed fixes the whole record, so the seed printed by a failing check is enough to build
  // that record again with the same standard library.
  explicit RandomRecords(uint32_t seed) : m_rng(seed) {}

  std::string Text() {
    // clang-format off
    static const char* const kPieces[] = {
        "a", "Z", " ", "/", "<", "~", "\x7F", "\"", "\\", "\b", "\f", "\n", "\r", "\t", "\x01",
        "\x1F", "\xC3\xA9", "\xE2\x82\xAC", "\xEF\xBF\xBF", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF", "\xC2\x80", "\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF",
        "\xF4\x90\x80\x80", "\x80", "\xF0\x9F\x98", "login.example"
    };
    // clang-format on
    std::string text;
    // Gives 0 to 11 pieces, so empty texts occur too. Each piece is a NUL with chance 1/8, a
    // random byte with 7/32 and a table entry with 21/32.
    const size_t pieces = Below(12);
    for (size_t i = 0; i < pieces; ++i) {
      if (Below(8) == 0) {
        // NUL needs its own branch: the table holds C strings, and appending one stops at its
        // terminator.
        text += '\0';
      } else if (Below(4) == 0) {
        // A raw byte can complete or break the sequence next to it: 0x80 after the piece "\xC3"
        // makes a well-formed character, while a letter there leaves the lead byte alone.
        text += static_cast<char>(Below(256));
      } else {
        text += kPieces[Below(sizeof(kPieces) / sizeof(kPieces[0]))];
      }
    }
    return text;
  }

  tova::string8_t Text8() {
    const std::string text = Text();
    // The length is passed along because the text may contain NUL bytes.
    return tova::string8_t(text.data(), text.size());
  }

  tova::types::vector_t<tova::string8_t> Texts() {
    tova::types::vector_t<tova::string8_t> texts;
    const size_t count = Below(4);
    for (size_t i = 0; i < count; ++i) texts.emplace_back(Text8());
    return texts;
  }

  uint64_t Number() {
    // Zero and the maximum get a quarter of the draws each, since a uniform 64-bit draw would
    // practically never hit them.
    switch (Below(4)) {
      case 0:
        return 0;
      case 1:
        return std::numeric_limits<uint64_t>::max();
      case 2:
        return Below(1000);
      default:
        // The generator yields 32 bits a call, so two draws fill the 64.
        return (static_cast<uint64_t>(m_rng()) << 32) | m_rng();
    }
  }

  Hash Digest() {
    Hash hash;
    for (uint8_t& byte : hash) byte = static_cast<uint8_t>(Below(256));
    return hash;
  }

  tova::types::vector_t<Hash> Digests() {
    tova::types::vector_t<Hash> hashes;
    const size_t count = Below(4);
    for (size_t i = 0; i < count; ++i) hashes.emplace_back(Digest());
    return hashes;
  }

  tova::result_code_t OptionalCode() {
    // sOk is listed twice to make half of the draws successful. Failing codes other than eNotFound
    // are kept out because the builders throw on them, which would leave no text to compare.
    static const tova::result_code_t kCodes[] = {tova::sOk, tova::sOk, tova::sFalse,
                                                 tova::eNotFound};
    return kCodes[Below(4)];
  }

  // Expects a fresh provider: rules are appended to what is there, and a skipped optional record
  // is not cleared.
  void Fill(StubProvider& provider) {
    provider.info.verdict = Text8();
    provider.info.dbCommit = Text8();
    provider.info.dbTimestamp = Number();
    provider.info.moduleVersion = Text8();
    const size_t rules = Below(4);
    for (size_t i = 0; i < rules; ++i) {
      // The braces matter for repeatability: their initializers are evaluated left to right, so
      // the three draws happen in a fixed order.
      provider.items.rules.emplace_back(
          uf_heuristic::TriggeredRule{Below(2) == 0, Below(2) == 0, Text8()});
    }
    provider.items.substrings = Digests();
    provider.items.silentSubstrings = Digests();
    provider.items.matches = Texts();
    provider.meta.targetedOrganizations = Texts();
    provider.meta.phishkits = Texts();
    provider.meta.attackTypes = Texts();
    provider.meta.stolenDataTypes = Texts();
    provider.htmlCode = OptionalCode();
    // Present in three of four records whatever the code above says. With sOk in half of them,
    // about 3/8 of the records show the HTML members.
    if (Below(4) != 0) {
      uf_heuristic::HtmlInfo& html = provider.html.emplace();
      html.htmlHash = Digest();
      html.htmlNormalizedHash = Digest();
      html.sashimiFullHash = Digest();
      html.sashimiFullLength = Number();
      html.sashimiLiteHash = Digest();
      html.sashimiLiteLength = Number();
      if (Below(2) == 0) html.pageLanguage = Text8();
    }
    provider.leafCode = OptionalCode();
    if (Below(4) != 0) {
      uf_heuristic::LeafCertificateInfo& leaf = provider.leaf.emplace();
      leaf.hash = Digest();
      // Emptied on purpose in a third of the cases, to cover the text that is written even when
      // empty.
      leaf.issuerCn = Below(3) == 0 ? tova::string8_t() : Text8();
      if (Below(2) == 0) leaf.subjectCn = Text8();
      if (Below(2) == 0) leaf.subjectO = Text8();
      const size_t groups = Below(3);
      for (size_t i = 0; i < groups; ++i) {
        uf_heuristic::SanGroup& group = leaf.subjectAltNames.emplace_back();
        // Stays within 0 to 8, the kinds SanKindToString knows; it throws from 9 on.
        group.type = static_cast<uint32_t>(Below(9));
        group.values = Texts();
        // The cast keeps the low 32 bits, so the 64-bit maximum becomes 0xffffffff.
        group.total = static_cast<uint32_t>(Number());
      }
    }
  }

 private:
  // Returns 0 to bound - 1, as the distribution includes both ends. `bound` must be at least 1,
  // because 0 - 1 wraps to the largest size_t.
  size_t Below(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(m_rng); }

  // All draws share this state, so a draw added or moved changes what follows it for the same
  // seed.
  std::mt19937 m_rng;
};

std::string Text(const tova::string8_t& text) { return std::string(text.data(), text.size()); }

TEST(StatisticsDifferentialTest, StringsAreEscapedAsTheJsoncppWriterEscapesThem) {
  RandomRecords random(69);
  // Fixed edge cases first: empty, a lone NUL, DEL next to a stray continuation byte, and U+FFFD
  // itself, which is well-formed and must come through unchanged.
  std::vector<std::string> texts = {"", std::string(1, '\0'), "\x7F\x80", "\xEF\xBF\xBD"};
  // Each byte value alone; those from 0x80 up are ill-formed by themselves. With the four above
  // and the random ones this makes 20260 texts.
  for (int byte = 0; byte < 256; ++byte) texts.emplace_back(1, static_cast<char>(byte));
  for (int i = 0; i < 20000; ++i) texts.push_back(random.Text());
  for (const std::string& text : texts) {
    std::string written = "x";  // appended after what is already there
    AppendJsonString(text, written);
    // StringToJson replaces ill-formed bytes before jsoncpp sees them, while AppendJsonString gets
    // the raw text and so must do the replacing itself.
    const Json::Value value = StringToJson(tova::string8_t(text.data(), text.size()));
    // The failing text is shown in hex because it may hold control or ill-formed bytes.
    EXPECT_EQ(written, "x" + WriteJson(value, false)) << utils::ToHex(text);
  }
}

// Compares whole texts rather than parsed values, so member order, number format and escaping all
// have to agree.
TEST(StatisticsDifferentialTest, BothFormsAreTheTextsOfTheFormerValueTree) {
  for (uint32_t seed = 0; seed < 3000; ++seed) {
    RandomRecords random(seed);
    StubProvider provider;
    random.Fill(provider);
    EXPECT_EQ(Text(BuildVerdictJson(&provider)), ReferenceText(provider, false)) << seed;
    EXPECT_EQ(Text(BuildDetailJson(&provider)), ReferenceText(provider, true)) << seed;
  }
}

}  // namespace
}  // namespace statistics
}  // namespace mardel
}  // namespace ostrel
