// Prefixes a browser does not show and re-encodings a browser decodes leave a page's verdict as
// it was: every bundled sample page, plain, behind a long comment or a div of text under an
// HTML header, and in UTF-16 of either byte order with its byte-order mark, through the built
// libmardel.so with both sample sets, gives the verdict and the triggered rules of the plain page.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "source/component/tests/host_scenario_support.h"
#include "testing/web_analysis/utf16_bytes.h"
#include "utils/utf.h"
#include "web_analysis/content_type.h"

namespace host_scenario {
namespace {

// One way of presenting a sample's page.
struct Variant {
  const char* name;
  // Needs an HTML header: a prefix that a script or a binary body would not survive.
  bool htmlOnly;
  // Adds elements to the page, which a structure template then no longer fits.
  bool addsElements;
  std::string (*body)(const std::string& page);
};

std::string Plain(const std::string& page) { return page; }

std::string LongComment(const std::string& page) {
  return "<!--" + std::string(20 << 10, 'c') + "-->" + page;
}

std::string DivOfLetters(const std::string& page) {
  return "<div>" + std::string(1000, 'x') + page;
}

// The page's code points in UTF-16 of one byte order, after the byte-order mark.
std::string Utf16(const std::string& page, utils::ByteOrder order) {
  const std::string mark = order == utils::ByteOrder::kBigEndian ? "\xFE\xFF" : "\xFF\xFE";
  return mark + web_testing::Utf16Bytes(utils::Utf8ToUtf32(page), order);
}

std::string Utf16Little(const std::string& page) {
  return Utf16(page, utils::ByteOrder::kLittleEndian);
}
std::string Utf16Big(const std::string& page) { return Utf16(page, utils::ByteOrder::kBigEndian); }

const Variant kVariants[] = {
    {"plain", false, false, Plain},
    {"20 KB comment first", true, false, LongComment},
    {"div of 1000 letters first", true, true, DivOfLetters},
    {"UTF-16 LE with mark", false, false, Utf16Little},
    {"UTF-16 BE with mark", false, false, Utf16Big},
};

bool HasHtmlHeader(const Sample& sample) {
  return web_analysis::IsHtmlMimeType(sample.contentType.data(), sample.contentType.size());
}

// Shown plain only: a page matched by the hash of its exact bytes (any other bytes are another
// page to a hash record), and a binary body, which is no text to prefix or re-encode.
bool OnlyPlain(const Sample& sample) {
  return sample.name == "silent_rule" || sample.name == "binary";
}

// Matched by a node template, which keys on the page's whole element structure.
bool RestsOnStructure(const Sample& sample) {
  return sample.name == "template_source" || sample.name == "template_fit";
}

class PageEncodingScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    samples = LoadSamples();
    ASSERT_FALSE(samples.empty());
  }

  std::vector<Sample> samples;
};

TEST_F(PageEncodingScenarioTest, EveryVariantGivesThePlainVerdictAndRules) {
  Module module;
  fake_host::FakeHost host;
  auto storages = std::make_unique<SampleStorages>(host.locator);
  std::mt19937 rng(68);
  // Per variant, the rows whose page was detected: every variant must meet a phishing page.
  std::vector<int> detected(std::size(kVariants), 0);
  for (SetIndex set : {kSetA, kSetB}) {
    ServiceInstance service;
    ASSERT_EQ(CreateService(module, host.locator.AsPrimary(), &service), tova::sOk);
    ASSERT_EQ(service.storage->SetStorage(storages->Storage(set)), tova::sOk);
    for (const Sample& sample : samples) {
      PageAnswer plain;
      for (size_t v = 0; v < std::size(kVariants); ++v) {
        const Variant& variant = kVariants[v];
        if (variant.body != Plain && OnlyPlain(sample)) continue;
        if (variant.htmlOnly && !HasHtmlHeader(sample)) continue;
        if (variant.addsElements && RestsOnStructure(sample)) continue;
        SCOPED_TRACE(sample.name + ", " + variant.name + ", " + kSetNames[set]);
        Sample shown = sample;
        shown.body = variant.body(sample.body);
        PageCheck check(shown);
        const PageAnswer answer = check.Run(service, Origin::Traffic, 4, &rng);
        EXPECT_EQ(answer.fault, "");
        EXPECT_EQ(answer.verdict, sample.expected[set]);
        if (IsDetected(answer.verdict)) ++detected[v];
        if (variant.body == Plain) {
          plain = answer;
        } else {
          EXPECT_EQ(answer.rules, plain.rules);
        }
      }
    }
    service.Reset();
  }
  for (size_t v = 0; v < std::size(kVariants); ++v) {
    EXPECT_GT(detected[v], 0) << kVariants[v].name;
  }
  EXPECT_EQ(Leftovers(module, host, *storages), "");
}

}  // namespace
}  // namespace host_scenario
