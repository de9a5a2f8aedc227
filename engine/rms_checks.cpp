/*
 * Registers matched items and fired rules as checks on a request, then applies the answers that
 * arrive through OnResponse. AddCheck returns an index for each check, and the handlers map it
 * back to the item or rule to change. Register everything first, then call Send. A failed check is
 * traced and skipped, so the others still go out.
 */
#include "engine/rms_checks.h"

#include <algorithm>
#include <stdexcept>

#include "engine/builtin_match.h"
#include "engine/sha256.h"
#include "utils/hex.h"

namespace phishing {
namespace {

constexpr int kFailureLevel = 500;

// The record id of one matched item: its value is a digest (normalised-HTML hash) or a text
// whose digest is taken (substrings).
uint64_t RecordIdOf(Match::Value id, const std::string& value) {
  // The value is used directly as hash bytes, so one shorter than 8 bytes makes HashToRecordId
  // throw.
  if (id == Match::matchHtmlNormalizedByHash) return HashToRecordId(value.data(), value.size());
  const Sha256::DigestBytes digest = Sha256::Digest(value);
  return HashToRecordId(digest.data(), digest.size());
}

}  // namespace

uint64_t HashToRecordId(const void* bytes, size_t size) {
  if (size < 8) throw std::runtime_error("hash is too short hash_size=" + std::to_string(size));
  const auto* b = static_cast<const uint8_t*>(bytes);
  uint64_t id = 0;
  // Bytes ba 78 16 bf 8f 01 cf ea give 0xba7816bf8f01cfea on any host byte order. Later bytes are
  // ignored, so hashes that share their first 8 bytes share an id.
  for (size_t i = 0; i < 8; ++i) id = (id << 8) | b[i];
  return id;
}

bool IsRmsCheckedMatch(const std::string& name) {
  return name == Match::ToString(Match::matchHtmlNormalizedByHash) ||
         name == Match::ToString(Match::matchHasSubstringsNormalized);
}

namespace detail {

MatchesRmsRequest::MatchesRmsRequest(std::shared_ptr<rms::IRequest> request,
                                     std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)), m_request(std::move(request)) {}

void MatchesRmsRequest::Trace(const std::string& line) const {
  if (ml::ITracer2* tracer = Tracer()) ml::TraceLine(*tracer, kFailureLevel).Write(line);
}

void MatchesRmsRequest::Register(const std::string& name, analysis::MatchResult& result) {
  if (!IsRmsCheckedMatch(name)) return;
  Entry* entry = nullptr;
  try {
    // The entry is added before its items are checked, so Send recomputes its result even when no
    // check could be added.
    m_entries.push_back(Entry{&result, {}});
    // Valid for the rest of this call only; the next push_back may move the entries.
    entry = &m_entries.back();
  } catch (const std::exception& error) {
    Trace(std::string("RMS TryEmplaceCheck(Match) failed: ") + error.what());
    return;
  }
  for (auto item = result.items.begin(); item != result.items.end(); ++item) {
    // Caught per item, so one bad value does not stop the items after it.
    try {
      const uint32_t index = m_request->AddCheck(RecordIdOf(result.id, item->value));
      entry->items[index] = item;
    } catch (const std::exception& error) {
      Trace("RMS AddCheck(Match " + name + "." + utils::ToHex(item->value) +
            ") failed: " + error.what());
    }
  }
}

void MatchesRmsRequest::OnResponse(uint32_t index, bool turnOffForever) {
  for (Entry& entry : m_entries) {
    const auto found = entry.items.find(index);
    if (found == entry.items.end()) continue;
    // Copied out first, because erasing the map node destroys the iterator stored in it.
    const ItemPosition item = found->second;
    // The answer is applied once; a repeated index is then unknown.
    entry.items.erase(found);
    if (turnOffForever) {
      // Erasing from a std::list leaves the iterators to its other items valid, so the remaining
      // answers can still be applied.
      entry.result->items.erase(item);
    } else {
      item->silent = true;
    }
    return;
  }
  throw std::runtime_error("descriptor not found " + std::to_string(index));
}

void MatchesRmsRequest::Send() {
  try {
    m_request->Send(this);
  } catch (const std::exception& error) {
    Trace(std::string("RMS Send(Matches) failed: ") + error.what());
  }
  // Recomputed after a failed send too: an item switched off before the failure must not
  // keep its match positive.
  for (Entry& entry : m_entries) {
    // An empty list gives false. With one item erased, one silent and one untouched, the untouched
    // item keeps the match positive.
    entry.result->positive =
        std::any_of(entry.result->items.begin(), entry.result->items.end(),
                    [](const IDataProvider::Item& item) { return !item.silent; });
  }
}

RuleResultRmsRequest::RuleResultRmsRequest(std::shared_ptr<rms::IRequest> request,
                                           std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)), m_request(std::move(request)) {}

void RuleResultRmsRequest::Trace(const std::string& line) const {
  if (ml::ITracer2* tracer = Tracer()) ml::TraceLine(*tracer, kFailureLevel).Write(line);
}

void RuleResultRmsRequest::Register(const RuleInfo& rule, analysis::RuleCheckResult& result) {
  if (result.state != 1 || rule.color != Color::Black) return;
  // Only the first match counts here; a checked match later in the list does not exclude the rule.
  if (!rule.matches.empty() && IsRmsCheckedMatch(rule.matches.front())) return;
  AddCheck("RuleInfo", rule.name, result);
}

void RuleResultRmsRequest::Register(const RuleInfoV2& rule, analysis::RuleCheckResult& result) {
  if (result.state != 1 || rule.color != Color::Black) return;
  AddCheck("RuleInfoV2", rule.name, result);
}

void RuleResultRmsRequest::AddCheck(const std::string& kind, const std::string& name,
                                    analysis::RuleCheckResult& result) {
  try {
    const uint32_t index = m_request->AddCheck(name);
    m_results[index] = &result;
  } catch (const std::exception& error) {
    Trace("RMS AddCheck(" + kind + " " + name + ") failed: " + error.what());
  }
}

void RuleResultRmsRequest::OnResponse(uint32_t index, bool turnOffForever) {
  // An unknown index throws std::out_of_range. The entry stays in the map, so a repeated index is
  // applied again: converted, then turned off, leaves silent 1 and state 0.
  analysis::RuleCheckResult* result = m_results.at(index);
  if (turnOffForever) {
    result->state = 0;
  } else {
    result->silent = 1;
  }
}

// Answers are written straight into the results, so those applied before a failure stay in force.
void RuleResultRmsRequest::Send() {
  try {
    m_request->Send(this);
  } catch (const std::exception& error) {
    Trace(std::string("RMS Send(Rules) failed: ") + error.what());
  }
}

}  // namespace detail
}  // namespace phishing
