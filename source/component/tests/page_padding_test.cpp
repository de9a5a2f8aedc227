// Padding that a browser never shows cannot switch a rule off: each bundled sample page, plain
// and with each kind of structural padding (deep nesting of several kinds, closed or not,
// before or after the content; formatting elements; lists; tables; svg and math; a tag of
// thousands of attributes; thousands of stray end tags; NUL bytes), checked through the built
// libmardel.so as a host checks it, gives the same verdict and the same triggered rules under
// the two sample sets and under a set whose rules read the page's structure (a password input,
// a form action, the title, an input value).
#include <gtest/gtest.h>
#include <json/writer.h>

#include <memory>
#include <string>
#include <vector>

#include "source/component/tests/host_scenario_support.h"
#include "tools/database_builder/database_builder.h"

namespace host_scenario {
namespace {

std::string Repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

struct Padding {
  const char* name;
  std::string text;
  bool after_content;  // put before "</body>"; else right after the body start tag
  bool adds_elements;
};

std::vector<Padding> Paddings() {
  std::string attributes = "<div";
  for (int i = 0; i < 5000; ++i) attributes += " a" + std::to_string(i) + "=1";
  attributes += "></div>";
  std::string distinct_formatting;
  for (int i = 0; i < 300; ++i) distinct_formatting += "<i class=c" + std::to_string(i) + ">";
  return {
      {"unclosed divs before", Repeat("<div>", 1100), false, true},
      {"unclosed divs after", Repeat("<div>", 1100), true, true},
      {"closed divs before", Repeat("<div>", 1030) + Repeat("</div>", 1030), false, true},
      {"unclosed spans before", Repeat("<span>", 1100), false, true},
      {"unclosed sections after", Repeat("<section>", 1100), true, true},
      {"bold before", Repeat("<b>", 1100), false, true},
      {"distinct formatting before", distinct_formatting, false, true},
      {"lists before", Repeat("<ul><li>", 600), false, true},
      {"tables before", Repeat("<table><tr><td>", 400), false, true},
      {"svg before", Repeat("<svg><foreignObject>", 600), false, true},
      {"math before", Repeat("<math><mi>", 600), false, true},
      {"many attributes before", attributes, false, true},
      {"stray end tags before", Repeat("</div>", 5000), false, false},
      {"stray end tags after", Repeat("</span></div>", 3000), true, false},
      // Each makes an empty paragraph.
      {"stray paragraph end tags after", Repeat("</p>", 3000), true, true},
      {"nul bytes before", std::string(2000, '\0'), false, false},
  };
}

std::string Pad(const std::string& body, const Padding& padding) {
  std::string padded = body;
  if (padding.after_content) {
    const size_t end = padded.rfind("</body>");
    padded.insert(end == std::string::npos ? padded.size() : end, padding.text);
  } else {
    const size_t start = padded.find("<body");
    const size_t at = start == std::string::npos ? 0 : padded.find('>', start) + 1;
    padded.insert(at, padding.text);
  }
  return padded;
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// Rules that read the page's structure.
std::string StructureSet() {
  auto custom = [](const std::string& feature, const std::string& check, const std::string& item,
                   const std::string& provider) {
    Json::Value node;
    node["self"]["type"] = "FeatureCustom";
    node["self"]["nameFeature"] = feature;
    node["self"]["checks"].append(check);
    node["self"]["inputItemNames"].append(item);
    node["self"]["nameParameters"] = provider;
    return node;
  };
  Json::Value regex;
  regex["self"]["type"] = "OperatorRegex";
  regex["self"]["regex"] = "[0-9]+-[0-9]+";
  regex["subnodes"][0]["self"]["type"] = "PLRValue";
  regex["subnodes"][0]["self"]["input"] = "HTML.BODY.INPUTS.VALUE";
  const std::pair<const char*, Json::Value> rules[] = {
      {"password_input", custom("password_input", "count",
                                "tags(input).attribute(type)avalue(password)", "one_or_more")},
      {"form_action",
       custom("form_action", "count", "tags_regex(^<form[^>]+action=)", "one_or_more")},
      {"sign_in_title", custom("sign_in_title", "include", "header_titles", "sign_in")},
      {"case_number_input", regex},
  };
  Json::Value description;
  Json::Value& file = description["rules"];
  file["db_version"] = 1;
  file["db_timestamp"] = 1767225600;
  file["db_commit"] = "structure";
  file["templates"] = Json::Value(Json::arrayValue);
  file["rules"] = Json::Value(Json::arrayValue);
  file["maps"] = Json::Value(Json::arrayValue);
  for (const auto& [name, tree] : rules) {
    Json::Value rule;
    rule["n"] = name;
    rule["v"] = 1;
    rule["w"] = 0;
    rule["s"] = 0;
    rule["m"] = Compact(tree);
    file["rules_v2"].append(rule);
  }
  description["hashes"] = Json::Value(Json::arrayValue);
  Json::Value counts;
  counts["name"] = "one_or_more";
  counts["items"][0]["value"] = "1;1000";
  counts["items"][0]["check"] = 5;
  counts["items"][0]["silent"] = false;
  Json::Value titles;
  titles["name"] = "sign_in";
  titles["items"][0]["value"] = "Sign in";
  titles["items"][0]["check"] = 2;
  titles["items"][0]["silent"] = false;
  description["providers"].append(counts);
  description["providers"].append(titles);
  return Compact(description);
}

// Pages whose detection rests on an exact digest of their bytes or of their tree: a hash of
// the body (any padding changes it) or a node template (any element added changes it).
bool RestsOnADigest(const Sample& sample, const Padding& padding) {
  if (sample.name == "silent_rule") return true;
  return padding.adds_elements &&
         (sample.name == "template_source" || sample.name == "template_fit");
}

// A service over one database set, in its own fake host.
struct CheckedSet {
  std::string name;
  fake_host::FakeHost host;
  ServiceInstance service;
};

class PagePaddingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Sample& sample : LoadSamples()) {
      // Pages the service whitelists and bodies that are no HTML are never parsed.
      if (sample.contentType.rfind("text/html", 0) != 0 || sample.NullSessionIn(kSetA)) continue;
      samples.push_back(sample);
    }
    ASSERT_GE(samples.size(), 6u);
    storages = std::make_unique<SampleStorages>(sample_sets.host.locator);
    sample_sets.name = "sample sets";
    const database_builder::DatabaseSet built =
        database_builder::BuildDatabaseSetFromText(StructureSet());
    structure_storage.Put(u"mardel_rule.dat", built.rule);
    structure_storage.Put(u"mardel_hash.dat", built.hash);
    structure_storage.Put(u"mardel_data.dat", built.data);
    structure.name = "structure set";
    structure.host.locator.Register(app_core::service_manager::IStorageIoFactory::IID,
                                    structure_storage.AsPrimary());
  }

  void TearDown() override {
    sample_sets.service.Reset();
    structure.service.Reset();
    EXPECT_EQ(module.canUnloadModule(), tova::sOk);
    EXPECT_TRUE(sample_sets.host.Balanced());
    EXPECT_TRUE(structure.host.Balanced());
  }

  // Starts `set`'s service over `storage`.
  void Start(CheckedSet& set, app_core::service_manager::IStorage* storage) {
    set.service.Reset();
    ASSERT_EQ(CreateService(module, set.host.locator.AsPrimary(), &set.service), tova::sOk);
    ASSERT_EQ(set.service.state->Verify(nullptr), tova::sOk);
    ASSERT_EQ(set.service.state->Init(nullptr), tova::sOk);
    ASSERT_EQ(set.service.storage->SetStorage(storage), tova::sOk);
  }

  // Every sample, plain and padded, through `set`'s service.
  void ExpectPaddingChangesNothing(CheckedSet& set, int* detections) {
    for (const Sample& sample : samples) {
      PageCheck plain(sample);
      const PageAnswer expected = plain.Run(set.service, Origin::Traffic, 4, nullptr);
      ASSERT_EQ(expected.fault, "") << sample.name;
      if (expected.rules.find("\"name\"") != std::string::npos) ++*detections;
      for (const Padding& padding : Paddings()) {
        if (RestsOnADigest(sample, padding)) continue;
        SCOPED_TRACE(sample.name + " with " + padding.name + " under the " + set.name);
        Sample padded = sample;
        padded.body = Pad(sample.body, padding);
        PageCheck check(padded);
        const PageAnswer answer = check.Run(set.service, Origin::Traffic, 4, nullptr);
        EXPECT_EQ(answer.fault, "");
        EXPECT_EQ(answer.verdict, expected.verdict);
        EXPECT_EQ(answer.rules, expected.rules);
      }
    }
  }

  std::vector<Sample> samples;
  Module module;
  CheckedSet sample_sets;
  std::unique_ptr<SampleStorages> storages;
  CheckedSet structure;
  fake_host::FakeStorage structure_storage;
};

TEST_F(PagePaddingTest, PaddedPagesAnswerAsThePlainOnes) {
  int detections = 0;
  for (SetIndex set : {kSetA, kSetB}) {
    Start(sample_sets, storages->Storage(set));
    ExpectPaddingChangesNothing(sample_sets, &detections);
  }
  Start(structure, &structure_storage);
  const int before = detections;
  ExpectPaddingChangesNothing(structure, &detections);
  // The structure rules fire on the plain pages that have such structure.
  EXPECT_GE(detections - before, 4);
  EXPECT_GE(before, 8);
}

}  // namespace
}  // namespace host_scenario
