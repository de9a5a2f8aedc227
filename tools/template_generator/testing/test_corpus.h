// TestCorpus: a temporary page corpus for the template generator's tests. From a table of pages
// it writes one URL file and one page file per entry into a fresh directory below the system's
// temporary directory, and removes the directory with everything in it when destroyed. One
// test thread owns it.
#ifndef TOOLS_TEMPLATE_GENERATOR_TESTING_TEST_CORPUS_H_
#define TOOLS_TEMPLATE_GENERATOR_TESTING_TEST_CORPUS_H_

#include <string>
#include <vector>

#include "engine/data_type.h"

namespace template_generator_testing {

struct CorpusPage {
  // File names are stem + ".ur" and stem + ".html".
  std::string stem;
  // Written to the URL file as given.
  std::string url;
  // Written to the page file encoded by `encoding` (Base64, Hex, anything else as it is).
  std::string page;
  web_analysis::DataType::Value encoding = web_analysis::DataType::String;
  // The page file starts with EF BB BF, before the encoded text.
  bool byteOrderMark = false;
  // Only the URL file is written.
  bool noPageFile = false;
  // Extension of the URL file in place of ".ur".
  std::string urlExtension = ".ur";
  // The URL file holds the URL of the entry before this one in place of `url`.
  bool duplicateUrl = false;
};

class TestCorpus {
 public:
  // Throws std::runtime_error when a file cannot be written.
  explicit TestCorpus(const std::vector<CorpusPage>& pages);
  ~TestCorpus();
  TestCorpus(const TestCorpus&) = delete;
  TestCorpus& operator=(const TestCorpus&) = delete;

  const std::string& Directory() const { return m_directory; }
  std::string UrlFile(const std::string& stem) const { return m_directory + "/" + stem + ".ur"; }
  std::string PageFile(const std::string& stem) const { return m_directory + "/" + stem + ".html"; }

 private:
  std::string m_directory;
};

// Standard base64 with "=" padding and no line breaks.
std::string EncodeBase64(const std::string& bytes);

}  // namespace template_generator_testing

#endif  // TOOLS_TEMPLATE_GENERATOR_TESTING_TEST_CORPUS_H_
