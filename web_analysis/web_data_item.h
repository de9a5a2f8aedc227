// WebDataItem: the one-byte key of a web data item of a page; its value is the index of the
// item's entry in the web data extractor. Key 34 has no item.
#ifndef WEB_ANALYSIS_WEB_DATA_ITEM_H_
#define WEB_ANALYSIS_WEB_DATA_ITEM_H_

#include <cstdint>

namespace web_analysis {

enum class WebDataItem : uint8_t {
  Url = 0,                        // std::string
  UrlParsed = 1,                  // Network::Uri
  Html = 2,                       // std::shared_ptr<const std::string>, the body
  HtmlText = 3,                   // std::string, the body with normalised lines
  Document = 4,                   // GumboQuery::CDocument (HTML)
  HtmlHash = 5,                   // std::array<uint8_t, 32>
  HtmlHashHex = 6,                // std::string (HTML)
  HtmlNormalizedHash = 7,         // std::array<uint8_t, 32> (HTML)
  HtmlNormalizedHashHex = 8,      // std::string (HTML)
  HeaderTitles = 9,               // std::vector<std::string> (HTML)
  Inputs = 10,                    // std::vector<web_analysis::html::InputInfo> (HTML)
  NodeKeysText = 11,              // std::string (HTML)
  Nodes = 12,                     // std::vector<GumboQuery::CNode> (HTML)
  UrlHasEmail = 13,               // bool
  UrlEmails = 14,                 // std::set<std::string>
  HeadLinks = 15,                 // std::vector<std::string> (HTML)
  Favicons = 16,                  // std::vector<std::string> (HTML)
  ImageSources = 17,              // std::vector<std::string> (HTML)
  PageLanguage = 18,              // std::string (HTML), only when present
  Comments = 19,                  // std::vector<std::string> (HTML)
  SashimiFull = 20,               // std::string (HTML)
  SashimiLite = 21,               // std::string (HTML)
  SashimiFullHashHex = 22,        // std::string (HTML)
  SashimiLiteHashHex = 23,        // std::string (HTML)
  SashimiFullHash = 24,           // std::array<uint8_t, 32> (HTML)
  SashimiLiteHash = 25,           // std::array<uint8_t, 32> (HTML)
  JavaScript = 26,                // std::shared_ptr<const std::string>, the body
  LeafCertificateHashHex = 27,    // std::string
  LeafCertificateHash = 28,       // std::array<uint8_t, 32>
  LeafCertificateIssuerCn = 29,   // std::string, when not empty
  LeafCertificateSubjectCn = 30,  // std::string, when not empty
  LeafCertificateSubjectO = 31,   // std::string, when not empty
  LeafCertificateSans = 32,       // std::vector<phishing::ssl::SubjectAltNames>
  LeafCertificateDomains = 33,    // std::vector<std::string>
  ContentType = 35,               // web_analysis::ContentType
  MaxHtmlSize = 36,               // unsigned long
};

// Entries of a web data extractor: one per key 0 to 36.
constexpr unsigned kWebDataItemCount = 37;

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_WEB_DATA_ITEM_H_
