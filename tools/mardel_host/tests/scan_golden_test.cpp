// The scan of every bundled sample page against both sample sets, through the built mardel_host
// program: the output equals the committed golden file golden/<set>/<sample>.txt, and the verdict
// line, the exit code and both statistics JSON texts say what pages.json expects. The samples
// listing shows the goldens' verdicts and rules.
//
// Run-dependent text is masked before the comparison: the source and build paths (the goldens
// hold "<samples>", "<sets>" and "<certificates>") and the module version. To rewrite the
// goldens after an intended change, run the test with MARDEL_UPDATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mardel_host/tests/host_process.h"

namespace {

using mardel_host::testing::HostRun;
using mardel_host::testing::ModuleOption;
using mardel_host::testing::RunHost;

const std::string kSamples = MARDEL_SAMPLES_SOURCE_DIR;
const std::string kSets = MARDEL_SAMPLE_SETS_DIR;
const std::string kCertificates = MARDEL_CERTIFICATES_DIR;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::Value value;
  std::string errors;
  std::istringstream in(text);
  if (!Json::parseFromStream(builder, in, &value, &errors)) return Json::Value();
  return value;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Mask(std::string out) {
  out = ReplaceAll(out, kCertificates, "<certificates>");
  out = ReplaceAll(out, kSamples, "<samples>");
  out = ReplaceAll(out, kSets, "<sets>");
  out = std::regex_replace(out, std::regex("\"module_version\":\"[^\"]*\""),
                           "\"module_version\":\"<module version>\"");
  return std::regex_replace(out, std::regex("moduleVersion = [^,]*,"),
                            "moduleVersion = <module version>,");
}

// The line after `heading`; empty when there is none.
std::string LineAfter(const std::string& out, const std::string& heading) {
  const size_t at = out.find(heading + "\n");
  if (at == std::string::npos) return "";
  const size_t begin = at + heading.size() + 1;
  return out.substr(begin, out.find('\n', begin) - begin);
}

struct Sample {
  std::string name;
  std::string url;
  std::string command;                          // the scan's arguments after the module option
  std::map<std::string, std::string> expected;  // by set
};

std::vector<Sample> Manifest() {
  std::vector<Sample> samples;
  for (const Json::Value& entry : ParseJson(ReadText(kSamples + "/pages.json"))) {
    Sample sample;
    sample.name = entry["name"].asString();
    sample.url = entry["url"].asString();
    sample.command = " scan '" + entry["url"].asString() + "' '" + kSamples + "/pages/" +
                     entry["page"].asString() + "'";
    if (entry["content_type"].isString()) {
      sample.command += " --content-type '" + entry["content_type"].asString() + "'";
    }
    if (entry["certificate"].isString()) {
      sample.command +=
          " --certificate '" + kCertificates + "/" + entry["certificate"].asString() + "'";
    }
    for (const char* set : {"set_a", "set_b"}) sample.expected[set] = entry[set].asString();
    samples.push_back(std::move(sample));
  }
  return samples;
}

// One scan: the masked output, compared with (or, with MARDEL_UPDATE_GOLDEN set, written to)
// its golden file.
struct Scan {
  HostRun run;
  std::string masked;
};

Scan ScanAndCompare(const Sample& sample, const std::string& set) {
  // Set A is the default set: its scans name no database directory.
  const std::string databases = set == "set_a" ? "" : " --databases '" + kSets + "/" + set + "'";
  Scan scan{RunHost(ModuleOption() + sample.command + databases), ""};
  scan.masked = Mask(scan.run.out);
  const std::string golden = kSamples + "/golden/" + set + "/" + sample.name + ".txt";
  if (std::getenv("MARDEL_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(kSamples + "/golden/" + set);
    std::ofstream(golden, std::ios::binary) << scan.masked;
  }
  EXPECT_EQ(scan.masked, ReadText(golden)) << golden;
  return scan;
}

TEST(ScanGoldenTest, EverySampleAgainstBothSets) {
  const std::vector<Sample> samples = Manifest();
  ASSERT_FALSE(samples.empty());
  for (const Sample& sample : samples) {
    for (const auto& [set, expected] : sample.expected) {
      SCOPED_TRACE(sample.name + " " + set);
      const Scan scan = ScanAndCompare(sample, set);
      const std::string& out = scan.run.out;
      EXPECT_EQ(scan.run.exit_code, 0) << out;
      EXPECT_NE(out.find("\nscan: complete\n"), std::string::npos) << out;
      EXPECT_NE(out.find("\nhost references: balanced\n"), std::string::npos) << out;
      EXPECT_NE(out.find("\ncloud: no cloud answers and no page samples"), std::string::npos);
      if (expected == "null-session") {
        EXPECT_NE(out.find("\nverdict: null session (the service whitelisted the URL): clean\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("statistics"), std::string::npos) << out;
        continue;
      }
      EXPECT_NE(out.find("\nverdict: " + expected + " ("), std::string::npos) << out;
      const Json::Value verdictForm =
          ParseJson(LineAfter(out, "statistics, verdict form (Heuristic.target):"));
      const Json::Value detailedForm =
          ParseJson(LineAfter(out, "statistics, detailed form (GetVerdictDetail):"));
      EXPECT_EQ(verdictForm["verdict"].asString(), expected) << out;
      EXPECT_EQ(detailedForm["verdict"].asString(), expected) << out;
    }
  }
}

// What the scan's golden output of `sample` under `set` says: the verdict as pages.json names
// it, and the triggered rules joined by commas ("-" for none), as the samples listing shows them.
struct GoldenRow {
  std::string verdict;
  std::string rules;
};

GoldenRow ReadGoldenRow(const std::string& sample, const std::string& set) {
  const std::string golden = ReadText(kSamples + "/golden/" + set + "/" + sample + ".txt");
  GoldenRow row;
  std::smatch match;
  if (golden.find("\nverdict: null session ") != std::string::npos) {
    row.verdict = "null-session";
  } else if (std::regex_search(golden, match, std::regex("\nverdict: (\\S+) \\("))) {
    row.verdict = match[1];
  }
  const std::regex rule("\n    rule ([^:]+): isWhite");
  for (auto it = std::sregex_iterator(golden.begin(), golden.end(), rule);
       it != std::sregex_iterator(); ++it) {
    row.rules += (row.rules.empty() ? "" : ",") + (*it)[1].str();
  }
  if (row.rules.empty()) row.rules = "-";
  return row;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The samples listing over `set` (set A by default, else given with --databases): a heading, a
// row a sample in the manifest's order with the golden verdict and rules beside set A's expected
// verdict, and the summary; exit 0 only when every verdict is set A's. The milliseconds are
// checked for their form only.
void ExpectListing(const std::string& set) {
  SCOPED_TRACE(set);
  const std::vector<Sample> samples = Manifest();
  ASSERT_FALSE(samples.empty());
  const std::string databases = set == "set_a" ? "" : " --databases '" + kSets + "/" + set + "'";
  const HostRun run = RunHost(ModuleOption() + " samples" + databases);
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), samples.size() + 2) << run.out;
  EXPECT_EQ(Words(lines.front()),
            (std::vector<std::string>{"sample", "URL", "verdict", "expected", "rules", "ms"}));
  size_t as_expected = 0;
  std::string differing;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& sample = samples[i];
    SCOPED_TRACE(sample.name);
    const GoldenRow golden = ReadGoldenRow(sample.name, set);
    ASSERT_FALSE(golden.verdict.empty()) << "no verdict line in the golden";
    const std::vector<std::string> words = Words(lines[i + 1]);
    ASSERT_EQ(words.size(), 6u) << lines[i + 1];
    EXPECT_EQ(words[0], sample.name);
    EXPECT_EQ(words[1], sample.url);
    EXPECT_EQ(words[2], golden.verdict);
    EXPECT_EQ(words[3], sample.expected.at("set_a"));
    EXPECT_EQ(words[4], golden.rules);
    EXPECT_TRUE(std::regex_match(words[5], std::regex("[0-9]+\\.[0-9]"))) << words[5];
    if (golden.verdict == sample.expected.at("set_a")) {
      ++as_expected;
    } else {
      differing += (differing.empty() ? "; differing: " : ", ") + sample.name;
    }
  }
  EXPECT_EQ(lines.back(), std::to_string(samples.size()) + " pages, " +
                              std::to_string(as_expected) + " as expected" + differing);
  EXPECT_EQ(run.exit_code, as_expected == samples.size() ? 0 : 1) << run.out;
}

TEST(ScanGoldenTest, SamplesListingAgreesWithTheGoldens) {
  ExpectListing("set_a");
  // Set B changes verdicts: the listing says which, and exits 1.
  ExpectListing("set_b");
}

// The rows of set A beyond the verdict text.
TEST(ScanGoldenTest, WhatEachVerdictCarries) {
  std::map<std::string, Sample> samples;
  for (Sample& sample : Manifest()) samples[sample.name] = std::move(sample);
  const auto scan = [&](const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(samples.count(name), 1u);
    return RunHost(ModuleOption() + samples[name].command).out;
  };
  const auto rules = [](const Json::Value& json) {
    std::vector<std::string> names;
    for (const Json::Value& rule : json["triggered_rules"])
      names.push_back(rule["name"].asString());
    return names;
  };
  const std::string zeros(64, '0');

  // Over a thousand stray end tags refuse no page: it has its document items and the rules
  // over them, as the plain login page has.
  std::string out = scan("login_stray_end_tags");
  Json::Value json = ParseJson(LineAfter(out, "statistics, verdict form (Heuristic.target):"));
  EXPECT_EQ(json["verdict"].asString(), "PHISHING") << out;
  EXPECT_FALSE(json["substrings"].empty()) << out;
  EXPECT_EQ(rules(json),
            rules(ParseJson(LineAfter(scan("login_untrusted"),
                                      "statistics, verdict form (Heuristic.target):"))))
      << out;
  EXPECT_NE(json["html_normalized_hash"].asString(), zeros) << out;
  EXPECT_NE(json["sashimi_full_hash"].asString(), zeros) << out;
  EXPECT_GT(json["sashimi_full_len"].asUInt64(), 0u) << out;
  EXPECT_EQ(json["page_language"].asString(), "en") << out;
  EXPECT_NE(json["html_hash"].asString(), zeros) << out;

  // The template fits with its varying texts changed: a V1 rule over the template's name.
  for (const char* name : {"template_fit", "template_source"}) {
    out = scan(name);
    json = ParseJson(LineAfter(out, "statistics, verdict form (Heuristic.target):"));
    EXPECT_EQ(rules(json), std::vector<std::string>{"nordbank_message_centre_page"}) << out;
    EXPECT_NE(out.find("    matches: matchUntrustedDomain nordbank_message_centre\n"),
              std::string::npos)
        << out;
  }

  out = scan("phishkit16");
  json = ParseJson(LineAfter(out, "statistics, verdict form (Heuristic.target):"));
  EXPECT_EQ(json["phishkits"].size(), 16u) << out;

  // Whitelisted: phishing was detected and the verdict is silent.
  out = scan("phishing_whitelisted");
  EXPECT_NE(out.find("verdict: WHITELISTED (phishingDetected = 1, silentVerdict = 1)\n"),
            std::string::npos)
      << out;

  out = scan("silent_rule");
  EXPECT_NE(out.find("verdict: SILENT (phishingDetected = 1, silentVerdict = 1)\n"),
            std::string::npos)
      << out;

  out = scan("binary");
  EXPECT_NE(out.find("verdict: UNSUPPORTED (phishingDetected = 0, "), std::string::npos) << out;

  // A leaf certificate reaches the detailed form only.
  out = scan("article_certificate");
  json = ParseJson(LineAfter(out, "statistics, detailed form (GetVerdictDetail):"));
  EXPECT_TRUE(json.isMember("leaf_certificate_hash")) << out;
  EXPECT_EQ(json["leaf_certificate_issuer_cn"].asString(), "Example Test Root CA") << out;
  json = ParseJson(LineAfter(out, "statistics, verdict form (Heuristic.target):"));
  EXPECT_FALSE(json.isMember("leaf_certificate_hash")) << out;
}

}  // namespace
