// ExtractorBuilder: makes a web data extractor for a test from a URL, a body, a content-type
// header value, a certificate chain and a tracer (each optional), and stores chosen items with
// SetValue right after construction, so that a test can put a prepared document, node list or
// digest in place of the computed one, or a failure in place of the computation. One thread.
#ifndef TESTING_WEB_ANALYSIS_EXTRACTOR_BUILDER_H_
#define TESTING_WEB_ANALYSIS_EXTRACTOR_BUILDER_H_

#include <boost/any.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ml_tracer.h"
#include "source/component/ssl/certificate_chain.h"
#include "web_analysis/utils/item_value.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_item.h"

namespace web_testing {

class ExtractorBuilder {
 public:
  ExtractorBuilder& Url(std::string url);
  ExtractorBuilder& Body(std::string body);
  ExtractorBuilder& ContentTypeValue(std::string value);
  ExtractorBuilder& Chain(std::shared_ptr<phishing::ssl::ICertificateChain> chain);
  ExtractorBuilder& Tracer(std::shared_ptr<ml::ITracer2> tracer);

  // Stores the value as the item after construction (move-only values such as a document
  // included); later calls for the same key store later.
  template <typename T>
  ExtractorBuilder& Item(web_analysis::WebDataItem key, T value) {
    m_items.emplace_back(key, web_analysis::utils::MakeItemValue(std::move(value)));
    return *this;
  }
  // Marks the item computed without a value.
  ExtractorBuilder& EmptyItem(web_analysis::WebDataItem key);
  // Makes the item's computation throw std::runtime_error `error` (as a document whose parse
  // ran past its budget does).
  ExtractorBuilder& FailingItem(web_analysis::WebDataItem key, std::string error);

  // Builds a new extractor each call; the pre-stored items are moved into the first one.
  std::shared_ptr<web_analysis::WebDataExtractor> Build();

 private:
  std::string m_url;
  std::string m_body;
  std::string m_contentType;
  std::shared_ptr<phishing::ssl::ICertificateChain> m_chain;
  std::shared_ptr<ml::ITracer2> m_tracer;
  std::vector<std::pair<web_analysis::WebDataItem, boost::any>> m_items;
  std::vector<std::pair<web_analysis::WebDataItem, std::string>> m_failures;
};

// An extractor over the four page inputs, without tracer.
std::shared_ptr<web_analysis::WebDataExtractor> MakeExtractor(
    std::string url, std::string body = "", std::string contentType = "",
    std::shared_ptr<phishing::ssl::ICertificateChain> chain = nullptr);

}  // namespace web_testing

#endif  // TESTING_WEB_ANALYSIS_EXTRACTOR_BUILDER_H_
