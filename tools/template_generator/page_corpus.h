// The page corpus: one directory holding, per saved page, a URL file "<stem>.ur" and a page
// file "<stem>.html" (plain, base64 or hexadecimal text). The loaders read a corpus either
// into page records or into groups of pages of equal structure; a pair that cannot be used is
// traced and skipped, and nothing is written to the corpus. URL files are taken in byte-wise
// order of their paths, so ids and the surviving duplicate are the same on every machine; a
// pair whose URL an accepted page has already is a duplicate, its page never read.
// A missing or unreadable directory ends a load with boost::filesystem::filesystem_error.
// Offline functions without state, run on the caller's thread; the tracer may be empty.
#ifndef TOOLS_TEMPLATE_GENERATOR_PAGE_CORPUS_H_
#define TOOLS_TEMPLATE_GENERATOR_PAGE_CORPUS_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_type.h"
#include "engine/ml_tracer.h"
#include "tools/template_generator/html.h"

namespace web_analysis {
namespace classification {

// (url, page path) of one accepted page.
using UrlPath = std::pair<std::string, std::string>;
using UrlsInfo = std::vector<UrlPath>;
using Htmls = std::vector<HtmlPtr>;
// Pages by node-keys text, in listing order within each key.
using HtmlGroups = std::map<std::string, std::vector<UrlPath>>;
// Page path by url.
using UrlPaths = std::map<std::string, std::string>;

// The text of one page file, byte-order marks dropped and decoded by `encoding` (Base64, Hex,
// anything else plain); nothing when the file or the decoded text is blank. Decoder
// exceptions pass through.
std::optional<std::string> LoadHtml(const std::string& path, DataType::Value encoding,
                                    const std::shared_ptr<ml::ITracer2>& tracer);

// Appends the corpus's pages grouped by node-keys text and each page's url to `urlPaths`.
void LoadHtmlGroups(const std::string& directory, DataType::Value encoding, HtmlGroups& groups,
                    UrlPaths& urlPaths, const std::shared_ptr<ml::ITracer2>& tracer);

// Appends one record per accepted page to `htmls`, its id its position there, and its
// (url, page path) to `urls_info` at the same position.
void LoadHtmls(const std::string& directory, DataType::Value encoding, UrlsInfo& urls_info,
               Htmls& htmls, const std::shared_ptr<ml::ITracer2>& tracer);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_PAGE_CORPUS_H_
