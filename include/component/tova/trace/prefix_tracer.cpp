#include "tova/trace/prefix_tracer.h"

#include <cstring>
#include <utility>

#include "tova/object/object_impl.h"
#include "tova/rtl/result_codes.h"

namespace tova {
namespace trace {

namespace {
constexpr uint32_t kNoLevelSourceMaximum = kDefaultMaxTraceLevel;
}  // namespace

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

result_code_t PrefixTracer::AllocRecord(uint32_t level, char** record, size_t size) {
  if (record == nullptr) return m_tracer->AllocRecord(level, nullptr, size);
  const size_t prefixLength = m_prefix.size();
  size_t hostSize = 0;
  char* hostRecord = nullptr;
  if (*record == nullptr) {
    if (*m_maxLevel < level) return eNotMatched;
    if (!HostSize(size, &hostSize)) return eInvalidSize;
  } else {
    if (!HostSize(size, &hostSize)) return eInvalidSize;
    hostRecord = *record - prefixLength;
  }
  result_code_t result = m_tracer->AllocRecord(level, &hostRecord, hostSize);
  *record = hostRecord != nullptr ? hostRecord + prefixLength : nullptr;
  return result;
}

result_code_t PrefixTracer::CommitRecord(char* buffer, size_t length) {
  const size_t prefixLength = m_prefix.size();
  size_t hostLength = 0;
  if (buffer == nullptr || __builtin_add_overflow(length, prefixLength, &hostLength)) {
    return eInvalidArgument;
  }
  char* hostBuffer = buffer - prefixLength;
  std::memcpy(hostBuffer, m_prefix.data(), prefixLength);
  return m_tracer->CommitRecord(hostBuffer, hostLength);
}

ITracer* MakePrefixTracer(ITracer* tracer, string8_t prefix) {
  if (tracer == nullptr) return nullptr;
  static constexpr uint32_t kConstantMaximum = kNoLevelSourceMaximum;
  const uint32_t* maxLevel = &kConstantMaximum;
  void* source = nullptr;
  if (tracer->QueryInterface(ITraceLevelSource::IID, &source) >= 0 && source != nullptr) {
    auto* levelSource = static_cast<ITraceLevelSource*>(source);
    const uint32_t* live = levelSource->GetMaxLevel();
    levelSource->Release();
    if (live != nullptr) maxLevel = live;
  }
  return MakeObject<PrefixTracer>(tracer, maxLevel, std::move(prefix))->Primary();
}

}  // namespace trace
}  // namespace tova
