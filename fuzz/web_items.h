// Web data items of one page as the fuzz targets read them: every item in an order drawn from the
// input, each read catching only what item computations document (std::runtime_error), and the
// comparison of two pages item by item. One thread.
#ifndef FUZZ_WEB_ITEMS_H_
#define FUZZ_WEB_ITEMS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "gumbo_query/node.h"
#include "source/component/ssl/certificate_info.h"
#include "utils/uri.h"
#include "web_analysis/content_type.h"
#include "web_analysis/html/input_info.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"
#include "web_analysis/web_data_item.h"

namespace fuzz {

using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;

// Key 34 has no item.
inline bool IsItem(unsigned key) { return key != 34 && key < web_analysis::kWebDataItemCount; }

// Every item key, shuffled by up to 16 seed bytes.
inline std::vector<WebDataItem> ShuffledItems(const uint8_t* seed, size_t size) {
  std::vector<WebDataItem> keys;
  for (unsigned key = 0; key < web_analysis::kWebDataItemCount; ++key) {
    if (IsItem(key)) keys.push_back(static_cast<WebDataItem>(key));
  }
  std::seed_seq seeds(seed, seed + std::min<size_t>(size, 16));
  std::mt19937 random(seeds);
  std::shuffle(keys.begin(), keys.end(), random);
  return keys;
}

// Whether the item has a value; false also when its computation failed.
inline bool ReadItem(WebDataExtractor& page, WebDataItem key) {
  try {
    return page.GetValue(key) != nullptr;
  } catch (const std::runtime_error&) {
    return false;
  }
}

namespace detail {

inline bool Same(const Network::Uri& a, const Network::Uri& b) {
  return a.GetUrl() == b.GetUrl() && a.GetScheme() == b.GetScheme() &&
         a.HasScheme() == b.HasScheme() && a.GetUserInfo() == b.GetUserInfo() &&
         a.GetHost().GetName() == b.GetHost().GetName() && a.GetPort() == b.GetPort() &&
         a.GetPath() == b.GetPath() && a.GetQuery() == b.GetQuery() &&
         a.GetFragment() == b.GetFragment();
}

inline bool Same(const std::shared_ptr<const std::string>& a,
                 const std::shared_ptr<const std::string>& b) {
  return a != nullptr && b != nullptr && *a == *b;
}

inline bool Same(const std::vector<web_analysis::html::InputInfo>& a,
                 const std::vector<web_analysis::html::InputInfo>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.value == y.value && x.placeholder == y.placeholder;
  });
}

inline bool Same(const std::vector<GumboQuery::CNode>& a, const std::vector<GumboQuery::CNode>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.Type() == y.Type() && x.Tag() == y.Tag();
  });
}

inline bool Same(const std::vector<phishing::ssl::SubjectAltNames>& a,
                 const std::vector<phishing::ssl::SubjectAltNames>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.type == y.type && x.values == y.values;
  });
}

template <typename T>
bool Same(const T& a, const T& b) {
  return a == b;
}

template <typename T>
bool SameValue(WebDataExtractor& a, WebDataExtractor& b, WebDataItem key) {
  const T* x = web_analysis::GetWebDataItemPtr<T>(a, key);
  const T* y = web_analysis::GetWebDataItemPtr<T>(b, key);
  if (x == nullptr || y == nullptr) return x == y;
  return Same(*x, *y);
}

}  // namespace detail

// Whether two pages hold the same value for the item, or both none; both must have been read
// already (a read here computes nothing new). The parsed documents are compared through the
// items derived from them.
inline bool SameItem(WebDataExtractor& a, WebDataExtractor& b, WebDataItem key) {
  using namespace detail;
  using Digest = std::array<uint8_t, 32>;
  using Texts = std::vector<std::string>;
  switch (key) {
    case WebDataItem::UrlParsed:
      return SameValue<Network::Uri>(a, b, key);
    case WebDataItem::Html:
    case WebDataItem::JavaScript:
      return SameValue<std::shared_ptr<const std::string>>(a, b, key);
    case WebDataItem::Document:
      return a.HasValue(key) == b.HasValue(key);
    case WebDataItem::HtmlHash:
    case WebDataItem::HtmlNormalizedHash:
    case WebDataItem::SashimiFullHash:
    case WebDataItem::SashimiLiteHash:
    case WebDataItem::LeafCertificateHash:
      return SameValue<Digest>(a, b, key);
    case WebDataItem::HeaderTitles:
    case WebDataItem::HeadLinks:
    case WebDataItem::Favicons:
    case WebDataItem::ImageSources:
    case WebDataItem::Comments:
    case WebDataItem::LeafCertificateDomains:
      return SameValue<Texts>(a, b, key);
    case WebDataItem::Inputs:
      return SameValue<std::vector<web_analysis::html::InputInfo>>(a, b, key);
    case WebDataItem::Nodes:
      return SameValue<std::vector<GumboQuery::CNode>>(a, b, key);
    case WebDataItem::UrlHasEmail:
      return SameValue<bool>(a, b, key);
    case WebDataItem::UrlEmails:
      return SameValue<std::set<std::string>>(a, b, key);
    case WebDataItem::LeafCertificateSans:
      return SameValue<std::vector<phishing::ssl::SubjectAltNames>>(a, b, key);
    case WebDataItem::ContentType:
      return SameValue<web_analysis::ContentType>(a, b, key);
    case WebDataItem::MaxHtmlSize:
      return SameValue<unsigned long>(a, b, key);
    default:  // the texts: URL, HTML text, hexadecimal digests, node keys, language, Sashimi
      return SameValue<std::string>(a, b, key);
  }
}

}  // namespace fuzz

#endif  // FUZZ_WEB_ITEMS_H_
