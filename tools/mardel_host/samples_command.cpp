// The "samples" command, the run command's default: every bundled sample page of pages.json
// checked as a host checks pages one after the other. One service instance is given sample set
// A (SetStorage) and each page gets a traffic session with its content type and leaf
// certificate, its page appended in chunks (page_check.h); the table shows each page's verdict
// beside the one pages.json expects, its triggered rules and the milliseconds of its check.
#include <json/reader.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mardel_host/commands.h"
#include "tools/mardel_host/host_objects.h"
#include "tools/mardel_host/host_report.h"
#include "tools/mardel_host/host_services.h"
#include "tools/mardel_host/loaded_module.h"
#include "tools/mardel_host/page_check.h"
#include "tools/mardel_host/service_instance.h"

namespace mardel_host {
namespace {

const std::string kManifest = std::string(MARDEL_SAMPLES_SOURCE_DIR) + "/pages.json";
const std::string kPages = std::string(MARDEL_SAMPLES_SOURCE_DIR) + "/pages/";
const std::string kCertificates = std::string(MARDEL_CERTIFICATES_DIR) + "/";

// The verdict column of a page whose service answered with the null session, as pages.json
// names it.
constexpr char kNullSession[] = "null-session";

// One entry of pages.json.
struct SamplePage {
  std::string name;
  std::string page;  // below pages/
  std::string url;
  std::optional<std::string> content_type;
  std::optional<std::string> certificate;  // a DER file below the certificates folder
  std::string expected;                    // the verdict under sample set A
};

// A member that must be a text.
bool TextMember(const Json::Value& entry, const char* key, std::string* text) {
  if (!entry[key].isString()) return false;
  *text = entry[key].asString();
  return true;
}

// A member that is a text or null (or absent: no value).
bool OptionalTextMember(const Json::Value& entry, const char* key,
                        std::optional<std::string>* text) {
  if (entry[key].isNull()) return true;
  if (!entry[key].isString()) return false;
  *text = entry[key].asString();
  return true;
}

// The pages of the manifest at `path`, in its order; false with `error` set when it cannot be
// read or an entry lacks a member.
bool ReadManifest(const std::string& path, std::vector<SamplePage>* pages, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  std::istringstream in(text);
  bool parsed = false;
  try {
    parsed = Json::parseFromStream(builder, in, &root, &errors);
  } catch (const std::exception& e) {
    errors = e.what();
  }
  if (!parsed || !root.isArray()) {
    *error = "cannot read " + path + ": not a JSON array" + (errors.empty() ? "" : ": " + errors);
    return false;
  }
  for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
    const Json::Value& entry = root[i];
    SamplePage sample;
    if (!entry.isObject() || !TextMember(entry, "name", &sample.name) ||
        !TextMember(entry, "page", &sample.page) || !TextMember(entry, "url", &sample.url) ||
        !OptionalTextMember(entry, "content_type", &sample.content_type) ||
        !OptionalTextMember(entry, "certificate", &sample.certificate) ||
        !TextMember(entry, "set_a", &sample.expected)) {
      *error = "cannot read " + path + ": entry " + std::to_string(i) +
               " needs the texts name, page, url and set_a, and content_type and certificate as "
               "texts or null";
      return false;
    }
    pages->push_back(std::move(sample));
  }
  return true;
}

// One line of the table.
struct Row {
  std::string name;
  std::string url;
  std::string verdict;
  std::string expected;
  std::string rules;  // comma-separated; "-" for none; the failure of a failed check
  std::string milliseconds;
  bool as_expected = false;
};

std::string Milliseconds(std::chrono::steady_clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f",
                std::chrono::duration<double, std::milli>(elapsed).count());
  return text;
}

// Checks one sample page through `service`; its step reports are dropped.
Row CheckSample(app_core::service_manager::IObjectState* service, const SamplePage& sample,
                std::ostream& err) {
  Row row{sample.name, sample.url, "failed", sample.expected, "", "-"};
  const auto cannotRead = [&](const std::string& path) {
    err << "samples: cannot read " << path << '\n';
    row.rules = "cannot read " + path;
    return row;
  };
  std::string page;
  std::string der;
  if (!ReadWholeFile(kPages + sample.page, &page)) return cannotRead(kPages + sample.page);
  if (sample.certificate && !ReadWholeFile(kCertificates + *sample.certificate, &der)) {
    return cannotRead(kCertificates + *sample.certificate);
  }
  HostMessageHeader header(sample.content_type);
  HostCertificate leaf(der);
  HostCertificateChain chain(&leaf);
  std::ostream discard(nullptr);
  ScanSteps steps;
  const auto start = std::chrono::steady_clock::now();
  const TrafficVerdict verdict = CheckTrafficPage(
      service, sample.url, page, &header, sample.certificate ? &chain : nullptr, steps, discard);
  row.milliseconds = Milliseconds(std::chrono::steady_clock::now() - start);
  // The session is released: the header and the certificates it was given are no longer held.
  if (header.Refs() != 0 || leaf.Refs() != 0 || chain.Refs() != 0) {
    steps.Fail("the module still holds the page's header or certificates");
  }
  if (!steps.Complete()) {
    row.rules = steps.Failure();
    return row;
  }
  row.verdict = verdict.null_session ? kNullSession : verdict.verdict;
  row.rules.clear();
  for (const std::string& rule : verdict.rules) row.rules += (row.rules.empty() ? "" : ",") + rule;
  if (row.rules.empty()) row.rules = "-";
  row.as_expected = row.verdict == row.expected;
  return row;
}

// The rows under a heading, in aligned columns; the milliseconds align right.
void PrintTable(const std::vector<Row>& rows, std::ostream& out) {
  std::vector<std::vector<std::string>> lines = {
      {"sample", "URL", "verdict", "expected", "rules", "ms"}};
  for (const Row& row : rows) {
    lines.push_back({row.name, row.url, row.verdict, row.expected, row.rules, row.milliseconds});
  }
  std::vector<size_t> widths(lines.front().size(), 0);
  for (const auto& line : lines) {
    for (size_t column = 0; column < line.size(); ++column) {
      widths[column] = std::max(widths[column], line[column].size());
    }
  }
  for (const auto& line : lines) {
    for (size_t column = 0; column + 1 < line.size(); ++column) {
      out << line[column] << std::string(widths[column] - line[column].size() + 2, ' ');
    }
    out << std::string(widths.back() - line.back().size(), ' ') << line.back() << '\n';
  }
}

}  // namespace

int RunSamples(const CommonOptions& options, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err) {
  std::string databases = std::string(MARDEL_SAMPLE_SETS_DIR) + "/set_a";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--databases" && i + 1 < args.size()) {
      databases = args[++i];
    } else {
      err << "samples: "
          << (args[i] == "--databases" ? "--databases needs a value"
                                       : "unexpected argument: " + args[i])
          << '\n';
      return kExitUsage;
    }
  }
  std::vector<SamplePage> samples;
  std::string error;
  if (!ReadManifest(kManifest, &samples, &error)) {
    err << "samples: " << error << '\n';
    return kExitFailed;
  }
  LoadedModule module;
  if (!module.Open(options.module_path)) {
    out << "load: failed: " << module.Error() << '\n';
    return kExitLoadFailed;
  }
  if (module.get_object_factory() == nullptr) {
    out << "samples: " << kGetObjectFactoryName << " missing\n";
    return kExitFailed;
  }

  HostServices host(err, options.trace_level);
  DirectoryStorage storage(databases);
  host.locator.SetStorageIoFactory(&storage);
  // The service's own steps are printed only when one fails.
  std::ostringstream setup;
  ScanSteps steps;
  std::vector<Row> rows;
  app_core::service_manager::IObjectState* service = CreateService(module, host, "service", setup);
  if (steps.Check("service", service != nullptr ? tova::sOk : tova::eUnexpected) &&
      steps.Check("SetStorage", GiveStorage(service, storage, databases, setup))) {
    for (const SamplePage& sample : samples) rows.push_back(CheckSample(service, sample, err));
  }
  Release(service);
  host.locator.SetStorageIoFactory(nullptr);
  const tova::result_code_t unload = module.CanUnload();
  steps.Check("tovaCanUnloadModule", unload == tova::sOk ? tova::sOk : tova::eUnexpected);
  if (!host.Balanced() || storage.Refs() != 0) {
    steps.Fail("the module still holds host references");
  }

  PrintTable(rows, out);
  size_t as_expected = 0;
  std::string differing;
  for (const Row& row : rows) {
    if (row.as_expected) {
      ++as_expected;
    } else {
      differing += (differing.empty() ? "" : ", ") + row.name;
    }
  }
  if (!steps.Complete()) out << setup.str() << "samples: failed: " << steps.Failure() << '\n';
  out << samples.size() << " pages, " << as_expected << " as expected";
  if (!differing.empty()) out << "; differing: " << differing;
  out << '\n';
  return steps.Complete() && as_expected == samples.size() ? kExitOk : kExitFailed;
}

}  // namespace mardel_host
