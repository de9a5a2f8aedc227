/*
 * Turns the answers of a verdict provider into one compact JSON text. AskRecords first queries the
 * provider in a fixed order and collects the answers in Records; WriteRecords then appends the
 * members to a single string. A provider failure throws before writing begins, so no partial text
 * results. Strings pass through AppendJsonString, which gives pure ASCII and writes U+FFFD for
 * ill-formed UTF-8. StringToJson makes the same replacement for callers that need a Json::Value.
 */
#include "source/component/statistics.h"

#include <string>
#include <string_view>

#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"
#include "utils/hex.h"
#include "utils/utf.h"

namespace ostrel {
namespace mardel {
namespace statistics {
namespace {

constexpr char kSourceFile[] = "source/component/statistics";
constexpr size_t kHashPrefixBytes = 4;           // 8 hexadecimal digits
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr size_t kTypicalSize = 1024;            // a phishing verdict with its HTML digests

std::string ReplaceIllFormedUtf8(std::string_view text) {
  std::string clean;
  // A replacement for one bad byte grows the text by two, so the 8 spare bytes cover four of them
  // without a new allocation.
  clean.reserve(text.size() + 8);
  while (!text.empty()) {
    size_t bad = 0;
    // Gives the length of a well-formed start of the text, or 0 with the bytes to skip in bad. The
    // loop ends only because one of the two is nonzero.
    const size_t good = utils::WellFormedUtf8Length(text, bad);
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

// Stops at the first bad sequence; empty text counts as well formed.
bool IsWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    size_t bad = 0;
    const size_t good = utils::WellFormedUtf8Length(text, bad);
    if (good == 0) return false;
    text.remove_prefix(good);
  }
  return true;
}

bool Failed(tova::result_code_t code) { return code < 0; }

// Calls one slot of the verdict part; a failure code leaves.
template <typename Record>
Record Ask(tova::result_code_t (uf_heuristic::IHeuristicVerdictInfoProvider::*slot)(Record*),
           uf_heuristic::IHeuristicVerdictInfoProvider* provider, int32_t line) {
  Record record;
  const tova::result_code_t code = (provider->*slot)(&record);
  // The line comes from the caller, so the exception points at the request that failed and not at
  // this shared helper.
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
  // Both conditions matter: a record filled along with another success code is ignored, and sOk
  // without a record must not lead to a dereference.
  return code == tova::sOk && record.has_value();
}

// The records of one statistics text, asked in slot order; the certificate only for the
// detailed form.
struct Records {
  uf_heuristic::VerdictInfo info;
  uf_heuristic::TriggeredItems items;
  uf_heuristic::TriggeredItemsMeta meta;
  uf_heuristic::OptionalHtmlInfo html;
  uf_heuristic::OptionalLeafCertificateInfo leaf;
  // WriteRecords goes by these flags and not by has_value, since an optional may be filled
  // although its answer did not count.
  bool hasHtml = false;
  bool hasLeaf = false;
};

Records AskRecords(uf_heuristic::IHeuristicVerdictInfoProvider* provider, bool detailed) {
  using Provider = uf_heuristic::IHeuristicVerdictInfoProvider;
  Records records;
  records.info = Ask(&Provider::GetHeuristicVerdictInfo, provider, __LINE__);
  records.items = Ask(&Provider::GetTriggeredItems, provider, __LINE__);
  records.meta = Ask(&Provider::GetTriggeredItemsMeta, provider, __LINE__);
  records.hasHtml = AskOptional(&Provider::GetHtmlInfo, provider, records.html, __LINE__);
  // Without the detailed form the slot is not called at all, so a certificate failure cannot spoil
  // the compact text.
  if (detailed) {
    records.hasLeaf = AskOptional(&Provider::GetLeafCertInfo, provider, records.leaf, __LINE__);
  }
  return records;
}

// The compact text is written straight into one string, as the jsoncpp writer of WriteJson
// writes the same value: no blanks, members in ascending byte order of their names (the
// callers write them so), texts through AppendJsonString, numbers in decimal.

// Opens the member `name` (a literal that needs no escape) of the object being written.
void Member(std::string& out, std::string_view name) {
  // The last byte tells whether this is the first member: after an opening brace there is no
  // comma, after a finished value there is one. The brace must already be written, as back() on an
  // empty string is undefined. Finished values end in a quote, digit, letter or closing bracket,
  // so they are not mistaken for an opening.
  if (out.back() != '{') out += ',';
  out += '"';
  out.append(name);
  out += "\":";
}

// Starts the next element of the array being written.
void Element(std::string& out) {
  if (out.back() != '[') out += ',';
}

void AppendUnsigned(uint64_t value, std::string& out) {
  // The largest uint64_t, 18446744073709551615, has 20 digits. They are filled in from the end, so
  // 305 is stored as 5, 0, 3 going backwards, and the do loop still writes one digit for 0.
  char digits[20];
  char* at = digits + sizeof(digits);
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(at, digits + sizeof(digits) - at);
}

void AppendBool(bool value, std::string& out) { out.append(value ? "true" : "false"); }

// `length` bytes of `hash` as a JSON string of lower-case hexadecimal digits.
void AppendHex(const uf_heuristic::Hash& hash, size_t length, std::string& out) {
  out += '"';
  const size_t at = out.size();
  // Makes room for two digits per byte and lets the conversion write in place; 4 bytes give 8
  // digits. The length must not exceed the size of the hash.
  out.resize(at + 2 * length);
  utils::ToHexInto(hash.data(), length, &out[at]);
  out += '"';
}

void StringMember(std::string& out, std::string_view name, const tova::string8_t& text) {
  Member(out, name);
  AppendJsonString(text.view(), out);
}

// An empty text leaves the member out, unlike StringMember, which writes an empty string.
void NonEmptyStringMember(std::string& out, std::string_view name, const tova::string8_t& text) {
  if (!text.empty()) StringMember(out, name, text);
}

void HashMember(std::string& out, std::string_view name, const uf_heuristic::Hash& hash) {
  Member(out, name);
  AppendHex(hash, hash.size(), out);
}

void UnsignedMember(std::string& out, std::string_view name, uint64_t value) {
  Member(out, name);
  AppendUnsigned(value, out);
}

void StringListMember(std::string& out, std::string_view name,
                      const tova::types::vector_t<tova::string8_t>& texts) {
  Member(out, name);
  out += '[';
  for (const auto& text : texts) {
    Element(out);
    AppendJsonString(text.view(), out);
  }
  out += ']';
}

// The first 8 hexadecimal digits of each hash.
void HashPrefixListMember(std::string& out, std::string_view name,
                          const tova::types::vector_t<uf_heuristic::Hash>& hashes) {
  Member(out, name);
  out += '[';
  for (const auto& hash : hashes) {
    Element(out);
    AppendHex(hash, kHashPrefixBytes, out);
  }
  out += ']';
}

// One rule gives "triggered_rules":[{"is_silent":false,"is_white":true,"name":"r"}]. The comma
// logic needs no nesting state, because each inner object starts with its own brace.
void RulesMember(std::string& out,
                 const tova::types::vector_t<uf_heuristic::TriggeredRule>& rules) {
  Member(out, "triggered_rules");
  out += '[';
  for (const auto& rule : rules) {
    Element(out);
    out += '{';
    Member(out, "is_silent");
    AppendBool(rule.isSilent, out);
    Member(out, "is_white");
    AppendBool(rule.isWhite, out);
    StringMember(out, "name", rule.name);
    out += '}';
  }
  out += ']';
}

void SanGroupsMember(std::string& out,
                     const tova::types::vector_t<uf_heuristic::SanGroup>& groups) {
  Member(out, "leaf_certificate_san");
  out += '[';
  for (const auto& group : groups) {
    Element(out);
    out += '{';
    UnsignedMember(out, "total", group.total);
    Member(out, "type");
    // Throws for an unknown kind. The half-written text is a local of WriteRecords and is dropped
    // with it.
    AppendJsonString(SanKindToString(group.type), out);
    StringListMember(out, "values", group.values);
    out += '}';
  }
  out += ']';
}

// Hash and issuer are written even when the issuer is empty; the other members appear only when
// they have content.
void LeafCertificateMembers(std::string& out, const uf_heuristic::LeafCertificateInfo& leaf) {
  HashMember(out, "leaf_certificate_hash", leaf.hash);
  StringMember(out, "leaf_certificate_issuer_cn", leaf.issuerCn);
  if (!leaf.subjectAltNames.empty()) SanGroupsMember(out, leaf.subjectAltNames);
  NonEmptyStringMember(out, "leaf_certificate_subject_cn", leaf.subjectCn);
  NonEmptyStringMember(out, "leaf_certificate_subject_o", leaf.subjectO);
}

// Members must stay in byte order of their names, which is why the HTML members are spread over
// three places. A new member belongs at its sorted position, not at the end.
tova::string8_t WriteRecords(const Records& records) {
  const uf_heuristic::HtmlInfo* html = records.hasHtml ? &*records.html : nullptr;
  std::string out;
  out.reserve(kTypicalSize);
  out += '{';
  StringListMember(out, "attack_types", records.meta.attackTypes);
  StringMember(out, "db_commit", records.info.dbCommit);
  UnsignedMember(out, "db_timestamp", records.info.dbTimestamp);
  if (html != nullptr) {
    HashMember(out, "html_hash", html->htmlHash);
    HashMember(out, "html_normalized_hash", html->htmlNormalizedHash);
  }
  if (records.hasLeaf) LeafCertificateMembers(out, *records.leaf);
  StringMember(out, "module_version", records.info.moduleVersion);
  if (html != nullptr) NonEmptyStringMember(out, "page_language", html->pageLanguage);
  StringListMember(out, "phishkits", records.meta.phishkits);
  if (html != nullptr) {
    HashMember(out, "sashimi_full_hash", html->sashimiFullHash);
    UnsignedMember(out, "sashimi_full_len", html->sashimiFullLength);
    HashMember(out, "sashimi_lite_hash", html->sashimiLiteHash);
    UnsignedMember(out, "sashimi_lite_len", html->sashimiLiteLength);
  }
  HashPrefixListMember(out, "silent_substrings", records.items.silentSubstrings);
  StringListMember(out, "stolen_data_types", records.meta.stolenDataTypes);
  HashPrefixListMember(out, "substrings", records.items.substrings);
  StringListMember(out, "targeted_organizations", records.meta.targetedOrganizations);
  StringListMember(out, "triggered_matches", records.items.matches);
  RulesMember(out, records.items.rules);
  StringMember(out, "verdict", records.info.verdict);
  out += '}';
  return tova::string8_t(out.data(), out.size());
}

// Appends the escape of one code point: lower-case \uXXXX, a surrogate pair above U+FFFF.
void AppendUnicodeEscape(uint32_t codePoint, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto unit = [&](uint32_t value) {
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
  };
  if (codePoint < 0x10000) {
    unit(codePoint);
    return;
  }
  // U+1F600 leaves 0xF600; its upper ten bits 0x3D give d83d and its lower ten bits 0x200 give
  // de00.
  codePoint -= 0x10000;
  unit(0xD800 + (codePoint >> 10));
  unit(0xDC00 + (codePoint & 0x3FF));
}

// The code point of the well-formed sequence of `length` bytes at `text`.
uint32_t DecodeWellFormed(const char* text, size_t length) {
  // Indexed by sequence length, 1 to 4, to strip the length bits of the lead byte. For D0 A2 the
  // lead leaves 0x10, shifted to 0x400, and the second byte adds 0x22, giving U+0422.
  static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t codePoint = static_cast<uint8_t>(text[0]) & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) {
    codePoint = (codePoint << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
  }
  return codePoint;
}

// Whether an ASCII byte is written as it is inside a JSON string.
bool IsPlainAscii(uint8_t byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

void AppendAsciiEscape(uint8_t byte, std::string& out) {
  switch (byte) {
    case '"':
      out.append("\\\"");
      return;
    case '\\':
      out.append("\\\\");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    default:
      AppendUnicodeEscape(byte, out);
  }
}

}  // namespace

tova::string8_t BuildVerdictJson(uf_heuristic::IHeuristicVerdictInfoProvider* provider) {
  return WriteRecords(AskRecords(provider, false));
}

tova::string8_t BuildDetailJson(uf_heuristic::IHeuristicVerdictInfoProvider* provider) {
  return WriteRecords(AskRecords(provider, true));
}

Json::Value StringToJson(const tova::string8_t& text) {
  const std::string_view view = text.view();
  // Well-formed text goes in without a temporary copy. The pointer pair keeps zero bytes inside
  // the text.
  if (IsWellFormedUtf8(view)) return Json::Value(view.data(), view.data() + view.size());
  const std::string clean = ReplaceIllFormedUtf8(view);
  return Json::Value(clean.data(), clean.data() + clean.size());
}

void AppendJsonString(std::string_view text, std::string& out) {
  out += '"';
  while (!text.empty()) {
    size_t plain = 0;
    while (plain < text.size() && IsPlainAscii(static_cast<uint8_t>(text[plain]))) ++plain;
    out.append(text.data(), plain);
    text.remove_prefix(plain);
    // The run may have used up the text, and text[0] needs at least one byte.
    if (text.empty()) break;
    const uint8_t lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80) {
      AppendAsciiEscape(lead, out);
      text.remove_prefix(1);
      continue;
    }
    size_t bad = 0;
    const size_t good = utils::WellFormedUtf8Length(text, bad);
    if (good == 0) {
      AppendUnicodeEscape(0xFFFD, out);
      text.remove_prefix(bad);
    } else {
      AppendUnicodeEscape(DecodeWellFormed(text.data(), good), out);
      text.remove_prefix(good);
    }
  }
  out += '"';
}

const char* SanKindToString(uint32_t kind) {
  // The order follows the choice numbers of GeneralName, 0 to 8, so the kind serves as the index:
  // 2 gives dns, and 9 throws.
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
