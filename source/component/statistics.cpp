#include "source/component/statistics.h"

#include <string>
#include <string_view>

#include "engine/compiler/json_writer.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"
#include "utils/hex.h"

namespace ostrel {
namespace mardel {
namespace statistics {
namespace {

constexpr char kSourceFile[] = "source/component/statistics";
constexpr size_t kHashPrefixBytes = 4;           // 8 hexadecimal digits
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 with `bad` set to
// the length of its maximal ill-formed part (at least 1).
size_t WellFormedLength(std::string_view text, size_t& bad) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  bad = 1;
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= text.size() || byte(i) < low || byte(i) > high) {
      bad = i;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

std::string ReplaceIllFormedUtf8(std::string_view text) {
  std::string clean;
  clean.reserve(text.size() + 8);
  while (!text.empty()) {
    size_t bad = 0;
    const size_t good = WellFormedLength(text, bad);
    if (good != 0) {
      clean.append(text.data(), good);
      text.remove_prefix(good);
    } else {
      clean.append(kReplacement);
      text.remove_prefix(bad);
    }
  }
  return clean;
}

bool IsWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    size_t bad = 0;
    const size_t good = WellFormedLength(text, bad);
    if (good == 0) return false;
    text.remove_prefix(good);
  }
  return true;
}

// A member name that the value keeps by address, not copied: names are literals.
Json::StaticString Key(const char* name) { return Json::StaticString(name); }

bool Failed(tova::result_code_t code) { return code < 0; }

// Calls one slot of the verdict part; a failure code leaves.
template <typename Record>
Record Ask(tova::result_code_t (uf_heuristic::IHeuristicVerdictInfoProvider::*slot)(Record*),
           uf_heuristic::IHeuristicVerdictInfoProvider* provider, int32_t line) {
  Record record;
  const tova::result_code_t code = (provider->*slot)(&record);
  if (Failed(code)) throw tova::CheckResultFailedException({kSourceFile, line}, code);
  return record;
}

// Calls slot 7 or 8: the record when it answers sOk with one; eNotFound and other success codes
// give none, any other failure leaves.
template <typename Record>
bool AskOptional(tova::result_code_t (uf_heuristic::IHeuristicVerdictInfoProvider::*slot)(
                     tova::types::optional_t<Record>*),
                 uf_heuristic::IHeuristicVerdictInfoProvider* provider,
                 tova::types::optional_t<Record>& record, int32_t line) {
  const tova::result_code_t code = (provider->*slot)(&record);
  if (Failed(code) && code != tova::eNotFound) {
    throw tova::CheckFailedException({kSourceFile, line});
  }
  return code == tova::sOk && record.has_value();
}

Json::Value RulesToJson(const tova::types::vector_t<uf_heuristic::TriggeredRule>& rules) {
  Json::Value array(Json::arrayValue);
  for (const auto& rule : rules) {
    Json::Value entry;
    entry[Key("name")] = StringToJson(rule.name);
    entry[Key("is_white")] = rule.isWhite;
    entry[Key("is_silent")] = rule.isSilent;
    array.append(std::move(entry));
  }
  return array;
}

Json::Value SanGroupsToJson(const tova::types::vector_t<uf_heuristic::SanGroup>& groups) {
  Json::Value array(Json::arrayValue);
  for (const auto& group : groups) {
    Json::Value entry;
    entry[Key("type")] = SanKindToString(group.type);
    entry[Key("values")] = StringListToJson(group.values);
    entry[Key("total")] = Json::UInt(group.total);
    array.append(std::move(entry));
  }
  return array;
}

void WriteLeafCertificatePart(Json::Value& object,
                              uf_heuristic::IHeuristicVerdictInfoProvider* provider) {
  uf_heuristic::OptionalLeafCertificateInfo leaf;
  if (!AskOptional(&uf_heuristic::IHeuristicVerdictInfoProvider::GetLeafCertInfo, provider, leaf,
                   __LINE__)) {
    return;
  }
  object[Key("leaf_certificate_hash")] = HashToJson(leaf->hash);
  object[Key("leaf_certificate_issuer_cn")] = StringToJson(leaf->issuerCn);
  SetNonEmptyString(object, "leaf_certificate_subject_o", leaf->subjectO);
  SetNonEmptyString(object, "leaf_certificate_subject_cn", leaf->subjectCn);
  if (!leaf->subjectAltNames.empty()) {
    object[Key("leaf_certificate_san")] = SanGroupsToJson(leaf->subjectAltNames);
  }
}

tova::string8_t ToFrameworkString(const std::string& text) {
  return tova::string8_t(text.data(), text.size());
}

}  // namespace

tova::string8_t BuildVerdictJson(uf_heuristic::IHeuristicVerdictInfoProvider* provider) {
  Json::Value object;
  WriteVerdictPart(object, provider);
  WriteHtmlPart(object, provider);
  return ToFrameworkString(WriteJson(object, false));
}

tova::string8_t BuildDetailJson(uf_heuristic::IHeuristicVerdictInfoProvider* provider) {
  Json::Value object;
  WriteVerdictPart(object, provider);
  WriteHtmlPart(object, provider);
  WriteLeafCertificatePart(object, provider);
  return ToFrameworkString(WriteJson(object, false));
}

void WriteVerdictPart(Json::Value& object, uf_heuristic::IHeuristicVerdictInfoProvider* provider) {
  using Provider = uf_heuristic::IHeuristicVerdictInfoProvider;
  const auto info = Ask(&Provider::GetHeuristicVerdictInfo, provider, __LINE__);
  const auto items = Ask(&Provider::GetTriggeredItems, provider, __LINE__);
  const auto meta = Ask(&Provider::GetTriggeredItemsMeta, provider, __LINE__);

  object[Key("verdict")] = StringToJson(info.verdict);
  object[Key("db_timestamp")] = Json::UInt64(info.dbTimestamp);
  object[Key("db_commit")] = StringToJson(info.dbCommit);
  object[Key("module_version")] = StringToJson(info.moduleVersion);
  object[Key("triggered_rules")] = RulesToJson(items.rules);
  WriteHashPrefixList(object, "substrings", items.substrings);
  WriteHashPrefixList(object, "silent_substrings", items.silentSubstrings);
  object[Key("triggered_matches")] = StringListToJson(items.matches);
  object[Key("targeted_organizations")] = StringListToJson(meta.targetedOrganizations);
  object[Key("phishkits")] = StringListToJson(meta.phishkits);
  object[Key("attack_types")] = StringListToJson(meta.attackTypes);
  object[Key("stolen_data_types")] = StringListToJson(meta.stolenDataTypes);
}

void WriteHtmlPart(Json::Value& object, uf_heuristic::IHeuristicVerdictInfoProvider* provider) {
  uf_heuristic::OptionalHtmlInfo html;
  if (!AskOptional(&uf_heuristic::IHeuristicVerdictInfoProvider::GetHtmlInfo, provider, html,
                   __LINE__)) {
    return;
  }
  object[Key("html_hash")] = HashToJson(html->htmlHash);
  object[Key("html_normalized_hash")] = HashToJson(html->htmlNormalizedHash);
  object[Key("sashimi_full_hash")] = HashToJson(html->sashimiFullHash);
  object[Key("sashimi_full_len")] = Json::UInt64(html->sashimiFullLength);
  object[Key("sashimi_lite_hash")] = HashToJson(html->sashimiLiteHash);
  object[Key("sashimi_lite_len")] = Json::UInt64(html->sashimiLiteLength);
  SetNonEmptyString(object, "page_language", html->pageLanguage);
}

Json::Value StringToJson(const tova::string8_t& text) {
  const std::string_view view = text.view();
  if (IsWellFormedUtf8(view)) return Json::Value(view.data(), view.data() + view.size());
  const std::string clean = ReplaceIllFormedUtf8(view);
  return Json::Value(clean.data(), clean.data() + clean.size());
}

Json::Value StringListToJson(const tova::types::vector_t<tova::string8_t>& texts) {
  Json::Value array(Json::arrayValue);
  for (const auto& text : texts) array.append(StringToJson(text));
  return array;
}

void SetNonEmptyString(Json::Value& object, const char* key, const tova::string8_t& text) {
  if (!text.empty()) object[Key(key)] = StringToJson(text);
}

void WriteHashPrefixList(Json::Value& object, const char* key,
                         const tova::types::vector_t<uf_heuristic::Hash>& hashes) {
  Json::Value array(Json::arrayValue);
  for (const auto& hash : hashes) {
    array.append(utils::ToHex(hash.data(), kHashPrefixBytes));
  }
  object[Key(key)] = std::move(array);
}

Json::Value HashToJson(const uf_heuristic::Hash& hash) {
  return utils::ToHex(hash.data(), hash.size());
}

const char* SanKindToString(uint32_t kind) {
  static const char* const kNames[] = {"other",     "email", "dns", "x400", "directory",
                                       "edi_party", "uri",   "ip",  "rid"};
  if (kind >= sizeof(kNames) / sizeof(kNames[0])) {
    throw tova::CheckFailedException({kSourceFile, __LINE__},
                                     tova::string16_t(u"Unknown SAN type"));
  }
  return kNames[kind];
}

}  // namespace statistics
}  // namespace mardel
}  // namespace ostrel
