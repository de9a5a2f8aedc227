// ostrel::mardel::WebDataExtractor: the framework object through which the host's side of an
// HTML session reads the page's titles and Sashimi texts and digests. It shares the session's
// per-page extractor, so each item is computed once per page, and keeps it alive while the
// host holds the object. Every operation lets no exception out. One thread at a time, like the
// session.
#ifndef SOURCE_COMPONENT_WEB_DATA_EXTRACTOR_H_
#define SOURCE_COMPONENT_WEB_DATA_EXTRACTOR_H_

#include <memory>

#include "host_api/ostrel/web_data_extractor.h"
#include "host_api/tova/itracer.h"
#include "tova/object/ifaces.h"
#include "tova/object/service_providers.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_item.h"

namespace ostrel {
namespace mardel {

class WebDataExtractor : public tova::object::Ifaces<detail::IWebDataExtractor>,
                         private tova::TracerProvider {
 public:
  WebDataExtractor(std::shared_ptr<web_analysis::WebDataExtractor> page, tova::ITracer* tracer);

  tova::result_code_t GetHeaderTitles(tova::types::vector_t<tova::string8_t>* titles) override;
  tova::result_code_t GetSashimiFull(tova::string8_t* text) override;
  tova::result_code_t GetSashimiLite(tova::string8_t* text) override;
  tova::result_code_t GetSashimiFullHash(tova::string8_t* hex) override;
  tova::result_code_t GetSashimiLiteHash(tova::string8_t* hex) override;

 private:
  tova::result_code_t GetText(web_analysis::WebDataItem key, tova::string8_t* out);

  std::shared_ptr<web_analysis::WebDataExtractor> m_page;
};

// A new object over the page with one reference for the caller; null out gives
// eInvalidArgument, a failed allocation eOutOfMemory.
tova::result_code_t CreateWebDataExtractor(std::shared_ptr<web_analysis::WebDataExtractor> page,
                                           tova::ITracer* tracer,
                                           detail::IWebDataExtractor** extractor) noexcept;

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_WEB_DATA_EXTRACTOR_H_
