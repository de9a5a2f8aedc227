#include "tools/template_generator/page_corpus.h"

#include <algorithm>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/filesystem.hpp>
#include <cstdint>
#include <exception>
#include <locale>
#include <set>
#include <string_view>

#include "engine/analyser_matches_settings.h"
#include "tools/template_generator/run_trace.h"
#include "utils/files.h"
#include "utils/hex.h"
#include "utils/message_builder.h"
#include "utils/uri.h"
#include "utils/utf.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"

namespace web_analysis {
namespace classification {
namespace {

// White space as the global locale classifies it.
class SpaceClass {
 public:
  SpaceClass() : m_ctype(std::use_facet<std::ctype<char>>(m_locale)) {}

  bool IsBlank(std::string_view text) const {
    return std::all_of(text.begin(), text.end(), [&](char c) { return IsSpace(c); });
  }

  std::string_view Trim(std::string_view text) const {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
  }

 private:
  bool IsSpace(char c) const { return m_ctype.is(std::ctype_base::space, c); }

  std::locale m_locale;
  const std::ctype<char>& m_ctype;
};

// The URL of a URL file's content: trimmed, then one trailing "/" removed.
std::string NormalizeUrl(const std::string& content) {
  std::string url(SpaceClass().Trim(content));
  Network::RemoveTrailingSlash(url);
  return url;
}

// The corpus's URL files in byte-wise order of their paths.
std::vector<std::string> ListUrlFiles(const std::string& directory,
                                      const std::shared_ptr<ml::ITracer2>& tracer) {
  Trace(tracer, kProgress, MessageBuilder().Append("Loading files..."));
  std::vector<std::string> files;
  utils::ListFiles(directory, ".ur", files);
  std::sort(files.begin(), files.end());
  return files;
}

// The page file of a listed URL file, whose path ends in ".ur".
std::string PagePathOf(const std::string& urlFile) {
  return urlFile.substr(0, urlFile.size() - 3) + ".html";
}

bool Exists(const std::string& path) {
  boost::system::error_code error;
  return boost::filesystem::exists(path, error);
}

// `pathLabel` differs between the loaders (", path=" and ", path = ").
void TraceEmptyNodeKeys(const std::shared_ptr<ml::ITracer2>& tracer, const std::string& url,
                        const char* pathLabel, const std::string& pagePath) {
  Trace(tracer, kWarning,
        MessageBuilder().Append("Empty html, url=").Append(url).Append(pathLabel).Append(pagePath));
}

enum class PairResult { kDoubled, kMissing, kUnloaded, kEmpty, kAccepted, kFailed };

// The part of a load that both loaders share: one URL file after another up to the loaded page
// text, with the duplicate count and the guard that traces and skips a failing pair.
class PairLoader {
 public:
  PairLoader(DataType::Value encoding, const std::shared_ptr<ml::ITracer2>& tracer)
      : m_encoding(encoding), m_tracer(tracer) {}

  // Loads the pair of `urlFile` and hands (url, page path, text) to `use`, which says whether
  // it accepted the page.
  template <typename Use>
  PairResult Load(const std::string& urlFile, Use&& use);

  void TraceDoubled() const {
    Trace(m_tracer, kProgress, MessageBuilder().Append("Doubled urls: ").AppendNumber(m_doubled));
  }

 private:
  void TraceFailure(const char* what, const char* detail, const std::string& urlFile,
                    const std::string& url) const;

  const DataType::Value m_encoding;
  const std::shared_ptr<ml::ITracer2>& m_tracer;
  std::set<std::string> m_seen;
  uint64_t m_doubled = 0;
};

template <typename Use>
PairResult PairLoader::Load(const std::string& urlFile, Use&& use) {
  std::string url;
  try {
    url = NormalizeUrl(utils::ReadFile(urlFile));
    if (m_seen.count(url) != 0) {
      ++m_doubled;
      return PairResult::kDoubled;
    }
    const std::string pagePath = PagePathOf(urlFile);
    if (!Exists(pagePath)) {
      Trace(m_tracer, kWarning,
            MessageBuilder().Append("File is not exists: [").Append(pagePath).Append("]"));
      return PairResult::kMissing;
    }
    std::optional<std::string> text = LoadHtml(pagePath, m_encoding, m_tracer);
    if (!text) return PairResult::kUnloaded;
    if (!use(url, pagePath, std::move(*text))) return PairResult::kEmpty;
    // Only an accepted page makes later pairs of its url duplicates: one that cannot be used
    // leaves the url to the next pair.
    m_seen.insert(url);
    return PairResult::kAccepted;
  } catch (const boost::archive::iterators::dataflow_exception&) {
    TraceFailure("Incorrect base64 encoding: ", nullptr, urlFile, url);
  } catch (const std::exception& error) {
    TraceFailure("Exception: ", error.what(), urlFile, url);
  } catch (...) {
    TraceFailure("Unknown exception: ", nullptr, urlFile, url);
  }
  return PairResult::kFailed;
}

// `what`, then "[" + detail + "]" when there is one, "[" + URL file + "]" and "[" + url + "]".
void PairLoader::TraceFailure(const char* what, const char* detail, const std::string& urlFile,
                              const std::string& url) const {
  MessageBuilder message;
  message.Append(what);
  if (detail != nullptr) message.Append("[").Append(detail).Append("]");
  message.Append("[").Append(urlFile).Append("][").Append(url).Append("]");
  Trace(m_tracer, kWarning, message);
}

}  // namespace

std::optional<std::string> LoadHtml(const std::string& path, DataType::Value encoding,
                                    const std::shared_ptr<ml::ITracer2>& tracer) {
  const SpaceClass space;
  std::string text = utils::ReadFileWithoutBom(path);
  if (space.IsBlank(text)) {
    Trace(tracer, kWarning, MessageBuilder().Append("Empty html: path=").Append(path));
    return std::nullopt;
  }
  if (encoding != DataType::Base64 && encoding != DataType::Hex) return text;

  // Decoded as stored: a line break anywhere, a final one included, fails the decoder.
  text = encoding == DataType::Base64
             ? phishing::analysis::AnalyserMatchesSettings::DecodeBase64(text)
             : utils::FromHexToString(text);
  utils::StripUtf8BomInPlace(text);
  if (space.IsBlank(text)) {
    Trace(tracer, kWarning, MessageBuilder().Append("Incorrect base64 encoding: ").Append(path));
    return std::nullopt;
  }
  return text;
}

void LoadHtmlGroups(const std::string& directory, DataType::Value encoding, HtmlGroups& groups,
                    UrlPaths& urlPaths, const std::shared_ptr<ml::ITracer2>& tracer) {
  const std::vector<std::string> files = ListUrlFiles(directory, tracer);
  PairLoader pairs(encoding, tracer);
  auto group = [&](const std::string& url, const std::string& pagePath, std::string text) {
    std::vector<GumboQuery::CNode> nodes;
    const auto document = ParseHtmlNodes(text, true, nodes);  // the nodes point into it
    std::string keys = JoinNodeKeys(nodes);
    if (keys.empty()) {
      TraceEmptyNodeKeys(tracer, url, ", path = ", pagePath);
      return false;
    }
    groups[std::move(keys)].emplace_back(url, pagePath);
    urlPaths.insert_or_assign(url, pagePath);
    return true;
  };
  uint64_t processed = 0;
  for (const std::string& urlFile : files) {
    Trace(tracer, kProgress, MessageBuilder().Append("pathUrl=").Append(urlFile));
    if (pairs.Load(urlFile, group) == PairResult::kUnloaded) continue;
    if (++processed % 10 == 0) TraceProgress(tracer, processed, files.size());
  }
  pairs.TraceDoubled();
}

void LoadHtmls(const std::string& directory, DataType::Value encoding, UrlsInfo& urls_info,
               Htmls& htmls, const std::shared_ptr<ml::ITracer2>& tracer) {
  const std::vector<std::string> files = ListUrlFiles(directory, tracer);
  PairLoader pairs(encoding, tracer);
  auto record = [&](const std::string& url, const std::string& pagePath, std::string text) {
    auto html = std::make_shared<Html>(htmls.size(), std::move(text));
    // The joined node keys are empty exactly when the list is.
    if (html->nodes.empty()) {
      TraceEmptyNodeKeys(tracer, url, ", path=", pagePath);
      return false;
    }
    // Both lists grow together or not at all, so ids and positions keep agreeing.
    htmls.push_back(std::move(html));
    try {
      urls_info.emplace_back(url, pagePath);
    } catch (...) {
      htmls.pop_back();
      throw;
    }
    return true;
  };
  for (const std::string& urlFile : files) pairs.Load(urlFile, record);
  pairs.TraceDoubled();
}

}  // namespace classification
}  // namespace web_analysis
