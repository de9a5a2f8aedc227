// The public-suffix rules of the template_generator program: a text file of one rule a line
// ("com", "co.uk", "*.ck", "!www.ck"), loaded into the domain provider that registrable domains
// are computed from. Loaded once on the main thread, then only read.
#ifndef TOOLS_TEMPLATE_GENERATOR_SUFFIX_FILE_H_
#define TOOLS_TEMPLATE_GENERATOR_SUFFIX_FILE_H_

#include <istream>
#include <memory>
#include <string>

#include "engine/data_providers/domains.h"

namespace template_generator {

// Adds each rule of `rules` to `domains`: a name as "PSL", "*.name" as "PSL*" under the name,
// "!name" as "PSL!" under the name. A line is read up to its first white space; blank lines and
// lines starting with "//" are skipped. Of two rules for one name the first counts. A rule the
// provider refuses throws std::runtime_error "<source>:<line>: " + the provider's text.
void LoadSuffixRules(std::istream& rules, const std::string& source,
                     phishing::data_providers::Domains& domains);

// The rules of the file at `path`. Throws std::runtime_error "Can not open file: <path>" or
// "Can not read file: <path>", and the errors of LoadSuffixRules.
std::shared_ptr<phishing::data_providers::Domains> LoadSuffixFile(const std::string& path);

}  // namespace template_generator

#endif  // TOOLS_TEMPLATE_GENERATOR_SUFFIX_FILE_H_
