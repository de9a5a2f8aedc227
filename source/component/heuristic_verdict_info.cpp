/*
 * Freezes the answers of a verdict-information provider in an Impl and serves them to the host one
 * field at a time. The constructor is the only code that writes the Impl, storing a result code
 * beside each value. After that the getters share one path: a macro refuses a null pointer or a
 * part whose code is not sOk, then CopyOut or CopyOutUnlessEmpty assigns the field to the caller's
 * variable. GetLeafCertificateSan leaves that path at its last step, because it has to convert its
 * groups into another type.
 */
#include "source/component/heuristic_verdict_info.h"

#include <utility>

#include "source/component/statistics.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_check.h"

namespace ostrel {
namespace mardel {
namespace {

constexpr char kSourceFile[] = "source/component/heuristic_verdict_info";

// Replaces *out with a copy of `value`; a failed copy leaves *out as it was.
template <typename T>
tova::result_code_t CopyOut(const T& value, T* out, tova::ITracer* tracer) noexcept {
  // The function is noexcept, so an exception from copying a string or list would terminate the
  // process if it got out; it has to become a result code here.
  try {
    *out = value;
  } catch (...) {
    // No exception object is passed, so this call belongs inside the handler, while the exception
    // is still the current one.
    return tova::ManageException(tracer, nullptr);
  }
  return tova::sOk;
}

// As CopyOut; an empty text or list gives sFalse.
template <typename T>
tova::result_code_t CopyOutUnlessEmpty(const T& value, T* out, tova::ITracer* tracer) noexcept {
  // The test comes before the copy, so on sFalse *out keeps its old content. A caller that reuses
  // one variable must go by the code, not by the text it finds there.
  if (value.empty()) return tova::sFalse;
  return CopyOut(value, out, tracer);
}

}  // namespace

// One answer of the provider: its code and what it wrote.
template <typename T>
struct SnapshotPart {
  // The constructor overwrites this in each part, so the initial sOk never stands for an answer.
  tova::result_code_t resultCode = tova::sOk;
  // Value-initialized, so a bool starts as false even when the provider fails without writing to
  // it.
  T value{};
};

// One result code covers all fields of a part. If the provider fails verdictInfo, GetTarget and
// GetWeight both return that code, while GetPhishingDetected still answers from its own part.
struct HeuristicVerdictInfo::Impl {
  SnapshotPart<bool> phishingDetected;
  SnapshotPart<uf_heuristic::VerdictInfo> verdictInfo;
  SnapshotPart<uf_heuristic::TriggeredItems> triggeredItems;
  SnapshotPart<uf_heuristic::TriggeredItemsMeta> triggeredItemsMeta;
  // Absence can show in two ways here: the provider answers sFalse, or it answers sOk and leaves
  // the optional empty. The getters return sFalse for both, but only the first one goes through
  // FailPart and writes a trace line.
  SnapshotPart<uf_heuristic::OptionalHtmlInfo> htmlInfo;
  SnapshotPart<uf_heuristic::OptionalLeafCertificateInfo> leafCertificateInfo;
};

// Returns from the getter unless `out` is set and the part was answered with sOk.
#define SNAPSHOT_CHECK_PART(out, part)                                                        \
  do {                                                                                        \
    if ((out) == nullptr) return tova::eInvalidArgument;                                      \
    const tova::result_code_t _code = m_impl->part.resultCode;                                \
    if (_code != tova::sOk) return FailPart(_code, "m_impl->" #part ".resultCode", __LINE__); \
  } while (false)

// The same for the optional parts; a part answered sOk without a value has none to give.
#define SNAPSHOT_CHECK_OPTIONAL_PART(out, part)               \
  do {                                                        \
    SNAPSHOT_CHECK_PART(out, part);                           \
    if (!m_impl->part.value.has_value()) return tova::sFalse; \
  } while (false)

uf_heuristic::IHeuristicVerdictInfo* HeuristicVerdictInfo::Create(
    uf_heuristic::IHeuristicVerdictInfoProvider* provider, tova::ITracer* tracer) {
  // The constructor makes all the provider calls, so they are finished before the pointer exists
  // and no getter can meet a half-filled part.
  return tova::MakeObject<HeuristicVerdictInfo>(provider, tracer)->Primary();
}

// A failed answer does not fail the construction; its code is stored and the remaining questions
// are still asked. With a provider that has no web data, the HTML and certificate parts hold
// eNotFound while the verdict getters work as usual.
HeuristicVerdictInfo::HeuristicVerdictInfo(uf_heuristic::IHeuristicVerdictInfoProvider* provider,
                                           tova::ITracer* tracer)
    : tova::TracerProvider(tracer), m_impl(std::make_unique<Impl>()) {
  tova::ObjectPtr<uf_heuristic::IHeuristicVerdictInfoProvider> held(provider);
  Impl& impl = *m_impl;
  impl.phishingDetected.resultCode = held->GetPhishingDetected(&impl.phishingDetected.value);
  impl.verdictInfo.resultCode = held->GetHeuristicVerdictInfo(&impl.verdictInfo.value);
  impl.triggeredItems.resultCode = held->GetTriggeredItems(&impl.triggeredItems.value);
  impl.triggeredItemsMeta.resultCode = held->GetTriggeredItemsMeta(&impl.triggeredItemsMeta.value);
  // HeuristicVerdictInfoProvider reads the page's web data extractor in this call and the next, so
  // the thread limits of that provider also apply to creating a snapshot. The getters are free of
  // them because they read only the Impl.
  impl.htmlInfo.resultCode = held->GetHtmlInfo(&impl.htmlInfo.value);
  impl.leafCertificateInfo.resultCode = held->GetLeafCertInfo(&impl.leafCertificateInfo.value);
}

// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
HeuristicVerdictInfo::~HeuristicVerdictInfo() = default;

// Reached for every code other than sOk, including sFalse: for a page that is not HTML, the HTML
// getters trace a failed check and then return sFalse unchanged.
tova::result_code_t HeuristicVerdictInfo::FailPart(tova::result_code_t code, const char* expression,
                                                   int32_t line) const noexcept {
  // The line comes from __LINE__ in the macro, which expands where the getter uses it, so the
  // trace points at the getter and the expression names the part.
  tova::trace::TraceCheckResultFailed(
      GetTracer(), {kSourceFile, line, expression, "((tova::sOk) == _result)"}, code);
  return code;
}

// Verdict part.

tova::result_code_t HeuristicVerdictInfo::GetPhishingDetected(bool* detected) {
  SNAPSHOT_CHECK_PART(detected, phishingDetected);
  return CopyOut(m_impl->phishingDetected.value, detected, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetSilentVerdict(bool* silent) {
  SNAPSHOT_CHECK_PART(silent, verdictInfo);
  return CopyOut(m_impl->verdictInfo.value.silentVerdict, silent, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetTarget(tova::string8_t* target) {
  SNAPSHOT_CHECK_PART(target, verdictInfo);
  // Plain CopyOut: an empty target is handed out as an empty text with sOk, unlike the texts that
  // go through CopyOutUnlessEmpty.
  return CopyOut(m_impl->verdictInfo.value.target, target, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetConfidence(uint8_t* confidence) {
  SNAPSHOT_CHECK_PART(confidence, verdictInfo);
  return CopyOut(m_impl->verdictInfo.value.confidence, confidence, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetWeight(double* weight) {
  SNAPSHOT_CHECK_PART(weight, verdictInfo);
  return CopyOut(m_impl->verdictInfo.value.weight, weight, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetDbStamp(int64_t* stamp) {
  SNAPSHOT_CHECK_PART(stamp, verdictInfo);
  return CopyOut(m_impl->verdictInfo.value.dbstamp, stamp, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetVerdictName(tova::string8_t* name) {
  SNAPSHOT_CHECK_PART(name, verdictInfo);
  return CopyOut(m_impl->verdictInfo.value.verdict, name, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetDbCommit(tova::string8_t* commit) {
  SNAPSHOT_CHECK_PART(commit, verdictInfo);
  return CopyOut(m_impl->verdictInfo.value.dbCommit, commit, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetDbTimestamp(uint64_t* timestamp) {
  SNAPSHOT_CHECK_PART(timestamp, verdictInfo);
  return CopyOut(m_impl->verdictInfo.value.dbTimestamp, timestamp, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetModuleVersion(tova::string8_t* version) {
  SNAPSHOT_CHECK_PART(version, verdictInfo);
  return CopyOut(m_impl->verdictInfo.value.moduleVersion, version, GetTracer());
}

// Metadata part.

tova::result_code_t HeuristicVerdictInfo::GetAttackTypes(uf_heuristic::TextList* types) {
  SNAPSHOT_CHECK_PART(types, triggeredItemsMeta);
  // An empty list in this part means the check result had no texts for that field, and the caller
  // gets sFalse instead of an empty list.
  return CopyOutUnlessEmpty(m_impl->triggeredItemsMeta.value.attackTypes, types, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetPhishkits(uf_heuristic::TextList* phishkits) {
  SNAPSHOT_CHECK_PART(phishkits, triggeredItemsMeta);
  return CopyOutUnlessEmpty(m_impl->triggeredItemsMeta.value.phishkits, phishkits, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetStolenDataTypes(uf_heuristic::TextList* types) {
  SNAPSHOT_CHECK_PART(types, triggeredItemsMeta);
  return CopyOutUnlessEmpty(m_impl->triggeredItemsMeta.value.stolenDataTypes, types, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetTargetedOrganizations(
    uf_heuristic::TextList* organizations) {
  SNAPSHOT_CHECK_PART(organizations, triggeredItemsMeta);
  return CopyOutUnlessEmpty(m_impl->triggeredItemsMeta.value.targetedOrganizations, organizations,
                            GetTracer());
}

// Triggered items part.

tova::result_code_t HeuristicVerdictInfo::GetSilentSubstrings(uf_heuristic::HashList* digests) {
  SNAPSHOT_CHECK_PART(digests, triggeredItems);
  // The digest lists follow the sFalse rule for empty content, although matches and rules from the
  // same part do not.
  return CopyOutUnlessEmpty(m_impl->triggeredItems.value.silentSubstrings, digests, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetSubstrings(uf_heuristic::HashList* digests) {
  SNAPSHOT_CHECK_PART(digests, triggeredItems);
  return CopyOutUnlessEmpty(m_impl->triggeredItems.value.substrings, digests, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetTriggeredMatches(uf_heuristic::TextList* matches) {
  SNAPSHOT_CHECK_PART(matches, triggeredItems);
  // An empty list is a full answer here: it replaces the caller's list and gives sOk.
  return CopyOut(m_impl->triggeredItems.value.matches, matches, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetTriggeredRules(
    tova::types::vector_t<uf_heuristic::TriggeredRule>* rules) {
  SNAPSHOT_CHECK_PART(rules, triggeredItems);
  // As with the matches, no triggered rules means an empty list and sOk.
  return CopyOut(m_impl->triggeredItems.value.rules, rules, GetTracer());
}

// HTML part.

tova::result_code_t HeuristicVerdictInfo::GetHtmlHash(uf_heuristic::Hash* hash) {
  SNAPSHOT_CHECK_OPTIONAL_PART(hash, htmlInfo);
  // The arrow does not check the optional itself, so a getter of this part needs the optional form
  // of the macro before it. A hash the provider could not read arrives as 32 zero bytes, still
  // with sOk.
  return CopyOut(m_impl->htmlInfo.value->htmlHash, hash, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetHtmlNormalizedHash(uf_heuristic::Hash* hash) {
  SNAPSHOT_CHECK_OPTIONAL_PART(hash, htmlInfo);
  return CopyOut(m_impl->htmlInfo.value->htmlNormalizedHash, hash, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetPageLanguage(tova::string8_t* language) {
  SNAPSHOT_CHECK_OPTIONAL_PART(language, htmlInfo);
  // A missing language and an empty one are the same by now, since the provider stores both as an
  // empty text; either gives sFalse.
  return CopyOutUnlessEmpty(m_impl->htmlInfo.value->pageLanguage, language, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetSashimiFullHash(uf_heuristic::Hash* hash) {
  SNAPSHOT_CHECK_OPTIONAL_PART(hash, htmlInfo);
  return CopyOut(m_impl->htmlInfo.value->sashimiFullHash, hash, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetSashimiFullLength(uint64_t* length) {
  SNAPSHOT_CHECK_OPTIONAL_PART(length, htmlInfo);
  // Zero stands for both an empty and a missing text, and is returned with sOk.
  return CopyOut(m_impl->htmlInfo.value->sashimiFullLength, length, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetSashimiLiteHash(uf_heuristic::Hash* hash) {
  SNAPSHOT_CHECK_OPTIONAL_PART(hash, htmlInfo);
  return CopyOut(m_impl->htmlInfo.value->sashimiLiteHash, hash, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetSashimiLiteLength(uint64_t* length) {
  SNAPSHOT_CHECK_OPTIONAL_PART(length, htmlInfo);
  return CopyOut(m_impl->htmlInfo.value->sashimiLiteLength, length, GetTracer());
}

// Leaf certificate part.

tova::result_code_t HeuristicVerdictInfo::GetLeafCertificateHash(uf_heuristic::Hash* hash) {
  SNAPSHOT_CHECK_OPTIONAL_PART(hash, leafCertificateInfo);
  return CopyOut(m_impl->leafCertificateInfo.value->hash, hash, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetLeafCertificateIssuerCn(tova::string8_t* name) {
  SNAPSHOT_CHECK_OPTIONAL_PART(name, leafCertificateInfo);
  // A certificate can lack a name and still be present, so sFalse here does not mean that there is
  // no certificate; GetLeafCertificateHash can answer sOk for the same part.
  return CopyOutUnlessEmpty(m_impl->leafCertificateInfo.value->issuerCn, name, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetLeafCertificateSubjectCn(tova::string8_t* name) {
  SNAPSHOT_CHECK_OPTIONAL_PART(name, leafCertificateInfo);
  return CopyOutUnlessEmpty(m_impl->leafCertificateInfo.value->subjectCn, name, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetLeafCertificateSubjectO(tova::string8_t* name) {
  SNAPSHOT_CHECK_OPTIONAL_PART(name, leafCertificateInfo);
  return CopyOutUnlessEmpty(m_impl->leafCertificateInfo.value->subjectO, name, GetTracer());
}

tova::result_code_t HeuristicVerdictInfo::GetLeafCertificateSan(
    tova::types::vector_t<uf_heuristic::SanEntry>* san) {
  SNAPSHOT_CHECK_OPTIONAL_PART(san, leafCertificateInfo);
  const auto& groups = m_impl->leafCertificateInfo.value->subjectAltNames;
  // Returns before *san is touched, matching the empty case of CopyOutUnlessEmpty.
  if (groups.empty()) return tova::sFalse;
  try {
    // Built on the allocator of *san so that the swap below exchanges storage of the same
    // allocator. Working on a local list also means that an exception halfway through leaves the
    // caller's list as it was.
    tova::types::vector_t<uf_heuristic::SanEntry> entries(san->allocator());
    entries.reserve(groups.size());
    for (const uf_heuristic::SanGroup& group : groups) {
      uf_heuristic::SanEntry& entry = entries.emplace_back();
      // The numeric kind becomes text at this point; the snapshot itself keeps the number.
      entry.type = tova::string8_t(statistics::SanKindToString(group.type));
      entry.values = group.values;
      // May be larger than the number of values, because HeuristicVerdictInfoProvider cuts the
      // list but not the count: a group of 25 names arrives as 10 values with a total of 25.
      entry.total = group.total;
    }
    // The last step, taken only when every group has been converted; the caller's former entries
    // go away with the local list.
    san->swap(entries);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
  return tova::sOk;
}

#undef SNAPSHOT_CHECK_OPTIONAL_PART
#undef SNAPSHOT_CHECK_PART

}  // namespace mardel
}  // namespace ostrel
