/*
 * Hands out heap buffers, keeps them in a map of open records with their level and size, and turns
 * a committed buffer into a stored line. A record starts with AllocRecord on a null pointer, may
 * be enlarged by further AllocRecord calls on that pointer, and ends with CommitRecord, which
 * frees the buffer. Every method here except the destructor works under the one mutex, and the
 * getters return copies.
 */
#include "testing/fake_host/fake_tracer.h"

#include <cstdlib>
#include <cstring>

namespace fake_host {

namespace {
constexpr tova::result_code_t kNotMatched = static_cast<tova::result_code_t>(0x8000004a);
constexpr tova::result_code_t kOutOfMemory = static_cast<tova::result_code_t>(0x80000041);
constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);
}  // namespace

// Frees the records that were never committed, so a test may leave some open without a leak.
FakeTracer::~FakeTracer() {
  for (auto& entry : m_open) std::free(entry.first);
}

tova::result_code_t FakeTracer::AllocRecord(uint32_t level, char** record, size_t size) {
  if (record == nullptr) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(m_mutex);
  // A null *record asks for a new record. It is counted before the checks, so refused requests
  // count too.
  if (*record == nullptr) {
    ++m_allocCalls;
    if (level > m_maxLevel) return kNotMatched;
    if (m_allocAnswer != 0) return m_allocAnswer;
    // Size 0 still takes one byte: malloc(0) may return null, which would look like lack of
    // memory.
    char* buffer = static_cast<char*>(std::malloc(size ? size : 1));
    if (buffer == nullptr) return kOutOfMemory;
    m_open[buffer] = {level, size};
    *record = buffer;
    return 0;
  }
  auto it = m_open.find(*record);
  if (it == m_open.end()) return kInvalidArgument;
  // Logged before the mode is applied, so a refused enlargement is counted as well.
  m_growSizes.push_back(size);
  if (m_growMode == GrowMode::kRefuse) return kOutOfMemory;
  // The level of the first request stays; the one passed with an enlargement is ignored.
  uint32_t recordLevel = it->second.first;
  if (m_growMode == GrowMode::kInPlace) {
    char* same = static_cast<char*>(std::realloc(it->first, size ? size : 1));
    if (same == nullptr) return kOutOfMemory;
    // realloc may have moved the block, so the entry is keyed anew. On failure above, the old
    // block and its entry stay valid.
    m_open.erase(it);
    m_open[same] = {recordLevel, size};
    *record = same;
    return 0;
  }
  char* fresh = static_cast<char*>(std::malloc(size ? size : 1));
  if (fresh == nullptr) return kOutOfMemory;
  std::memcpy(fresh, it->first, it->second.second < size ? it->second.second : size);
  // Must follow the copy, as it destroys the old text.
  std::memset(it->first, 0xDD, it->second.second);
  std::free(it->first);
  m_open.erase(it);
  m_open[fresh] = {recordLevel, size};
  *record = fresh;
  return 0;
}

tova::result_code_t FakeTracer::CommitRecord(char* buffer, size_t length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_open.find(buffer);
  // A refused commit leaves the record open, so the caller can commit it again with a fitting
  // length.
  if (it == m_open.end() || length > it->second.second) {
    ++m_badCommits;
    return kInvalidArgument;
  }
  m_lines.push_back({it->second.first, std::string(buffer, length)});
  std::free(buffer);
  m_open.erase(it);
  return 0;
}

std::vector<TraceLine> FakeTracer::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

std::vector<std::string> FakeTracer::Texts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> texts;
  for (auto& line : m_lines) texts.push_back(line.text);
  return texts;
}

bool FakeTracer::Contains(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& line : m_lines) {
    if (line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

size_t FakeTracer::AllocCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_allocCalls;
}

size_t FakeTracer::GrowCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_growSizes.size();
}

std::vector<size_t> FakeTracer::GrowSizes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_growSizes;
}

size_t FakeTracer::OutstandingRecords() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_open.size();
}

size_t FakeTracer::BadCommits() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_badCommits;
}

// Open records and the count of bad commits are kept.
void FakeTracer::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
  m_allocCalls = 0;
  m_growSizes.clear();
}

}  // namespace fake_host
