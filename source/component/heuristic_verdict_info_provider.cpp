/*
 * Turns a copied engine check result, the database identity and a page's web data into the records
 * the host reads. The substring digests are hashed in the constructor; other fields are converted
 * on each call. Getters that build a record fill a local one first and move it out when it is
 * complete, with exceptions turned into result codes by ManageException. The HTML record first has
 * its web data items computed and then reads them, while the certificate record only reads. Small
 * helpers map an item without a value to zero bytes, an empty text or length 0.
 */
#include "source/component/heuristic_verdict_info_provider.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/sha256.h"
#include "source/component/module_version.h"
#include "source/component/ssl/certificate_info.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"

namespace ostrel {
namespace mardel {
namespace {

using web_analysis::WebDataItem;

constexpr char kSourceFile[] = "source/component/heuristic_verdict_info_provider";
// Looked up in both the triggered and the silent items; if the engine's name for this match
// changes, both digest lists become empty without an error.
constexpr char kSubstringsMatch[] = "matchHasSubstringsNormalized";
// Limit for each SAN group, not for the whole certificate.
constexpr size_t kMaxSanValues = 10;
// The highest kind MakeSanGroup accepts. A kind added to the enum after RegisteredId is refused
// until this bound moves with it.
constexpr uint32_t kMaxSanKind =
    static_cast<uint32_t>(phishing::ssl::SubjectAltNameType::RegisteredId);

// Passes the length along, so a zero byte inside the text, possible in a certificate name, does
// not end it early.
tova::string8_t ToString8(const std::string& text) {
  return tova::string8_t(text.data(), text.size());
}

// Hash items without a value give 32 zero bytes.
uf_heuristic::Hash ReadHash(web_analysis::WebDataExtractor& data, WebDataItem key) {
  const auto* hash = web_analysis::GetWebDataItemPtr<std::array<uint8_t, 32>>(data, key);
  return hash != nullptr ? *hash : uf_heuristic::Hash{};
}

tova::string8_t ReadText(web_analysis::WebDataExtractor& data, WebDataItem key) {
  const auto* text = web_analysis::GetWebDataItemPtr<std::string>(data, key);
  return text != nullptr ? ToString8(*text) : tova::string8_t();
}

// Counts the bytes of the stored std::string, not its characters.
uint64_t ReadLength(web_analysis::WebDataExtractor& data, WebDataItem key) {
  const auto* text = web_analysis::GetWebDataItemPtr<std::string>(data, key);
  return text != nullptr ? text->size() : 0;
}

// Computes `key` on its first request. A computation that fails (the document items of a page
// that could not be parsed) leaves the item without value, so the record reports it as missing
// instead of losing the whole page's record; running out of memory still fails the call.
void ComputeOrLeaveMissing(web_analysis::WebDataExtractor& data, WebDataItem key) {
  try {
    // Called for its effect on the extractor; the returned value is not used.
    data.GetValue(key);
  } catch (const std::bad_alloc&) {
    // This handler must stay first: std::bad_alloc derives from std::exception, so the one below
    // would otherwise swallow it.
    throw;
  } catch (const std::exception&) {
    // The cache keeps the key as computed without value; the reads below find it missing.
  }
}

// Takes the line from the caller so that the exception names the failed check and not this helper.
[[noreturn]] void ThrowUnknownSanKind(int32_t line, uint32_t kind) {
  const std::string message = "Unknown SAN type: " + std::to_string(kind);
  throw tova::CheckFailedException({kSourceFile, line}, message.c_str());
}

uf_heuristic::SanGroup MakeSanGroup(const phishing::ssl::SubjectAltNames& names) {
  const uint32_t kind = static_cast<uint32_t>(names.type);
  // Checked before anything is built. The exception leaves through ReadLeafCertificateInfo, so one
  // unknown kind fails the whole certificate record.
  if (kind > kMaxSanKind) ThrowUnknownSanKind(__LINE__, kind);
  uf_heuristic::SanGroup group;
  group.type = kind;
  // With 25 names, kept is 10 and total below is 25; with 3 names both are 3. The reader can tell
  // a cut list by total being larger than the number of values.
  const size_t kept = std::min(names.values.size(), kMaxSanValues);
  group.values.reserve(kept);
  for (size_t i = 0; i < kept; ++i) group.values.emplace_back(ToString8(names.values[i]));
  group.total = static_cast<uint32_t>(names.values.size());
  return group;
}

// Replaces a held value member by member, or constructs one.
template <typename T>
void StoreInto(tova::types::optional_t<T>& out, T&& value) {
  // T is deduced from the optional as well as from the value, so passing an lvalue does not
  // compile and the moves below only ever take from a temporary or an explicitly moved object.
  if (out.has_value()) {
    *out = std::move(value);
  } else {
    out.emplace(std::move(value));
  }
}

}  // namespace

// A std::set is sorted and has no duplicates, so the same texts give the same list whatever order
// they were found in: b, a, b becomes a, b.
tova::types::vector_t<tova::string8_t> SetToStringList(const std::set<std::string>& texts) {
  tova::types::vector_t<tova::string8_t> list;
  list.reserve(texts.size());
  for (const std::string& text : texts) list.emplace_back(ToString8(text));
  return list;
}

tova::types::vector_t<uf_heuristic::Hash> MakeSubstringDigests(
    const std::map<std::string, std::set<std::string>>& items) {
  tova::types::vector_t<uf_heuristic::Hash> digests;
  const auto found = items.find(kSubstringsMatch);
  if (found == items.end()) return digests;
  digests.reserve(found->second.size());
  // One digest for each text, at the text's position in the set. Texts under other match names are
  // not hashed.
  for (const std::string& text : found->second) digests.emplace_back(Sha256::Digest(text));
  return digests;
}

// Members are initialized in their declared order, not in the order of this list. Both digest
// lists read m_checkResult, so it must stay declared before them in the header.
HeuristicVerdictInfoProvider::HeuristicVerdictInfoProvider(
    const phishing::CheckResult& result, const phishing::DatabaseInfo& databaseInfo,
    std::shared_ptr<web_analysis::WebDataExtractor> webData, tova::ITracer* tracer)
    : tova::TracerProvider(tracer),
      m_checkResult(result),
      m_substringDigests(MakeSubstringDigests(m_checkResult.triggeredItems)),
      m_silentSubstringDigests(MakeSubstringDigests(m_checkResult.silentItems)),
      m_databaseInfo(databaseInfo),
      m_webDataExtractor(std::move(webData)) {}

tova::result_code_t HeuristicVerdictInfoProvider::GetPhishingDetected(bool* detected) {
  if (detected == nullptr) return tova::eInvalidArgument;
  *detected = phishing::IsPhishingDetected(m_checkResult.verdict);
  return tova::sOk;
}

tova::result_code_t HeuristicVerdictInfoProvider::GetHeuristicVerdictInfo(
    uf_heuristic::VerdictInfo* info) {
  if (info == nullptr) return tova::eInvalidArgument;
  try {
    // Filled locally because the string copies can throw; *info is assigned only after the last of
    // them.
    uf_heuristic::VerdictInfo built;
    built.silentVerdict = phishing::IsSilentDetection(m_checkResult.verdict);
    built.verdict = tova::string8_t(phishing::VerdictToString(m_checkResult.verdict));
    built.moduleVersion = GetModuleVersion();
    built.dbCommit = ToString8(m_databaseInfo.commit);
    built.dbTimestamp = m_databaseInfo.timestamp;
    *info = std::move(built);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HeuristicVerdictInfoProvider::GetTriggeredItems(
    uf_heuristic::TriggeredItems* items) {
  if (items == nullptr) return tova::eInvalidArgument;
  try {
    uf_heuristic::TriggeredItems built;
    built.rules.reserve(m_checkResult.triggeredRules.size());
    for (const auto& rule : m_checkResult.triggeredRules) {
      uf_heuristic::TriggeredRule& entry = built.rules.emplace_back();
      // Only Silent sets the flag; a rule of any other volume counts as not silent. The colour
      // below is reduced to one flag in the same way.
      entry.isSilent = rule.volume == phishing::Volume::Silent;
      entry.isWhite = rule.color == phishing::Color::White;
      entry.name = ToString8(rule.name);
    }
    built.matches = SetToStringList(m_checkResult.triggeredMatches);
    // Copied, not moved: the lists are const members and have to serve the next call too.
    built.substrings = m_substringDigests;
    built.silentSubstrings = m_silentSubstringDigests;
    *items = std::move(built);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HeuristicVerdictInfoProvider::GetTriggeredItemsMeta(
    uf_heuristic::TriggeredItemsMeta* meta) {
  if (meta == nullptr) return tova::eInvalidArgument;
  try {
    using phishing::ExtraFieldID;
    uf_heuristic::TriggeredItemsMeta built;
    // A field id that does not occur leaves its list empty, and HeuristicVerdictInfo later reports
    // that as sFalse.
    for (const auto& [id, texts] : m_checkResult.extraFields) {
      switch (id) {
        case ExtraFieldID::organizations:
          built.targetedOrganizations = SetToStringList(texts);
          break;
        case ExtraFieldID::phishkit:
          built.phishkits = SetToStringList(texts);
          break;
        case ExtraFieldID::attack_type:
          built.attackTypes = SetToStringList(texts);
          break;
        case ExtraFieldID::stolen_data_types:
          built.stolenDataTypes = SetToStringList(texts);
          break;
        // Extra fields without a place in the record are skipped and do not fail the call.
        default:
          break;
      }
    }
    *meta = std::move(built);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HeuristicVerdictInfoProvider::GetHtmlInfo(
    uf_heuristic::OptionalHtmlInfo* info) {
  if (info == nullptr) return tova::eInvalidArgument;
  // Kept apart from sFalse: eNotFound says there is no web data to ask, sFalse says the page was
  // looked at and is not HTML.
  if (m_webDataExtractor == nullptr) return tova::eNotFound;
  try {
    const auto contentType = web_analysis::GetWebDataItem<web_analysis::ContentType>(
        *m_webDataExtractor, WebDataItem::ContentType);
    // Leaves *info alone, so a value from an earlier call stays in it; the caller has to go by the
    // code.
    if (contentType != web_analysis::ContentType::HTML) return tova::sFalse;
    // ReadHtmlInfo finishes before StoreInto starts, so an exception while reading does not reach
    // *info.
    StoreInto(*info, ReadHtmlInfo());
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t HeuristicVerdictInfoProvider::GetLeafCertInfo(
    uf_heuristic::OptionalLeafCertificateInfo* info) {
  if (info == nullptr) return tova::eInvalidArgument;
  if (m_webDataExtractor == nullptr) return tova::eNotFound;
  try {
    web_analysis::WebDataExtractor& data = *m_webDataExtractor;
    // The hash decides whether there is a certificate at all. Names and SANs may be missing
    // without changing the answer.
    if (web_analysis::GetWebDataItemPtr<std::array<uint8_t, 32>>(
            data, WebDataItem::LeafCertificateHash) == nullptr) {
      return tova::sFalse;
    }
    StoreInto(*info, ReadLeafCertificateInfo());
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

uf_heuristic::HtmlInfo HeuristicVerdictInfoProvider::ReadHtmlInfo() {
  web_analysis::WebDataExtractor& data = *m_webDataExtractor;
  // Computes each item the reads below ask for. A key added to those reads belongs in this list as
  // well. Each key is tried on its own, so a failure of one does not stop the others.
  for (WebDataItem key :
       {WebDataItem::HtmlHash, WebDataItem::HtmlNormalizedHash, WebDataItem::SashimiFullHash,
        WebDataItem::SashimiFull, WebDataItem::SashimiLiteHash, WebDataItem::SashimiLite,
        WebDataItem::PageLanguage}) {
    ComputeOrLeaveMissing(data, key);
  }
  uf_heuristic::HtmlInfo html;
  html.htmlHash = ReadHash(data, WebDataItem::HtmlHash);
  html.htmlNormalizedHash = ReadHash(data, WebDataItem::HtmlNormalizedHash);
  html.sashimiFullHash = ReadHash(data, WebDataItem::SashimiFullHash);
  // Only the size of the SashimiFull text goes into the record, not the text.
  html.sashimiFullLength = ReadLength(data, WebDataItem::SashimiFull);
  html.sashimiLiteHash = ReadHash(data, WebDataItem::SashimiLiteHash);
  html.sashimiLiteLength = ReadLength(data, WebDataItem::SashimiLite);
  html.pageLanguage = ReadText(data, WebDataItem::PageLanguage);
  return html;
}

// Expects the caller to have checked the extractor and the certificate hash, so the zero-byte
// fallback of ReadHash does not come into play here.
uf_heuristic::LeafCertificateInfo HeuristicVerdictInfoProvider::ReadLeafCertificateInfo() {
  web_analysis::WebDataExtractor& data = *m_webDataExtractor;
  uf_heuristic::LeafCertificateInfo leaf;
  leaf.hash = ReadHash(data, WebDataItem::LeafCertificateHash);
  leaf.issuerCn = ReadText(data, WebDataItem::LeafCertificateIssuerCn);
  leaf.subjectCn = ReadText(data, WebDataItem::LeafCertificateSubjectCn);
  leaf.subjectO = ReadText(data, WebDataItem::LeafCertificateSubjectO);
  const auto* groups = web_analysis::GetWebDataItemPtr<std::vector<phishing::ssl::SubjectAltNames>>(
      data, WebDataItem::LeafCertificateSans);
  // Without a SAN item the list stays empty and the rest of the record is still returned.
  if (groups != nullptr) {
    leaf.subjectAltNames.reserve(groups->size());
    for (const auto& names : *groups) leaf.subjectAltNames.emplace_back(MakeSanGroup(names));
  }
  return leaf;
}

}  // namespace mardel
}  // namespace ostrel
