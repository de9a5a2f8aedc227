/*
 * Reads public-suffix rules line by line into a domain provider. Each line is cut to its rule, the
 * rule's prefix becomes a marker, and the resulting item is added under the bare name. A refused
 * rule ends the load, and LoadSuffixFile then returns no provider.
 */
#include "tools/template_generator/suffix_file.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace template_generator {
namespace {

using phishing::ExtraFieldID;
using phishing::IDataProvider;

// The carriage return matters because the file is opened in binary mode, where a CR LF line keeps
// its CR after getline.
constexpr std::string_view kBlanks = " \t\r\n\v\f";

// The rule of a line: its text up to the first white space, leading white space skipped.
std::string_view RuleOf(std::string_view line) {
  const size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  // When no white space follows, find_first_of gives npos and substr keeps the whole rest.
  return line.substr(0, line.find_first_of(kBlanks));
}

// The provider entry of one rule: the name without "*." or "!" and the rule's marker.
IDataProvider::Item MakeRule(std::string_view rule) {
  const char* marker = "PSL";
  if (rule.rfind("*.", 0) == 0) {
    rule.remove_prefix(2);
    marker = "PSL*";
  } else if (rule.rfind("!", 0) == 0) {
    rule.remove_prefix(1);
    marker = "PSL!";
  }
  IDataProvider::Item item;
  item.value.assign(rule.data(), rule.size());
  item.extraFields[ExtraFieldID::organizations].push_back(marker);
  return item;
}

}  // namespace

void LoadSuffixRules(std::istream& rules, const std::string& source,
                     phishing::data_providers::Domains& domains) {
  uint64_t number = 0;
  for (std::string line; std::getline(rules, line);) {
    // Skipped lines count too, so the number in an error matches the line in the file.
    ++number;
    // The view points into `line` and lasts until the next getline; MakeRule copies the name out
    // of it.
    const std::string_view rule = RuleOf(line);
    if (rule.empty() || rule.rfind("//", 0) == 0) continue;
    const IDataProvider::Item item = MakeRule(rule);
    // A bare "*." or "!" leaves no name once its prefix is gone, and is skipped.
    if (item.value.empty()) continue;
    try {
      domains.Add(item);
    } catch (const std::exception& e) {
      throw std::runtime_error(source + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

std::shared_ptr<phishing::data_providers::Domains> LoadSuffixFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("Can not open file: " + path);
  auto domains = std::make_shared<phishing::data_providers::Domains>();
  LoadSuffixRules(file, path, *domains);
  // Reaching the end of the file sets eof and fail but not bad, so this catches only a read that
  // broke off.
  if (file.bad()) throw std::runtime_error("Can not read file: " + path);
  return domains;
}

}  // namespace template_generator
