/*
 * Turns a writer's record into a larger record of the tracer behind: the writer gets a pointer
 * just past the prefix's bytes, and enlarging or committing steps back by the same length to find
 * the tracer's own buffer. Buffers without that gap are kept in a list under a mutex, and both
 * paths must consult it before doing the pointer arithmetic.
 */
#include "tova/trace/prefix_tracer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tova/object/object_impl.h"
#include "tova/rtl/result_codes.h"

namespace tova {
namespace trace {

PrefixTracer::PrefixTracer(ITracer* tracer, const uint32_t* maxLevel, string8_t&& prefix) noexcept
    : m_tracer(tracer), m_maxLevel(maxLevel), m_prefix(std::move(prefix)) {
  m_tracer->AddRef();
}

PrefixTracer::~PrefixTracer() { m_tracer->Release(); }

bool PrefixTracer::HostSize(size_t size, size_t* hostSize) const noexcept {
  if (size == 0) {
    *hostSize = 0;
    return true;
  }
  return !__builtin_add_overflow(size, m_prefix.size(), hostSize);
}

void PrefixTracer::AddBareRecord(char* buffer) {
  std::lock_guard<std::mutex> lock(m_bareMutex);
  m_bareRecords.push_back(buffer);
  m_bareCount.fetch_add(1, std::memory_order_relaxed);
}

bool PrefixTracer::TakeBareRecord(char* buffer) {
  // A thread's own bare records are counted before it commits them.
  if (m_bareCount.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> lock(m_bareMutex);
  auto it = std::find(m_bareRecords.begin(), m_bareRecords.end(), buffer);
  if (it == m_bareRecords.end()) return false;
  // The entry must go now: the tracer may hand out the same address again, and a stale entry would
  // make that record lose its prefix.
  m_bareRecords.erase(it);
  m_bareCount.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

result_code_t PrefixTracer::AllocRecord(uint32_t level, char** record, size_t size) {
  if (record == nullptr) return m_tracer->AllocRecord(level, nullptr, size);
  const size_t prefixLength = m_prefix.size();
  size_t hostSize = 0;
  char* hostRecord = nullptr;
  const bool growing = *record != nullptr;
  bool wasBare = false;
  if (!growing) {
    // Only new records are held to the maximum; enlargements go through whatever level they carry.
    if (*m_maxLevel < level) return eNotMatched;
    if (!HostSize(size, &hostSize)) return eInvalidSize;
  } else {
    // Checked before the list is touched, so a refused size leaves a bare record still listed.
    if (!HostSize(size, &hostSize)) return eInvalidSize;
    wasBare = TakeBareRecord(*record);
    hostRecord = wasBare ? *record : *record - prefixLength;
  }
  result_code_t result = m_tracer->AllocRecord(level, &hostRecord, hostSize);
  // A refused enlargement leaves the record as it was.
  const bool bare = prefixLength != 0 && (growing && result < 0 ? wasBare : size == 0);
  // With an empty prefix both kinds of record start at the same address, so none is listed.
  if (hostRecord == nullptr) {
    *record = nullptr;
  } else if (bare) {
    AddBareRecord(hostRecord);
    *record = hostRecord;
  } else {
    *record = hostRecord + prefixLength;
  }
  return result;
}

result_code_t PrefixTracer::CommitRecord(char* buffer, size_t length) {
  const size_t prefixLength = m_prefix.size();
  size_t hostLength = 0;
  if (buffer == nullptr || __builtin_add_overflow(length, prefixLength, &hostLength)) {
    return eInvalidArgument;
  }
  // No room for the prefix: the record goes as it is.
  if (TakeBareRecord(buffer)) return m_tracer->CommitRecord(buffer, length);
  // With an 8-byte prefix, a text of 5 bytes goes to the tracer as 13 bytes starting 8 bytes
  // earlier.
  char* hostBuffer = buffer - prefixLength;
  std::memcpy(hostBuffer, m_prefix.data(), prefixLength);
  return m_tracer->CommitRecord(hostBuffer, hostLength);
}

const uint32_t* FindMaxLevel(ITracer* tracer) {
  // Static, because callers keep the returned pointer and read it later.
  static constexpr uint32_t kConstantMaximum = kDefaultMaxTraceLevel;
  if (tracer == nullptr) return &kConstantMaximum;
  void* source = nullptr;
  if (tracer->QueryInterface(ITraceLevelSource::IID, &source) < 0 || source == nullptr) {
    return &kConstantMaximum;
  }
  auto* levelSource = static_cast<ITraceLevelSource*>(source);
  const uint32_t* live = levelSource->GetMaxLevel();
  levelSource->Release();
  return live != nullptr ? live : &kConstantMaximum;
}

ITracer* MakePrefixTracer(ITracer* tracer, string8_t prefix) {
  // The constructor calls the tracer without a check, so null has to stop here.
  if (tracer == nullptr) return nullptr;
  return MakeObject<PrefixTracer>(tracer, FindMaxLevel(tracer), std::move(prefix))->Primary();
}

}  // namespace trace
}  // namespace tova
