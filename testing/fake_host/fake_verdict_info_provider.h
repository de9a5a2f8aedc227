// A verdict-information provider for tests of its readers: it answers chosen records with chosen
// result codes, writing a record only when its code is sOk, as the module's providers do.
// Test support only; one thread at a time.
#ifndef TESTING_FAKE_HOST_FAKE_VERDICT_INFO_PROVIDER_H_
#define TESTING_FAKE_HOST_FAKE_VERDICT_INFO_PROVIDER_H_

#include "host_api/uf/verdict_info_provider.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

namespace uf_heuristic = uf::services::anti_phishing::heuristic;

class FakeVerdictInfoProvider : public FakeObject<uf_heuristic::IHeuristicVerdictInfoProvider> {
 public:
  tova::result_code_t GetPhishingDetected(bool* out) override {
    return Answer(detectedCode, detected, out);
  }
  tova::result_code_t GetHeuristicVerdictInfo(uf_heuristic::VerdictInfo* out) override {
    return Answer(infoCode, info, out);
  }
  tova::result_code_t GetTriggeredItems(uf_heuristic::TriggeredItems* out) override {
    return Answer(itemsCode, items, out);
  }
  tova::result_code_t GetTriggeredItemsMeta(uf_heuristic::TriggeredItemsMeta* out) override {
    return Answer(metaCode, meta, out);
  }
  tova::result_code_t GetHtmlInfo(uf_heuristic::OptionalHtmlInfo* out) override {
    return Answer(htmlCode, html, out);
  }
  tova::result_code_t GetLeafCertInfo(uf_heuristic::OptionalLeafCertificateInfo* out) override {
    return Answer(leafCode, leaf, out);
  }

  tova::result_code_t detectedCode = 0;
  tova::result_code_t infoCode = 0;
  tova::result_code_t itemsCode = 0;
  tova::result_code_t metaCode = 0;
  tova::result_code_t htmlCode = 0;
  tova::result_code_t leafCode = 0;
  bool detected = false;
  uf_heuristic::VerdictInfo info;
  uf_heuristic::TriggeredItems items;
  uf_heuristic::TriggeredItemsMeta meta;
  uf_heuristic::OptionalHtmlInfo html;
  uf_heuristic::OptionalLeafCertificateInfo leaf;

 private:
  template <typename T>
  static tova::result_code_t Answer(tova::result_code_t code, const T& value, T* out) {
    if (code == 0) *out = value;
    return code;
  }
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_VERDICT_INFO_PROVIDER_H_
