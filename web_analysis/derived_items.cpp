// The functors of the items derived from the document, the URL and the leaf certificate. Until
// they are written each one fails, so its items stay missing for the page. The structure items
// (normalised hash, node keys and nodes, Sashimi) are in structure_items.cpp.
#include <stdexcept>
#include <string>

#include "web_analysis/web_data_extractor.h"

namespace web_analysis {

namespace {

[[noreturn]] void NotAvailable(const char* functor) {
  throw std::logic_error(std::string("WebDataExtractor::") + functor + " is not available");
}

}  // namespace

void WebDataExtractor::CalcHeaderTitles() { NotAvailable("CalcHeaderTitles"); }
void WebDataExtractor::CalcInputs() { NotAvailable("CalcInputs"); }
void WebDataExtractor::CalcUrlEmails() { NotAvailable("CalcUrlEmails"); }
void WebDataExtractor::CalcHeadLinks() { NotAvailable("CalcHeadLinks"); }
void WebDataExtractor::CalcFavicons() { NotAvailable("CalcFavicons"); }
void WebDataExtractor::CalcImageSources() { NotAvailable("CalcImageSources"); }
void WebDataExtractor::CalcPageLanguage() { NotAvailable("CalcPageLanguage"); }
void WebDataExtractor::CalcComments() { NotAvailable("CalcComments"); }
void WebDataExtractor::CalcLeafCertificate() { NotAvailable("CalcLeafCertificate"); }
void WebDataExtractor::CalcLeafCertificateDomains() { NotAvailable("CalcLeafCertificateDomains"); }

}  // namespace web_analysis
