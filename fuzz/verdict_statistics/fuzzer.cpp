// The statistics JSON over provider records with arbitrary texts and list sizes. Both forms
// parse back with jsoncpp and are written with their members sorted (writing the parsed value
// again gives the same text); every well-formed UTF-8 text comes back byte for byte; an unknown
// alternative-name kind fails the detailed form only.
#include <json/reader.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/json_writer.h"
#include "fuzz/check.h"
#include "source/component/statistics.h"
#include "testing/fake_host/fake_verdict_info_provider.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"
#include "utils/utf.h"

namespace {

using fuzz::Require;
namespace heuristic = uf::services::anti_phishing::heuristic;
namespace statistics = ostrel::mardel::statistics;

// Bounded cursor over the fuzz bytes, which it doesn't copy. Once they run out, Byte() keeps
// returning 0, so a record can be built from input of any length, even none.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  std::string Text() {
    // Lengths run from 0 to 39: a byte of 45 asks for 5 characters. The loop also stops at the end
    // of the input, so a short input gives a shorter text, not one padded with NULs.
    const size_t length = Byte() % 40;
    std::string text;
    for (size_t i = 0; i < length && m_pos < m_size; ++i) text.push_back(static_cast<char>(Byte()));
    return text;
  }
  heuristic::Hash Hash() {
    heuristic::Hash hash{};
    for (uint8_t& byte : hash) byte = Byte();
    return hash;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Texts handed to the writers, to be found again in the output: those of both forms and those
// of the leaf certificate, which only the detailed form writes.
std::vector<std::string> g_texts;
std::vector<std::string> g_leafTexts;

// Remembers the raw bytes before they enter a record, so RequireWritten can look for them later.
// Passing the size keeps embedded NUL bytes.
tova::string8_t Keep(const std::string& text, std::vector<std::string>& kept = g_texts) {
  kept.push_back(text);
  return tova::string8_t(text.data(), text.size());
}

tova::types::vector_t<tova::string8_t> TextList(Input& input,
                                                std::vector<std::string>& kept = g_texts) {
  tova::types::vector_t<tova::string8_t> list;
  const size_t count = input.Byte() % 5;
  for (size_t i = 0; i < count; ++i) list.emplace_back(Keep(input.Text(), kept));
  return list;
}

// Records from the input; an absent HTML part answers eNotFound, an absent certificate sFalse.
class RecordProvider : public fake_host::FakeVerdictInfoProvider {
 public:
  // The order of these reads is the input format: moving one changes what existing inputs mean.
  explicit RecordProvider(Input& input) {
    info.verdict = Keep(input.Text());
    info.dbCommit = Keep(input.Text());
    info.moduleVersion = Keep(input.Text());
    // The multiplication repeats the byte in all eight positions: 0x12 gives 0x1212121212121212,
    // and 0xFF gives the largest 64-bit value without overflow.
    info.dbTimestamp = input.Byte() * 0x0101010101010101ull;
    for (size_t n = input.Byte() % 5; n > 0; --n) {
      const uint8_t flags = input.Byte();
      items.rules.emplace_back(
          heuristic::TriggeredRule{(flags & 1) != 0, (flags & 2) != 0, Keep(input.Text())});
    }
    items.matches = TextList(input);
    for (size_t n = input.Byte() % 4; n > 0; --n) items.substrings.emplace_back(input.Hash());
    for (size_t n = input.Byte() % 4; n > 0; --n) items.silentSubstrings.emplace_back(input.Hash());
    meta.attackTypes = TextList(input);
    meta.phishkits = TextList(input);
    meta.targetedOrganizations = TextList(input);
    meta.stolenDataTypes = TextList(input);
    htmlCode = tova::eNotFound;
    if ((input.Byte() & 1) != 0) {
      htmlCode = tova::sOk;
      heuristic::HtmlInfo& value = html.emplace();
      value.htmlHash = input.Hash();
      value.pageLanguage = Keep(input.Text());
      value.sashimiFullLength = input.Byte();
    }
    leafCode = tova::sFalse;
    if ((input.Byte() & 1) != 0) {
      leafCode = tova::sOk;
      heuristic::LeafCertificateInfo& value = leaf.emplace();
      value.hash = input.Hash();
      value.issuerCn = Keep(input.Text(), g_leafTexts);
      value.subjectCn = Keep(input.Text(), g_leafTexts);
      value.subjectO = Keep(input.Text(), g_leafTexts);
      for (size_t n = input.Byte() % 4; n > 0; --n) {
        heuristic::SanGroup& group = value.subjectAltNames.emplace_back();
        // Gives 0 to 9, of which only 9 is an unknown kind; one such group is enough to set
        // badKind for the whole record.
        group.type = input.Byte() % 10;
        group.values = TextList(input, g_leafTexts);
        // Drawn independently of the list, so the total may be below or above the number of
        // values.
        group.total = input.Byte();
        badKind = badKind || group.type > 8;
      }
    }
  }

  bool badKind = false;
};

// Every string of the value, depth first.
void CollectStrings(const Json::Value& value, std::vector<std::string>& out) {
  // Object member names are not collected, so a text that turned up only as a name would not count
  // as written.
  if (value.isString()) out.push_back(value.asString());
  if (value.isArray() || value.isObject()) {
    for (const Json::Value& member : value) CollectStrings(member, out);
  }
}

// Encoding yields only well-formed UTF-8, so malformed text can't compare equal after the round
// trip: a lone 0xFF byte comes back as different bytes.
bool WellFormed(const std::string& text) {
  return utils::Utf32ToUtf8(utils::Utf8ToUtf32(text)) == text;  // noncharacters excluded too
}

// Checks presence, not place or count: two equal texts are satisfied by one written string. Empty
// and malformed texts are skipped, as they need not come back unchanged.
void RequireWritten(const std::vector<std::string>& texts,
                    const std::vector<std::string>& strings) {
  for (const std::string& kept : texts) {
    if (kept.empty() || !WellFormed(kept)) continue;
    bool found = false;
    for (const std::string& written : strings) found = found || written == kept;
    Require(found);
  }
}

void CheckText(const tova::string8_t& text, bool detailed) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  Require(reader->parse(text.data(), text.data() + text.size(), &value, &errors));
  Require(value.isObject());
  // jsoncpp keeps object members ordered by name, so equality with the rewritten value shows that
  // the original was sorted too.
  Require(statistics::WriteJson(value, false) == std::string(text.data(), text.size()));
  std::vector<std::string> strings;
  CollectStrings(value, strings);
  RequireWritten(g_texts, strings);
  if (detailed) RequireWritten(g_leafTexts, strings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The lists outlive a call, so they must be emptied before the provider's constructor fills
  // them; otherwise texts of an earlier input would be demanded from this one.
  g_texts.clear();
  g_leafTexts.clear();
  Input input(data, size);
  RecordProvider provider(input);
  // Stays outside the try block: this form must succeed even when badKind is set, and an exception
  // here ends the run.
  CheckText(statistics::BuildVerdictJson(&provider), false);
  try {
    CheckText(statistics::BuildDetailJson(&provider), true);
    // Reached only if the detailed form was built, which must not happen with an unknown kind. The
    // handler checks the converse: a failed check is accepted only when such a kind was present.
    Require(!provider.badKind);
  } catch (const tova::CheckFailedException&) {
    Require(provider.badKind);
  }
  return 0;
}
