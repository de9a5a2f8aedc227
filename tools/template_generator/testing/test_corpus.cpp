/*
 * Lays out the corpus on disk while constructing and deletes it while destroying. The directory
 * gets a random name, so corpora alive at the same time do not share files. Page text is encoded
 * first and marked second, then written beside its URL file.
 */
#include "tools/template_generator/testing/test_corpus.h"

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <boost/filesystem.hpp>

#include "utils/files.h"
#include "utils/hex.h"
#include "utils/utf.h"

namespace template_generator_testing {
namespace {

using web_analysis::DataType;

std::string Encode(const std::string& page, DataType::Value encoding) {
  switch (encoding) {
    case DataType::Base64:
      return EncodeBase64(page);
    case DataType::Hex:
      return utils::ToHex(page);
    default:
      return page;
  }
}

}  // namespace

std::string EncodeBase64(const std::string& bytes) {
  namespace iterators = boost::archive::iterators;
  using Encoder =
      iterators::base64_from_binary<iterators::transform_width<std::string::const_iterator, 6, 8>>;
  // The iterators regroup 8-bit bytes into 6-bit digits but add no padding. The next line does: 4
  // bytes leave a remainder of 1 and get two "=", 5 get one, 6 get none.
  std::string text(Encoder(bytes.begin()), Encoder(bytes.end()));
  text.append((3 - bytes.size() % 3) % 3, '=');
  return text;
}

TestCorpus::TestCorpus(const std::vector<CorpusPage>& pages) {
  namespace fs = boost::filesystem;
  const fs::path directory = fs::temp_directory_path() / fs::unique_path("corpus-%%%%-%%%%-%%%%");
  fs::create_directory(directory);
  m_directory = directory.string();
  // A constructor that throws never gets its destructor run, so the directory has to be removed
  // here before the error goes on.
  try {
    const std::string* previousUrl = nullptr;
    for (const CorpusPage& page : pages) {
      // Points into pages, so nothing is copied. Several duplicates in a row all repeat the same
      // URL, and a first entry marked as duplicate falls back to its own.
      const std::string& url = page.duplicateUrl && previousUrl ? *previousUrl : page.url;
      utils::WriteFile(m_directory + "/" + page.stem + page.urlExtension, url);
      previousUrl = &url;
      if (page.noPageFile) continue;
      std::string content = Encode(page.page, page.encoding);
      // Added after encoding, so the mark stays raw bytes even before Base64 or Hex text.
      if (page.byteOrderMark) utils::AddUtf8BomInPlace(content);
      utils::WriteFile(PageFile(page.stem), content);
    }
  } catch (...) {
    boost::system::error_code ignored;
    fs::remove_all(directory, ignored);
    throw;
  }
}

TestCorpus::~TestCorpus() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  boost::system::error_code ignored;
  boost::filesystem::remove_all(m_directory, ignored);
}

}  // namespace template_generator_testing
