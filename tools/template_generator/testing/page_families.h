// PageFamilies: a small corpus for the generator's end-to-end tests. Two families of pages, a
// sign-in form and an invoice, each of one structure and differing in texts and attribute
// values (no character references in what varies), spread over three registrable domains, with
// noise: a duplicate URL, a ".url" file, a URL file without page and a blank page. Plain data,
// built per test.
#ifndef TOOLS_TEMPLATE_GENERATOR_TESTING_PAGE_FAMILIES_H_
#define TOOLS_TEMPLATE_GENERATOR_TESTING_PAGE_FAMILIES_H_

#include <map>
#include <string>
#include <vector>

#include "tools/template_generator/testing/test_corpus.h"

namespace template_generator_testing {

struct PageFamilies {
  // The files of the corpus, noise included.
  std::vector<CorpusPage> files;
  // Page text and family (0 sign-in, 1 invoice) of every URL that belongs to a family.
  std::map<std::string, std::string> pageByUrl;
  std::map<std::string, int> familyByUrl;
};

PageFamilies MakePageFamilies();

// A sign-in page and an invoice page of the two families' structures, filled with the given
// texts and values.
std::string SignInPage(const std::string& host, const std::string& user, const std::string& name);
std::string InvoicePage(const std::string& host, const std::string& number,
                        const std::string& amount);

}  // namespace template_generator_testing

#endif  // TOOLS_TEMPLATE_GENERATOR_TESTING_PAGE_FAMILIES_H_
