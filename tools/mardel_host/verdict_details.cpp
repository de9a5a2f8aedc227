/*
 * Asks the provider for its answers one after another, in a fixed order, and writes each as
 * indented text. Each answer passes through PrintSlot, which prints the result code, records a
 * failure and decides whether the record may be printed. The code and record go to the stream,
 * while the verdict, rule names and first failure are also gathered in the returned
 * VerdictDetails. A slot that fails does not stop the ones after it.
 */
#include "tools/mardel_host/verdict_details.h"

#include <cstdio>

#include "tools/mardel_host/host_report.h"
#include "tova/rtl/result_codes.h"

namespace mardel_host {
namespace {

namespace heuristic = uf::services::anti_phishing::heuristic;

// Copies by length, so a zero byte inside the text is kept and no terminator is needed.
std::string Text(const tova::string8_t& text) { return std::string(text.data(), text.size()); }

// Two lowercase digits a byte, high half first, with leading zeros kept: the byte 0x0a gives "0a".
std::string Hex(const heuristic::Hash& hash) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : hash) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

// The label is printed even for an empty list, so an absent value shows as "    matches:". Each
// text brings its own leading space, which leaves none at the end of the line.
void PrintTexts(const char* label, const tova::types::vector_t<tova::string8_t>& texts,
                std::ostream& out) {
  out << "    " << label << ":";
  for (const auto& text : texts) out << ' ' << Text(text);
  out << '\n';
}

void PrintHashes(const char* label, const tova::types::vector_t<heuristic::Hash>& hashes,
                 std::ostream& out) {
  out << "    " << label << ":";
  for (const auto& hash : hashes) out << ' ' << Hex(hash);
  out << '\n';
}

// "  <slot>: <code>"; true when the slot answered sOk and its record follows.
bool PrintSlot(const char* slot, tova::result_code_t result, VerdictDetails& details,
               std::ostream& out) {
  out << "  " << slot << ": " << Describe(result) << '\n';
  // Only the first failure is kept; later ones still show in the printed lines.
  if (TOVA_FAILED(result) && result != tova::eNotFound && details.failure.empty()) {
    details.failure = std::string(slot) + ": " + Describe(result);
  }
  // A plain success test would not do: sFalse is no failure, yet it must not lead to a record
  // being printed. So false here does not by itself mean that the slot failed.
  return result == tova::sOk;
}

void PrintVerdictInfo(const heuristic::VerdictInfo& info, std::ostream& out) {
  // Formatting apart from the stream gives six decimals, 0.5 as "0.500000", without changing the
  // number format of `out`. snprintf cuts a longer result to the 31 characters that fit.
  char weight[32];
  std::snprintf(weight, sizeof(weight), "%.6f", info.weight);
  // The cast prints confidence as a number even where its type is character-sized. The golden test
  // masks the text from "moduleVersion = " to the next comma, so that label and the comma after
  // the version must stay.
  out << "    verdict = " << Text(info.verdict) << ", silentVerdict = " << info.silentVerdict
      << ", confidence = " << static_cast<unsigned>(info.confidence) << ", weight = " << weight
      << ", dbstamp = " << info.dbstamp << '\n'
      << "    moduleVersion = " << Text(info.moduleVersion)
      << ", dbCommit = " << Text(info.dbCommit) << ", dbTimestamp = " << info.dbTimestamp
      << ", target = " << Text(info.target) << '\n';
}

void PrintTriggeredItems(const heuristic::TriggeredItems& items, std::ostream& out) {
  // The golden test reads rule names back from lines of exactly this form.
  for (const auto& rule : items.rules) {
    out << "    rule " << Text(rule.name) << ": isWhite = " << rule.isWhite
        << ", isSilent = " << rule.isSilent << '\n';
  }
  PrintTexts("matches", items.matches, out);
  PrintHashes("substrings", items.substrings, out);
  PrintHashes("silent substrings", items.silentSubstrings, out);
}

void PrintTriggeredItemsMeta(const heuristic::TriggeredItemsMeta& meta, std::ostream& out) {
  PrintTexts("attack types", meta.attackTypes, out);
  PrintTexts("phishkits", meta.phishkits, out);
  PrintTexts("targeted organizations", meta.targetedOrganizations, out);
  PrintTexts("stolen data types", meta.stolenDataTypes, out);
}

void PrintHtmlInfo(const heuristic::HtmlInfo& html, std::ostream& out) {
  out << "    html hash = " << Hex(html.htmlHash) << '\n'
      << "    html normalized hash = " << Hex(html.htmlNormalizedHash) << '\n'
      << "    sashimi full hash = " << Hex(html.sashimiFullHash)
      << ", length = " << html.sashimiFullLength << '\n'
      << "    sashimi lite hash = " << Hex(html.sashimiLiteHash)
      << ", length = " << html.sashimiLiteLength << '\n'
      << "    page language = " << Text(html.pageLanguage) << '\n';
}

void PrintLeafCertificateInfo(const heuristic::LeafCertificateInfo& leaf, std::ostream& out) {
  out << "    hash = " << Hex(leaf.hash) << '\n'
      << "    issuer CN = " << Text(leaf.issuerCn) << ", subject CN = " << Text(leaf.subjectCn)
      << ", subject O = " << Text(leaf.subjectO) << '\n';
  for (const auto& group : leaf.subjectAltNames) {
    // The total is the record's own figure, not a count of the values printed after it.
    out << "    alternative names of type " << group.type << " (" << group.total << " in all):";
    for (const auto& value : group.values) out << ' ' << Text(value);
    out << '\n';
  }
}

}  // namespace

// `provider` is used without a null check, so it must be valid.
VerdictDetails PrintVerdictDetails(heuristic::IHeuristicVerdictInfoProvider* provider,
                                   std::ostream& out) {
  VerdictDetails details;
  bool detected = false;
  if (PrintSlot("GetPhishingDetected", provider->GetPhishingDetected(&detected), details, out)) {
    out << "    phishingDetected = " << detected << '\n';
  }
  heuristic::VerdictInfo info;
  if (PrintSlot("GetHeuristicVerdictInfo", provider->GetHeuristicVerdictInfo(&info), details,
                out)) {
    PrintVerdictInfo(info, out);
    // Stays empty unless the slot answered sOk.
    details.verdict = Text(info.verdict);
  }
  heuristic::TriggeredItems items;
  if (PrintSlot("GetTriggeredItems", provider->GetTriggeredItems(&items), details, out)) {
    PrintTriggeredItems(items, out);
    for (const auto& rule : items.rules) details.rules.push_back(Text(rule.name));
  }
  heuristic::TriggeredItemsMeta meta;
  if (PrintSlot("GetTriggeredItemsMeta", provider->GetTriggeredItemsMeta(&meta), details, out)) {
    PrintTriggeredItemsMeta(meta, out);
  }
  heuristic::OptionalHtmlInfo html;
  // An sOk answer may still hold no value; then only the slot's line is printed.
  if (PrintSlot("GetHtmlInfo", provider->GetHtmlInfo(&html), details, out) && html.has_value()) {
    PrintHtmlInfo(*html, out);
  }
  heuristic::OptionalLeafCertificateInfo leaf;
  if (PrintSlot("GetLeafCertInfo", provider->GetLeafCertInfo(&leaf), details, out) &&
      leaf.has_value()) {
    PrintLeafCertificateInfo(*leaf, out);
  }
  return details;
}

}  // namespace mardel_host
