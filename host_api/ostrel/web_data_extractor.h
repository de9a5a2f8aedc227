// The page's web data as the host's side of an HTML session reads it: head titles and the
// Sashimi texts and digests. Handed out by the HTML session; one thread at a time.
#ifndef HOST_API_OSTREL_WEB_DATA_EXTRACTOR_H_
#define HOST_API_OSTREL_WEB_DATA_EXTRACTOR_H_

#include "host_api/tova/iobject.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/result_codes.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace mardel {
namespace detail {

// Each operation answers sOk with the output filled, sFalse (output untouched) for a page that
// is not HTML or an item without value, or the code of the failure.
class IWebDataExtractor : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x3505487c;
  // Appends one string per title after the vector's entries.
  virtual tova::result_code_t GetHeaderTitles(
      tova::types::vector_t<tova::string8_t>* titles) = 0;                   // slot 3
  virtual tova::result_code_t GetSashimiFull(tova::string8_t* text) = 0;     // slot 4
  virtual tova::result_code_t GetSashimiLite(tova::string8_t* text) = 0;     // slot 5
  virtual tova::result_code_t GetSashimiFullHash(tova::string8_t* hex) = 0;  // slot 6
  virtual tova::result_code_t GetSashimiLiteHash(tova::string8_t* hex) = 0;  // slot 7
};

}  // namespace detail
}  // namespace mardel
}  // namespace ostrel

#endif  // HOST_API_OSTREL_WEB_DATA_EXTRACTOR_H_
