#include "tools/mardel_host/host_services.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "tova/rtl/result_codes.h"

namespace mardel_host {
namespace {

// QueryInterface of a host object with one interface besides IObject.
template <typename Interface>
tova::result_code_t QueryOne(Interface* self, tova::iid_t iid, void** out) {
  if (out == nullptr) return tova::eInvalidArgument;
  if (iid != tova::IObject::IID && iid != Interface::IID) {
    *out = nullptr;
    return tova::eInterfaceNotSupported;
  }
  self->AddRef();
  *out = self;
  return tova::sOk;
}

}  // namespace

tova::result_code_t HostAllocator::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<tova::IAllocator>(this, iid, out);
}

void* HostAllocator::Alloc(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++m_live;
  return block;
}

void* HostAllocator::Realloc(void* pointer, size_t size) {
  if (pointer == nullptr) return Alloc(size);
  return std::realloc(pointer, size == 0 ? 1 : size);
}

void HostAllocator::Free(void* pointer) {
  if (pointer == nullptr) return;
  --m_live;
  std::free(pointer);
}

tova::result_code_t HostTracer::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<tova::ITracer>(this, iid, out);
}

tova::result_code_t HostTracer::AllocRecord(uint32_t level, char** record, size_t size) {
  if (record == nullptr || size == 0) return tova::eInvalidArgument;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (*record == nullptr) {
    if (level > m_max_level) return tova::eNotMatched;
    char* buffer = static_cast<char*>(std::malloc(size));
    if (buffer == nullptr) return tova::eOutOfMemory;
    m_records.push_back(Record{buffer, size, level});
    *record = buffer;
    return tova::sOk;
  }
  auto it = std::find_if(m_records.begin(), m_records.end(),
                         [&](const Record& r) { return r.buffer == *record; });
  if (it == m_records.end()) return tova::eInvalidArgument;
  if (size <= it->size) return tova::sOk;
  char* grown = static_cast<char*>(std::realloc(it->buffer, size));
  if (grown == nullptr) return tova::eOutOfMemory;
  it->buffer = grown;
  it->size = size;
  *record = grown;
  return tova::sOk;
}

tova::result_code_t HostTracer::CommitRecord(char* buffer, size_t length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find_if(m_records.begin(), m_records.end(),
                         [&](const Record& r) { return r.buffer == buffer; });
  if (buffer == nullptr || it == m_records.end()) return tova::eInvalidArgument;
  const Record record = *it;
  m_records.erase(it);
  m_out << "trace " << record.level << ": "
        << std::string_view(record.buffer, std::min(length, record.size)) << '\n';
  std::free(record.buffer);
  return length <= record.size ? tova::sOk : tova::eInvalidArgument;
}

size_t HostTracer::OutstandingRecords() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_records.size();
}

tova::result_code_t HostLocator::QueryInterface(tova::iid_t iid, void** out) {
  return QueryOne<tova::IServiceLocator>(this, iid, out);
}

tova::result_code_t HostLocator::GetInterface(tova::iid_t iid, uint32_t serviceKey, void** out) {
  tova::result_code_t result = tova::eNotFound;
  if (out == nullptr) {
    result = tova::eInvalidArgument;
  } else if (serviceKey == 0 && iid == tova::IAllocator::IID) {
    result = m_allocator.QueryInterface(iid, out);
  } else if (serviceKey == 0 && iid == tova::ITracer::IID) {
    result = m_tracer.QueryInterface(iid, out);
  } else {
    *out = nullptr;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lookups.push_back(ServiceLookup{iid, serviceKey, result});
  return result;
}

std::vector<ServiceLookup> HostLocator::Lookups() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lookups;
}

}  // namespace mardel_host
