// Cloud checks of a page check: the matched items of two builtin matches (by a record id made
// from a hash) and the fired phishing rules (by name) go to the record-management service, and
// its answers switch items and rules off or make them silent. The handlers live within one page
// check, on its thread; they hold pointers into the check's match table and result vectors,
// which must not move while a handler exists.
#ifndef ENGINE_RMS_CHECKS_H_
#define ENGINE_RMS_CHECKS_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/analysis/match_result.h"
#include "engine/analysis/rule_check_result.h"
#include "engine/analysis/rule_info.h"
#include "engine/ml_tracer.h"
#include "engine/rms/record_management.h"

namespace phishing {

// The first 8 bytes, big-endian. Throws std::runtime_error "hash is too short hash_size=N".
uint64_t HashToRecordId(const void* bytes, size_t size);
// True for "matchHtmlNormalizedByHash" and "matchHasSubstringsNormalized".
bool IsRmsCheckedMatch(const std::string& name);

namespace detail {

// The matched items of one page check.
class MatchesRmsRequest : private rms::IResponseHandler, private ml::Traceability {
 public:
  MatchesRmsRequest(std::shared_ptr<rms::IRequest> request, std::shared_ptr<ml::ITracer2> tracer);

  // Checks every item of an entry of a checked match; failures are traced, never thrown
  // (std::exception kinds only).
  void Register(const std::string& name, analysis::MatchResult& result);
  // Sends, applies the answers, and sets each registered entry positive when a non-silent item
  // remains, also after a failed send (which is traced).
  void Send();

 private:
  using ItemPosition = std::list<IDataProvider::Item>::iterator;
  struct Entry {
    analysis::MatchResult* result;
    std::unordered_map<uint32_t, ItemPosition> items;
  };

  void OnResponse(uint32_t index, bool turnOffForever) override;
  void Trace(const std::string& line) const;

  std::shared_ptr<rms::IRequest> m_request;
  std::vector<Entry> m_entries;
};

// The fired phishing rules of one page check.
class RuleResultRmsRequest : private rms::IResponseHandler, private ml::Traceability {
 public:
  RuleResultRmsRequest(std::shared_ptr<rms::IRequest> request,
                       std::shared_ptr<ml::ITracer2> tracer);

  // A fired black rule is checked by name (a V1 rule only when its first builtin match is not
  // itself checked); failures are traced, never thrown (std::exception kinds only).
  void Register(const RuleInfo& rule, analysis::RuleCheckResult& result);
  void Register(const RuleInfoV2& rule, analysis::RuleCheckResult& result);
  // Sends and applies the answers: turned off forever -> state 0, converted -> silent 1.
  void Send();

 private:
  void AddCheck(const std::string& kind, const std::string& name,
                analysis::RuleCheckResult& result);
  void OnResponse(uint32_t index, bool turnOffForever) override;
  void Trace(const std::string& line) const;

  std::shared_ptr<rms::IRequest> m_request;
  std::unordered_map<uint32_t, analysis::RuleCheckResult*> m_results;
};

}  // namespace detail
}  // namespace phishing

#endif  // ENGINE_RMS_CHECKS_H_
