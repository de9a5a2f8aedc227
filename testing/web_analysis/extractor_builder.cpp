/*
 * Collects page inputs and prepared items through chained setters, then creates a WebDataExtractor
 * from them in Build. Items and failures are only queued by the setters, since they can be applied
 * only once the extractor exists. MakeExtractor is the short way for tests that need neither.
 */
#include "testing/web_analysis/extractor_builder.h"

#include <stdexcept>

namespace web_testing {

ExtractorBuilder& ExtractorBuilder::Url(std::string url) {
  m_url = std::move(url);
  return *this;
}

ExtractorBuilder& ExtractorBuilder::Body(std::string body) {
  m_body = std::move(body);
  return *this;
}

ExtractorBuilder& ExtractorBuilder::ContentTypeValue(std::string value) {
  m_contentType = std::move(value);
  return *this;
}

ExtractorBuilder& ExtractorBuilder::Chain(std::shared_ptr<phishing::ssl::ICertificateChain> chain) {
  m_chain = std::move(chain);
  return *this;
}

ExtractorBuilder& ExtractorBuilder::Tracer(std::shared_ptr<ml::ITracer2> tracer) {
  m_tracer = std::move(tracer);
  return *this;
}

ExtractorBuilder& ExtractorBuilder::EmptyItem(web_analysis::WebDataItem key) {
  // An empty any stands for an item that is computed but has no value.
  m_items.emplace_back(key, boost::any());
  return *this;
}

ExtractorBuilder& ExtractorBuilder::FailingItem(web_analysis::WebDataItem key, std::string error) {
  m_failures.emplace_back(key, std::move(error));
  return *this;
}

// The page inputs are copied, so the builder can build again with them.
std::shared_ptr<web_analysis::WebDataExtractor> ExtractorBuilder::Build() {
  auto extractor = std::make_shared<web_analysis::WebDataExtractor>(m_url, m_body, m_contentType,
                                                                    m_chain, m_tracer);
  for (auto& item : m_items) extractor->SetValue(item.first, std::move(item.second));
  // The values were moved out above, so a second Build stores no items. Failures stay and apply to
  // each extractor.
  m_items.clear();
  for (const auto& [key, error] : m_failures) {
    // The functor owns a copy of the message, so it does not depend on the builder's lifetime.
    extractor->SetCalculationFunctor({key},
                                     [message = error] { throw std::runtime_error(message); });
  }
  return extractor;
}

std::shared_ptr<web_analysis::WebDataExtractor> MakeExtractor(
    std::string url, std::string body, std::string contentType,
    std::shared_ptr<phishing::ssl::ICertificateChain> chain) {
  return std::make_shared<web_analysis::WebDataExtractor>(std::move(url), std::move(body),
                                                          std::move(contentType), chain, nullptr);
}

}  // namespace web_testing
