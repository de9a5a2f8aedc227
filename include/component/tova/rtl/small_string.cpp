/*
 * Stores text either in place or in one malloc block, and the top bit of the object's last byte
 * tells which. Appending and assigning first ask GrowFor for room; without a new block they edit
 * the current storage. With one, they fill it, free the old block and only then install the new
 * one. That order keeps the text unchanged when allocation throws and lets the source lie inside
 * the old text.
 */
#include "tova/rtl/small_string.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tova {
namespace detail {

size_t SmallStringCore::GrowthBlockSize(size_t capacity, size_t length, size_t n) {
  // Written as a subtraction because length + n could wrap; it relies on length never exceeding
  // kMaxLength.
  if (n > kMaxLength - length) throw std::bad_alloc();
  // capacity <= kMaxLength and n <= kMaxLength, so neither sum wraps.
  size_t block = n >= capacity ? capacity + n + 2 : 2 * capacity + 2;
  // The capacity word keeps half the block size, so the size must be even. Capacity 23 with n = 30
  // gives 55, then 54: still room for 53 characters and the terminator.
  block &= ~static_cast<size_t>(1);
  if (block - 1 > kMaxLength) throw std::bad_alloc();
  return block;
}

template <size_t kInline>
char* BasicSmallString<kInline>::HeapData() const noexcept {
  char* p;
  std::memcpy(&p, m_raw, sizeof(p));
  return p;
}

template <size_t kInline>
size_t BasicSmallString<kInline>::HeapLength() const noexcept {
  uint64_t length;
  std::memcpy(&length, m_raw + sizeof(char*), sizeof(length));
  return static_cast<size_t>(length);
}

template <size_t kInline>
size_t BasicSmallString<kInline>::HeapCapacity() const noexcept {
  uint64_t word;
  std::memcpy(&word, m_raw + kCapacityOffset, sizeof(word));
  // Undoes SetHeap: a 48-byte block is stored as 24, and 24 * 2 - 1 gives 47 characters, leaving
  // one byte for the terminator.
  return static_cast<size_t>((word & ~kHeapBit) * 2 - 1);
}

template <size_t kInline>
void BasicSmallString<kInline>::SetHeap(char* block, size_t length, size_t blockSize) noexcept {
  uint64_t len = length;
  // The word ends at the object's last byte, so on a little-endian machine kHeapBit lands in the
  // bit that IsHeap tests.
  uint64_t word = (static_cast<uint64_t>(blockSize) >> 1) | kHeapBit;
  std::memcpy(m_raw, &block, sizeof(block));
  std::memcpy(m_raw + sizeof(char*), &len, sizeof(len));
  std::memcpy(m_raw + kCapacityOffset, &word, sizeof(word));
  block[length] = '\0';
}

template <size_t kInline>
void BasicSmallString<kInline>::SetInlineLength(size_t length) noexcept {
  m_raw[length] = '\0';
  // At full length this is the byte just cleared, and it stays 0: with 23 of 23 characters the
  // free room doubles as the terminator.
  m_raw[kInline] = static_cast<char>(kInline - length);
}

template <size_t kInline>
void BasicSmallString<kInline>::SetLength(size_t length) noexcept {
  if (IsHeap()) {
    uint64_t len = length;
    std::memcpy(m_raw + sizeof(char*), &len, sizeof(len));
    HeapData()[length] = '\0';
  } else {
    SetInlineLength(length);
  }
}

template <size_t kInline>
void BasicSmallString<kInline>::ReleaseHeap() noexcept {
  if (IsHeap()) std::free(HeapData());
}

template <size_t kInline>
char* BasicSmallString<kInline>::GrowFor(size_t n, size_t* blockSize) {
  size_t cap = capacity();
  size_t length = size();
  if (cap - length >= n) return nullptr;
  *blockSize = SmallStringCore::GrowthBlockSize(cap, length, n);
  char* block = static_cast<char*>(std::malloc(*blockSize));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

template <size_t kInline>
void BasicSmallString<kInline>::append(const char* p, size_t n) {
  if (n == 0) return;
  size_t length = size();
  size_t blockSize = 0;
  char* block = GrowFor(n, &blockSize);
  if (block == nullptr) {
    // The source may overlap the destination, so memcpy would not do here.
    std::memmove(data() + length, p, n);
    SetLength(length + n);
    return;
  }
  // The old text stays alive until the copy is done: p may point into it.
  std::memcpy(block, data(), length);
  std::memcpy(block + length, p, n);
  ReleaseHeap();
  SetHeap(block, length + n, blockSize);
}

template <size_t kInline>
void BasicSmallString<kInline>::append(size_t count, char c) {
  if (count == 0) return;
  size_t length = size();
  size_t blockSize = 0;
  char* block = GrowFor(count, &blockSize);
  if (block == nullptr) {
    std::memset(data() + length, c, count);
    SetLength(length + count);
    return;
  }
  std::memcpy(block, data(), length);
  std::memset(block + length, c, count);
  ReleaseHeap();
  SetHeap(block, length + count, blockSize);
}

template <size_t kInline>
void BasicSmallString<kInline>::assign(const char* p, size_t n) {
  size_t length = size();
  if (n <= capacity()) {
    std::memmove(data(), p, n);
    SetLength(n);
    return;
  }
  size_t blockSize = 0;
  // Here n exceeds the capacity and so the length: the subtraction cannot wrap, and GrowFor
  // returns a block or throws, never null.
  char* block = GrowFor(n - length, &blockSize);
  std::memcpy(block, p, n);
  ReleaseHeap();
  SetHeap(block, n, blockSize);
}

template <size_t kInline>
void BasicSmallString<kInline>::swap(BasicSmallString& other) noexcept {
  // Swapping raw bytes is enough because the in-place form holds no pointer to itself, and a heap
  // pointer moves together with its ownership.
  char tmp[kInline + 1];
  std::memcpy(tmp, m_raw, sizeof(tmp));
  std::memcpy(m_raw, other.m_raw, sizeof(tmp));
  std::memcpy(other.m_raw, tmp, sizeof(tmp));
}

// The member bodies are visible only here, so another inline size needs its own instantiation
// line.
template class BasicSmallString<23>;
template class BasicSmallString<47>;

}  // namespace detail
}  // namespace tova
