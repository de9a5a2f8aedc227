// Compact NUL-terminated narrow text of exception contexts and of the value formatter.
// A short text lives in place (the last byte holds the free room, so a full text ends with its
// own terminator); a longer one lives in one malloc block. Always uses malloc and free, never
// the host allocator. One thread at a time; no shared state.
#ifndef TOVA_RTL_SMALL_STRING_H_
#define TOVA_RTL_SMALL_STRING_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tova {
namespace detail {

// Shared growth and storage logic, independent of the inline size.
class SmallStringCore {
 public:
  // Longest text a heap block can describe (the capacity word keeps half the block size).
  static constexpr size_t kMaxLength = (SIZE_MAX >> 1) - 1;

  // Size of the new block when `n` more characters do not fit a text of `capacity`:
  // capacity + n + 2 when n >= capacity, else 2 * capacity + 2, rounded down to even.
  // Throws std::bad_alloc when the length or the block size would overflow.
  static size_t GrowthBlockSize(size_t capacity, size_t length, size_t n);
};

// kInline characters in place (23 or 47), heap form beyond. Layout of the heap form: data
// pointer, length, and in the last word half the block size with the top bit set.
template <size_t kInline>
class BasicSmallString {
  static_assert(kInline >= 23 && kInline < 128 && (kInline + 1) % 8 == 0, "inline size");

 public:
  static constexpr size_t kInlineCapacity = kInline;

  BasicSmallString() noexcept { SetInlineLength(0); }
  ~BasicSmallString() { ReleaseHeap(); }

  BasicSmallString(const BasicSmallString& other) : BasicSmallString() {
    append(other.data(), other.size());
  }
  BasicSmallString(BasicSmallString&& other) noexcept : BasicSmallString() { swap(other); }
  BasicSmallString& operator=(const BasicSmallString& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
  }
  BasicSmallString& operator=(BasicSmallString&& other) noexcept {
    if (this != &other) {
      BasicSmallString empty;
      swap(empty);
      swap(other);
    }
    return *this;
  }

  const char* data() const noexcept { return IsHeap() ? HeapData() : m_raw; }
  char* data() noexcept { return IsHeap() ? HeapData() : m_raw; }
  const char* c_str() const noexcept { return data(); }
  size_t size() const noexcept { return IsHeap() ? HeapLength() : kInline - LastByte(); }
  size_t capacity() const noexcept { return IsHeap() ? HeapCapacity() : kInline; }
  bool empty() const noexcept { return size() == 0; }
  bool is_inline() const noexcept { return !IsHeap(); }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }

  // Appends [p, p + n); the range may lie inside this text. Throws std::bad_alloc with the
  // text unchanged.
  void append(const char* p, size_t n);
  // Appends `count` copies of `c`. Throws std::bad_alloc with the text unchanged.
  void append(size_t count, char c);
  void append(std::string_view text) { append(text.data(), text.size()); }
  void push_back(char c) { append(static_cast<size_t>(1), c); }

  // Replaces the text with [p, p + n) (which may lie inside this text). Growth makes room for
  // the missing length. Throws std::bad_alloc with the text unchanged.
  void assign(const char* p, size_t n);
  // Empties the text; keeps a heap block for reuse.
  void clear() noexcept { SetLength(0); }

  void swap(BasicSmallString& other) noexcept;

 private:
  static constexpr size_t kCapacityOffset = kInline + 1 - sizeof(uint64_t);
  static constexpr uint64_t kHeapBit = uint64_t{1} << 63;

  unsigned char LastByte() const noexcept { return static_cast<unsigned char>(m_raw[kInline]); }
  bool IsHeap() const noexcept { return (LastByte() & 0x80) != 0; }
  char* HeapData() const noexcept;
  size_t HeapLength() const noexcept;
  size_t HeapCapacity() const noexcept;
  void SetHeap(char* block, size_t length, size_t blockSize) noexcept;
  void SetInlineLength(size_t length) noexcept;
  void SetLength(size_t length) noexcept;
  void ReleaseHeap() noexcept;
  // Makes room for n more characters; returns the new block (not yet installed) or null when
  // the text fits. `blockSize` receives the block's size.
  char* GrowFor(size_t n, size_t* blockSize);

  alignas(8) char m_raw[kInline + 1];
};

// The form of exception contexts and the formatter: 23 characters in place.
using SmallString = BasicSmallString<23>;
// The wider form (formatted version numbers): 47 characters in place.
using SmallString47 = BasicSmallString<47>;

extern template class BasicSmallString<23>;
extern template class BasicSmallString<47>;

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_SMALL_STRING_H_
