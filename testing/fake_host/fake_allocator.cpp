/*
 * Serves blocks from malloc and keeps each one with its requested size in m_live until Free or the
 * destructor returns it. Realloc is built from Alloc and Free, so it moves their counters and can
 * be made to fail like Alloc. One non-recursive mutex guards the map, the counters and the failure
 * settings.
 */
#include "testing/fake_host/fake_allocator.h"

#include <cstdlib>
#include <cstring>

namespace fake_host {

namespace {
constexpr unsigned char kPoison = 0xDD;
}

FakeAllocator::~FakeAllocator() {
  for (auto& [pointer, size] : m_live) std::free(pointer);
}

// The caller holds m_mutex.
bool FakeAllocator::ShouldFail() {
  ++m_allocs;
  if (m_failAt == 0) return false;
  if (m_failFrom) return m_allocs >= m_failAt;
  return m_allocs == m_failAt;
}

void* FakeAllocator::Alloc(size_t size) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (ShouldFail()) return nullptr;
  // A zero-byte request still gets a block of its own; m_live records it as 0 bytes.
  void* p = std::malloc(size ? size : 1);
  if (p != nullptr) m_live.emplace(p, size);
  return p;
}

// Moves the block even when it shrinks, and a failed Alloc leaves the old one live. For an unknown
// pointer nothing is copied and Free counts a bad free.
void* FakeAllocator::Realloc(void* pointer, size_t size) {
  if (pointer == nullptr) return Alloc(size);
  void* fresh = Alloc(size);
  if (fresh == nullptr) return nullptr;
  size_t old = 0;
  {
    // The scope ends the lock before Free takes it again.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_live.find(pointer);
    if (it != m_live.end()) old = it->second;
  }
  std::memcpy(fresh, pointer, old < size ? old : size);
  Free(pointer);
  return fresh;
}

void FakeAllocator::Free(void* pointer) {
  if (pointer == nullptr) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_frees;
  auto it = m_live.find(pointer);
  if (it == m_live.end()) {
    ++m_badFrees;
    return;
  }
  std::memset(pointer, kPoison, it->second);
  std::free(pointer);
  m_live.erase(it);
}

void FakeAllocator::FailAllocNumber(size_t n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // With 5 calls made, n = 2 sets 7.
  m_failAt = n ? m_allocs + n : 0;
  m_failFrom = false;
}

void FakeAllocator::FailAllocsFrom(size_t n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failAt = n ? m_allocs + n : 0;
  m_failFrom = true;
}

size_t FakeAllocator::LiveBlocks() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_live.size();
}

size_t FakeAllocator::LiveBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t total = 0;
  for (auto& entry : m_live) total += entry.second;
  return total;
}

size_t FakeAllocator::AllocCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_allocs;
}

size_t FakeAllocator::FreeCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frees;
}

size_t FakeAllocator::BadFrees() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_badFrees;
}

}  // namespace fake_host
