/*
 * Exercises the snapshot that asks a provider its six questions once, at creation, and afterwards
 * answers its getters from the stored replies. A scripted provider supplies the replies and codes
 * and records how it was asked, so tests set it up first and create the snapshot second. A table
 * of getters links each one to the part it reads, which lets the tests loop over the whole
 * interface and predict each code from the state of that part. Sentinels in the out-parameters
 * show whether a getter wrote anything, and the fixture checks that objects, tracer references and
 * trace records are all given back.
 */
#include "source/component/heuristic_verdict_info.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_host/fake_tracer.h"
#include "testing/fake_host/fake_verdict_info_provider.h"
#include "tova/object/module_object_counter.h"
#include "tova/object/object_ptr.h"
#include "tova/rtl/result_codes.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {

// These operators stand in the namespace of the types so that argument-dependent lookup finds them
// when whole vectors are compared, as the sentinel check in Slot does.
bool operator==(const TriggeredRule& a, const TriggeredRule& b) {
  return a.isSilent == b.isSilent && a.isWhite == b.isWhite && a.name == b.name;
}
bool operator==(const SanEntry& a, const SanEntry& b) {
  return a.type == b.type && a.values == b.values && a.total == b.total;
}

}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

namespace ostrel {
namespace mardel {
namespace {

using uf_heuristic::Hash;
using uf_heuristic::IHeuristicVerdictInfo;
using uf_heuristic::SanEntry;
using uf_heuristic::TextList;

// The order matters: the values index kPartNames, the call counters and the table in CodeOf, and
// they are also the order in which the snapshot is expected to ask. kPartCount must stay last, as
// it gives the array sizes.
enum Part { kDetected, kVerdictInfo, kItems, kMeta, kHtml, kLeaf, kPartCount };
// Spelled like the members in the failed-check text, for example m_impl->htmlInfo.resultCode,
// because the expected trace lines are put together from these names.
const char* const kPartNames[] = {"phishingDetected",   "verdictInfo", "triggeredItems",
                                  "triggeredItemsMeta", "htmlInfo",    "leafCertificateInfo"};

// Filled with a different byte per field, hashes can be told apart when a getter returns the wrong
// one.
Hash HashOf(uint8_t byte) {
  Hash hash;
  hash.fill(byte);
  return hash;
}

TextList List(std::initializer_list<const char*> texts) {
  TextList list;
  for (const char* text : texts) list.push_back(tova::string8_t(text));
  return list;
}

std::string Text(const tova::string8_t& text) { return std::string(text.data(), text.size()); }

// The fake provider, also recording which questions it was asked in which order.
class ScriptedProvider : public fake_host::FakeVerdictInfoProvider {
 public:
  // Changes the code only. The data of the part stays filled, so a test can check that a getter
  // goes by the code and ignores the data.
  void SetCode(Part part, tova::result_code_t code) { *CodeOf(part) = code; }
  void SetAllCodes(tova::result_code_t code) {
    for (int part = 0; part < kPartCount; ++part) SetCode(static_cast<Part>(part), code);
  }

  // Like the overrides after it, records the question before passing it on, so a question answered
  // with a failure is counted too.
  tova::result_code_t GetPhishingDetected(bool* out) override {
    Record(kDetected);
    return FakeVerdictInfoProvider::GetPhishingDetected(out);
  }
  tova::result_code_t GetHeuristicVerdictInfo(uf_heuristic::VerdictInfo* out) override {
    Record(kVerdictInfo);
    return FakeVerdictInfoProvider::GetHeuristicVerdictInfo(out);
  }
  tova::result_code_t GetTriggeredItems(uf_heuristic::TriggeredItems* out) override {
    Record(kItems);
    return FakeVerdictInfoProvider::GetTriggeredItems(out);
  }
  tova::result_code_t GetTriggeredItemsMeta(uf_heuristic::TriggeredItemsMeta* out) override {
    Record(kMeta);
    return FakeVerdictInfoProvider::GetTriggeredItemsMeta(out);
  }
  tova::result_code_t GetHtmlInfo(uf_heuristic::OptionalHtmlInfo* out) override {
    Record(kHtml);
    return FakeVerdictInfoProvider::GetHtmlInfo(out);
  }
  tova::result_code_t GetLeafCertInfo(uf_heuristic::OptionalLeafCertificateInfo* out) override {
    Record(kLeaf);
    return FakeVerdictInfoProvider::GetLeafCertInfo(out);
  }

  // Plain counters without locking. This is enough because the provider is asked while the
  // snapshot is created, on the test's own thread.
  std::array<int, kPartCount> calls{};
  std::vector<Part> order;

 private:
  // The addresses must be listed in the order of Part: kHtml is 4 and has to pick htmlCode, the
  // fifth entry.
  tova::result_code_t* CodeOf(Part part) {
    tova::result_code_t* const codes[] = {&detectedCode, &infoCode, &itemsCode,
                                          &metaCode,     &htmlCode, &leafCode};
    return codes[part];
  }
  void Record(Part part) {
    ++calls[part];
    order.push_back(part);
  }
};

// Every record filled with values that are not the defaults.
void FillPhishingPage(ScriptedProvider& provider) {
  // The values here must also differ from the sentinels in AllGetters, since a copied value equal
  // to its sentinel would look untouched. That is why both flags are true while their sentinels
  // are false.
  provider.detected = true;
  provider.info.silentVerdict = true;
  provider.info.confidence = 2;
  provider.info.weight = 0.5;
  provider.info.target = tova::string8_t("target");
  provider.info.dbstamp = -11;
  provider.info.verdict = tova::string8_t("PHISHING");
  provider.info.moduleVersion = tova::string8_t("1.2.3.4");
  provider.info.dbCommit = tova::string8_t("commit");
  provider.info.dbTimestamp = 7;
  // The members are isSilent, isWhite and name, so this is a loud white rule.
  provider.items.rules.push_back({false, true, tova::string8_t("rule")});
  provider.items.matches = List({"matchNodeTemplate"});
  // The bytes 1 to 7 are each used for one hash in this function, so a mix-up of two hash fields
  // can be seen in the value.
  provider.items.substrings.push_back(HashOf(1));
  provider.items.silentSubstrings.push_back(HashOf(2));
  provider.meta.attackTypes = List({"attack"});
  provider.meta.phishkits = List({"kit"});
  provider.meta.targetedOrganizations = List({"org"});
  provider.meta.stolenDataTypes = List({"card"});
  uf_heuristic::HtmlInfo& html = provider.html.emplace();
  html.htmlHash = HashOf(3);
  html.htmlNormalizedHash = HashOf(4);
  html.pageLanguage = tova::string8_t("en");
  html.sashimiFullHash = HashOf(5);
  html.sashimiFullLength = 10;
  html.sashimiLiteHash = HashOf(6);
  html.sashimiLiteLength = 20;
  uf_heuristic::LeafCertificateInfo& leaf = provider.leaf.emplace();
  leaf.hash = HashOf(7);
  leaf.issuerCn = tova::string8_t("issuer");
  leaf.subjectCn = tova::string8_t("subject");
  leaf.subjectO = tova::string8_t("organisation");
  // Looks like a group the provider has already cut: ten values, 0 to 9, out of a total of 25.
  uf_heuristic::SanGroup dns;
  dns.type = 2;
  for (int i = 0; i < 10; ++i) dns.values.push_back(tova::string8_t(std::to_string(i)));
  dns.total = 25;
  leaf.subjectAltNames.push_back(dns);
}

// One getter of the table: calls it with an out-parameter holding a sentinel and tells whether
// the sentinel survived.
struct Getter {
  // Used in failure messages only, to name the getter that failed in a loop.
  int slot;
  Part part;
  // True if an empty value is answered with sFalse and an untouched out-parameter, false if it is
  // copied out with sOk.
  bool emptyGivesFalse;
  std::function<tova::result_code_t(IHeuristicVerdictInfo&, bool* untouched)> call;
};

// T is deduced from the getter and from the sentinel, and both must agree exactly. A plain 99
// would not match a uint8_t or int64_t getter, hence the typed sentinels in the table.
template <typename T>
Getter Slot(int slot, Part part, bool emptyGivesFalse,
            tova::result_code_t (IHeuristicVerdictInfo::*getter)(T*), T sentinel) {
  // Getter pointer and sentinel are captured by value, so the entry stays valid after this
  // function and its arguments are gone.
  return {slot, part, emptyGivesFalse,
          [getter, sentinel](IHeuristicVerdictInfo& info, bool* untouched) {
            // A new copy for each call, so an entry can be used repeatedly, and by several threads
            // at once, without earlier results showing through.
            T out = sentinel;
            const tova::result_code_t code = (info.*getter)(&out);
            *untouched = out == sentinel;
            return code;
          }};
}

std::vector<Getter> AllGetters() {
  using I = IHeuristicVerdictInfo;
  // Sentinels have to differ from what the tests store and also from empty or zero values, so that
  // writing an empty value is noticed as well. A bool has no spare value, so false is used there.
  const tova::string8_t text("sentinel");
  const TextList texts = List({"sentinel"});
  uf_heuristic::HashList hashes;
  hashes.push_back(HashOf(0xee));
  tova::types::vector_t<uf_heuristic::TriggeredRule> rules;
  rules.push_back({true, true, tova::string8_t("sentinel")});
  tova::types::vector_t<SanEntry> san;
  san.push_back({tova::string8_t("sentinel"), {}, 99});
  // One entry per getter, slots 3 to 32. An empty value is not treated alike everywhere: empty
  // substrings give sFalse, but empty matches and rules give sOk, and an empty target or verdict
  // name is copied while an empty page language is not.
  return {
      Slot(3, kDetected, false, &I::GetPhishingDetected, false),
      Slot(4, kVerdictInfo, false, &I::GetSilentVerdict, false),
      Slot(5, kVerdictInfo, false, &I::GetTarget, text),
      Slot(6, kVerdictInfo, false, &I::GetConfidence, uint8_t{99}),
      Slot(7, kVerdictInfo, false, &I::GetWeight, 9.5),
      Slot(8, kVerdictInfo, false, &I::GetDbStamp, int64_t{99}),
      Slot(9, kVerdictInfo, false, &I::GetVerdictName, text),
      Slot(10, kMeta, true, &I::GetAttackTypes, texts),
      Slot(11, kVerdictInfo, false, &I::GetDbCommit, text),
      Slot(12, kVerdictInfo, false, &I::GetDbTimestamp, uint64_t{99}),
      Slot(13, kHtml, false, &I::GetHtmlHash, HashOf(0xee)),
      Slot(14, kHtml, false, &I::GetHtmlNormalizedHash, HashOf(0xee)),
      Slot(15, kVerdictInfo, false, &I::GetModuleVersion, text),
      Slot(16, kHtml, true, &I::GetPageLanguage, text),
      Slot(17, kMeta, true, &I::GetPhishkits, texts),
      Slot(18, kHtml, false, &I::GetSashimiFullHash, HashOf(0xee)),
      Slot(19, kHtml, false, &I::GetSashimiFullLength, uint64_t{99}),
      Slot(20, kHtml, false, &I::GetSashimiLiteHash, HashOf(0xee)),
      Slot(21, kHtml, false, &I::GetSashimiLiteLength, uint64_t{99}),
      Slot(22, kItems, true, &I::GetSilentSubstrings, hashes),
      Slot(23, kMeta, true, &I::GetStolenDataTypes, texts),
      Slot(24, kItems, true, &I::GetSubstrings, hashes),
      Slot(25, kMeta, true, &I::GetTargetedOrganizations, texts),
      Slot(26, kItems, false, &I::GetTriggeredMatches, texts),
      Slot(27, kItems, false, &I::GetTriggeredRules, rules),
      Slot(28, kLeaf, false, &I::GetLeafCertificateHash, HashOf(0xee)),
      Slot(29, kLeaf, true, &I::GetLeafCertificateIssuerCn, text),
      Slot(30, kLeaf, true, &I::GetLeafCertificateSubjectCn, text),
      Slot(31, kLeaf, true, &I::GetLeafCertificateSubjectO, text),
      Slot(32, kLeaf, true, &I::GetLeafCertificateSan, san),
  };
}

// Holds the provider and tracer that snapshots are made from, and checks after each test that
// nothing is left over.
class HeuristicVerdictInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { m_startObjects = tova::ModuleObjectCounter::Value(); }
  // The test's own snapshot pointer is gone by now, so remaining objects or references mean that a
  // getter, a query or the snapshot itself kept one. Trace records handed out by the tracer must
  // be back too.
  void TearDown() override {
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), m_startObjects);
    EXPECT_EQ(tracer.RefCount(), 0);
    EXPECT_EQ(tracer.OutstandingRecords(), 0u);
  }

  // Create asks the provider all its questions before it returns, so the provider has to be filled
  // beforehand. Adopt takes over the reference that comes with the new object.
  tova::ObjectPtr<IHeuristicVerdictInfo> Snapshot() {
    auto snapshot = tova::ObjectPtr<IHeuristicVerdictInfo>::Adopt(
        HeuristicVerdictInfo::Create(provider.AsPrimary(), tracer.AsPrimary()));
    // The fake's count starts at 0 and must be there again, which is what allows a provider to go
    // away before its snapshot.
    EXPECT_EQ(provider.RefCount(), 0) << "the snapshot keeps no reference to the provider";
    return snapshot;
  }

  fake_host::FakeTracer tracer;
  ScriptedProvider provider;

 private:
  uint32_t m_startObjects = 0;
};

// Checks both halves of the contract: each part is asked for once and in a fixed order, and what
// the provider says later has no effect.
TEST_F(HeuristicVerdictInfoTest, AsksEachQuestionOnceInSlotOrderAndKeepsItsAnswers) {
  FillPhishingPage(provider);
  provider.SetCode(kHtml, tova::eNotFound);  // a failing part does not stop the others
  auto snapshot = Snapshot();
  EXPECT_EQ(provider.order,
            (std::vector<Part>{kDetected, kVerdictInfo, kItems, kMeta, kHtml, kLeaf}));

  // The provider changing afterwards changes nothing.
  provider.detected = false;
  provider.info.verdict = tova::string8_t("CLEAN");
  // From here on any question passed through to the provider would fail, so the sOk answers below
  // can only come from stored data.
  provider.SetAllCodes(tova::eUnexpected);
  for (int round = 0; round < 2; ++round) {
    bool detected = false;
    EXPECT_EQ(snapshot->GetPhishingDetected(&detected), tova::sOk);
    EXPECT_TRUE(detected);
    tova::string8_t name;
    EXPECT_EQ(snapshot->GetVerdictName(&name), tova::sOk);
    EXPECT_EQ(Text(name), "PHISHING");
    Hash hash{};
    // Failures are stored like values: this is the code from creation, not the eUnexpected set
    // afterwards.
    EXPECT_EQ(snapshot->GetHtmlHash(&hash), tova::eNotFound);
  }
  // Still one call per part after two rounds of getters, and the failed HTML question was not
  // asked again.
  EXPECT_EQ(provider.calls, (std::array<int, kPartCount>{1, 1, 1, 1, 1, 1}));
}

// The loop proves that each getter succeeds and writes something; the checks after it compare
// selected values, because the sentinel cannot tell a right value from a wrong one.
TEST_F(HeuristicVerdictInfoTest, EveryGetterCopiesItsValue) {
  FillPhishingPage(provider);
  auto snapshot = Snapshot();
  for (const Getter& getter : AllGetters()) {
    // Preset to the failing value, so an entry that did not report back would not pass by
    // accident.
    bool untouched = true;
    EXPECT_EQ(getter.call(*snapshot.get(), &untouched), tova::sOk) << "slot " << getter.slot;
    EXPECT_FALSE(untouched) << "slot " << getter.slot;
  }
  tova::string8_t text;
  ASSERT_EQ(snapshot->GetPageLanguage(&text), tova::sOk);
  EXPECT_EQ(Text(text), "en");
  ASSERT_EQ(snapshot->GetLeafCertificateSubjectO(&text), tova::sOk);
  EXPECT_EQ(Text(text), "organisation");
  uint64_t length = 0;
  ASSERT_EQ(snapshot->GetSashimiLiteLength(&length), tova::sOk);
  EXPECT_EQ(length, 20u);
  Hash hash{};
  ASSERT_EQ(snapshot->GetSashimiFullHash(&hash), tova::sOk);
  EXPECT_EQ(hash, HashOf(5));
  tova::types::vector_t<uf_heuristic::TriggeredRule> rules;
  ASSERT_EQ(snapshot->GetTriggeredRules(&rules), tova::sOk);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_TRUE(rules[0].isWhite);
  EXPECT_EQ(Text(rules[0].name), "rule");
  // 25 DNS names arrive cut to 10 by the provider; the entry keeps the total.
  tova::types::vector_t<SanEntry> san;
  // An old entry that must be replaced: the list is expected to hold one entry afterwards, not
  // two.
  san.push_back({tova::string8_t("old"), {}, 1});
  ASSERT_EQ(snapshot->GetLeafCertificateSan(&san), tova::sOk);
  ASSERT_EQ(san.size(), 1u);
  // The group's number 2 is turned into the text dns on the way out.
  EXPECT_EQ(Text(san[0].type), "dns");
  EXPECT_EQ(san[0].values.size(), 10u);
  EXPECT_EQ(Text(san[0].values[9]), "9");
  EXPECT_EQ(san[0].total, 25u);
  // Successful getters leave no trace lines.
  EXPECT_TRUE(tracer.Lines().empty());
}

// A part not answered with sOk fails each getter that reads it with the part's code and a
// failed-check line naming the part; the getters of other parts answer.
TEST_F(HeuristicVerdictInfoTest, UnansweredPartsFailTheirGettersWithTheirCode) {
  // sFalse is among the codes on purpose. It is not treated as an answer, since the check asks for
  // exactly sOk, and it has to come back unchanged like the errors.
  const std::vector<std::pair<Part, tova::result_code_t>> cases = {
      {kHtml, tova::eNotFound},       {kLeaf, tova::eNotFound},
      {kHtml, tova::sFalse},          {kLeaf, tova::sFalse},
      {kDetected, tova::eUnexpected}, {kVerdictInfo, tova::eOutOfMemory},
      {kItems, tova::eUnexpected},    {kMeta, tova::eNotFound},
  };
  for (const auto& [part, code] : cases) {
    SCOPED_TRACE(std::string(kPartNames[part]) + " " + std::to_string(code));
    // A new provider per case, so a code set for one part does not carry over into the next case.
    ScriptedProvider scripted;
    FillPhishingPage(scripted);
    scripted.SetCode(part, code);
    // The tracer is shared by all cases; without clearing it, the line count below would include
    // earlier ones.
    tracer.Clear();
    auto snapshot = tova::ObjectPtr<IHeuristicVerdictInfo>::Adopt(
        HeuristicVerdictInfo::Create(scripted.AsPrimary(), tracer.AsPrimary()));
    // Counted from the table instead of written down: a failing kHtml makes 7 getters fail, kLeaf
    // 5 and kDetected 1.
    size_t failing = 0;
    for (const Getter& getter : AllGetters()) {
      bool untouched = false;
      const tova::result_code_t result = getter.call(*snapshot.get(), &untouched);
      if (getter.part == part) {
        ++failing;
        EXPECT_EQ(result, code) << "slot " << getter.slot;
        EXPECT_TRUE(untouched) << "slot " << getter.slot;
      } else {
        EXPECT_EQ(result, tova::sOk) << "slot " << getter.slot;
      }
    }
    const std::vector<fake_host::TraceLine> lines = tracer.Lines();
    // One line for each failing getter and no more, so creating the snapshot traced nothing
    // although one of its questions failed.
    ASSERT_EQ(lines.size(), failing);
    // Two characters of prefix, eight hex digits and the terminator need 11 bytes. The cast prints
    // the code as unsigned, with its full bit pattern.
    char codeText[16];
    snprintf(codeText, sizeof(codeText), "0x%08x", static_cast<uint32_t>(code));
    for (const auto& line : lines) {
      EXPECT_EQ(line.level, 300u);
      // The line must contain the checked expression with the part's name, then the code in hex
      // and its result name in brackets. A search is used because other text may surround it.
      EXPECT_NE(line.text.find(std::string("(m_impl->") + kPartNames[part] +
                               ".resultCode),(((tova::sOk) == _result)) failed: result = " +
                               codeText + " (" + tova::GetResultName(code).data()),
                std::string::npos)
          << line.text;
    }
  }
}

TEST_F(HeuristicVerdictInfoTest, EmptyValuesGiveFalseWhereTheTableSaysSo) {
  // No matches, no rules, no metadata, no language, a certificate without names.
  provider.html.emplace();
  // Both optionals are engaged but hold default content, so these getters see an empty field and
  // not a missing record, which is the subject of the next test.
  provider.leaf.emplace();
  auto snapshot = Snapshot();
  for (const Getter& getter : AllGetters()) {
    bool untouched = false;
    const tova::result_code_t result = getter.call(*snapshot.get(), &untouched);
    EXPECT_EQ(result, getter.emptyGivesFalse ? tova::sFalse : tova::sOk) << "slot " << getter.slot;
    // The flag is left unchecked for the other getters because it proves nothing there: the silent
    // flag is copied as false, which equals its sentinel.
    if (getter.emptyGivesFalse) {
      EXPECT_TRUE(untouched) << "slot " << getter.slot;
    }
  }
  EXPECT_TRUE(tracer.Lines().empty());
}

// The provider answers sOk but the optional is empty. All HTML and certificate getters then give
// sFalse, even the hash getters, which would return sOk for an empty value in an existing record.
TEST_F(HeuristicVerdictInfoTest, OptionalPartAnsweredWithoutValueHasNone) {
  FillPhishingPage(provider);
  provider.html.reset();
  provider.leaf.reset();
  auto snapshot = Snapshot();
  for (const Getter& getter : AllGetters()) {
    // The remaining parts are not optional and keep their filled values.
    if (getter.part != kHtml && getter.part != kLeaf) continue;
    bool untouched = false;
    EXPECT_EQ(getter.call(*snapshot.get(), &untouched), tova::sFalse) << "slot " << getter.slot;
    EXPECT_TRUE(untouched);
  }
}

// The number is translated when the list is read, so creation succeeds with an unknown kind and
// the getter fails. It must do so without changing the caller's list.
TEST_F(HeuristicVerdictInfoTest, UnknownSanKindFailsAndKeepsTheList) {
  FillPhishingPage(provider);
  // Replaces the 2 of the DNS group by a number that has no name.
  provider.leaf->subjectAltNames[0].type = 9;
  auto snapshot = Snapshot();
  tova::types::vector_t<SanEntry> san;
  san.push_back({tova::string8_t("old"), {}, 1});
  EXPECT_EQ(snapshot->GetLeafCertificateSan(&san), tova::eExceptionHasNoResultCode);
  ASSERT_EQ(san.size(), 1u);
  EXPECT_EQ(Text(san[0].type), "old");
  EXPECT_TRUE(tracer.Contains("Unknown SAN type"));
}

// The three getters tried read different parts, and all parts are filled, so the refusal comes
// from the null pointer and not from missing data.
TEST_F(HeuristicVerdictInfoTest, NullOutParametersAndUnknownInterfaces) {
  FillPhishingPage(provider);
  auto snapshot = Snapshot();
  EXPECT_EQ(snapshot->GetPhishingDetected(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(snapshot->GetLeafCertificateSan(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(snapshot->GetPageLanguage(nullptr), tova::eInvalidArgument);
  // Any non-null address will do; it lets the check below see that a refused query sets the
  // pointer to null.
  void* out = this;
  EXPECT_EQ(snapshot->QueryInterface(0x12345678, &out), tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(snapshot->QueryInterface(IHeuristicVerdictInfo::IID, &out), tova::sOk);
  EXPECT_EQ(out, snapshot.get());
  // Gives back the reference added by the successful query. Calling it on the snapshot is the
  // same, as out is the same pointer, and the smart pointer still holds its own reference.
  snapshot->Release();
}

// Read-only after Create: getters and references from several threads at once.
TEST_F(HeuristicVerdictInfoTest, ConcurrentGettersOnOneSnapshot) {
  FillPhishingPage(provider);
  // One failing part makes the threads also run the path that writes trace lines, so the shared
  // tracer is used concurrently as well.
  provider.SetCode(kHtml, tova::eNotFound);
  auto snapshot = Snapshot();
  // Built once and shared read-only; each call makes its own copy of the sentinel, so the threads
  // do not share out-parameters.
  const std::vector<Getter> getters = AllGetters();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&snapshot, &getters] {
      for (int round = 0; round < 50; ++round) {
        // Built from a raw pointer, this takes a reference of its own and drops it at the end of
        // the round. With 4 threads and 50 rounds the count goes up and down 200 times, and a lost
        // update would show in TearDown.
        tova::ObjectPtr<IHeuristicVerdictInfo> held(snapshot.get());
        for (const Getter& getter : getters) {
          bool untouched = false;
          const tova::result_code_t code = getter.call(*held.get(), &untouched);
          EXPECT_EQ(code, getter.part == kHtml ? tova::eNotFound : tova::sOk);
        }
      }
    });
  }
  // The threads use the snapshot and the table by reference, so they must finish before those
  // locals are destroyed; destroying a thread that was not joined would also end the program.
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace mardel
}  // namespace ostrel
