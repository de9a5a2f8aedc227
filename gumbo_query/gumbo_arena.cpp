/*
 * Serves gumbo's allocations during a parse and releases a whole tree in one sweep. Arm sets the
 * limits and Wrap routes gumbo's callbacks here; each allocation then tries a free list, the
 * newest chunk, a new chunk or a block of its own from the base. Both kinds of block carry their
 * class in the 8 bytes before them, which is how Deallocate, given no size, knows where a block
 * goes. A refused request leaves through AbandonParse, and the lists and totals are updated only
 * after a request succeeds, so FreeAll can clean up after an abandoned parse.
 */
#include "gumbo_query/gumbo_arena.h"

#include <algorithm>

#include "gumbo_query/gumbo_trap.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ARENA_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ARENA_POISON(address, size) ((void)(address), (void)(size))
#define ARENA_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace GumboQuery {
namespace {

// A block's class, in the tag just before it.
constexpr size_t kTag = sizeof(uint64_t);
uint64_t& ClassOf(void* block) { return static_cast<uint64_t*>(block)[-1]; }

// Slots are spaced in steps of kAlignment, so a type with a stricter alignment would land
// misaligned.
static_assert(alignof(GumboNode) <= GumboArena::kAlignment &&
              alignof(GumboAttribute) <= GumboArena::kAlignment &&
              alignof(GumboOutput) <= GumboArena::kAlignment);

}  // namespace

GumboArena::Budget GumboArena::BudgetFor(size_t page_size) {
  constexpr size_t kMiB = size_t{1} << 20;
  Budget budget;
  // Tested by division because the product itself could wrap; a page too large for the formula
  // gets the maximum instead. A 1 MiB page gets 144 MiB and two seconds.
  budget.bytes = page_size <= (static_cast<size_t>(-1) - 16 * kMiB) / 128
                     ? 128 * page_size + 16 * kMiB
                     : static_cast<size_t>(-1);
  budget.time = std::chrono::seconds(1) +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(static_cast<double>(page_size) / kMiB));
  return budget;
}

void GumboArena::Arm(const Budget& budget) {
  byte_budget_ = budget.bytes;
  deadline_ = std::chrono::steady_clock::now() + budget.time;
  clock_countdown_ = kClockPeriod;
}

// Call this only while the arena holds no blocks: they go back through whatever deallocator is set
// at that time.
void GumboArena::SetBase(const GumboOptions& base) {
  base_allocator_ = base.allocator;
  base_deallocator_ = base.deallocator;
  base_userdata_ = base.userdata;
}

// The copy carries this arena's address, so it must not outlive the arena. Passed to SetBase, it
// would make the arena its own base and recurse.
GumboOptions GumboArena::Wrap(const GumboOptions& options) {
  GumboOptions wrapped = options;
  wrapped.allocator = &GumboArena::Allocate;
  wrapped.deallocator = &GumboArena::Deallocate;
  wrapped.userdata = this;
  return wrapped;
}

void* GumboArena::Allocate(void* arena_pointer, size_t size) {
  auto* arena = static_cast<GumboArena*>(arena_pointer);
  // Nearly every block: small, taken while the clock is not due, from a free list or the newest
  // chunk. A leaf with no frame; the rest is a tail call.
  if (__builtin_expect(size <= kSmallLimit && arena->clock_countdown_ > 1, 1)) {
    void* block = arena->TakeSmall(size);
    if (__builtin_expect(block != nullptr, 1)) {
      // Counted only on success: a failed try falls through to AllocateSlow, which counts the same
      // allocation itself.
      --arena->clock_countdown_;
      return block;
    }
  }
  return arena->AllocateSlow(size);
}

inline void* GumboArena::TakeSmall(size_t size) {
  // A free block holds the link of its list.
  const size_t klass = (std::max(size, sizeof(FreeBlock)) + kAlignment - 1) / kAlignment;
  // A request of 20 bytes gets class 3, a capacity of 24 and a slot of 32 with its tag. Size 0
  // still gets class 1, since a freed block must hold a link.
  const size_t capacity = klass * kAlignment;
  FreeBlock* reused = free_[klass];
  if (reused != nullptr) {
    ARENA_UNPOISON(reused, sizeof(FreeBlock));
    free_[klass] = reused->next;
    ARENA_POISON(reused, capacity);
    // Only the requested bytes are opened, so under AddressSanitizer an overrun into the rounding
    // is reported too.
    ARENA_UNPOISON(reused, size);
    ++live_blocks_;
    return reused;
  }
  if (static_cast<size_t>(end_ - cursor_) < kTag + capacity) return nullptr;
  void* block = cursor_ + kTag;
  cursor_ += kTag + capacity;
  ARENA_UNPOISON(static_cast<char*>(block) - kTag, kTag + size);
  ClassOf(block) = klass;
  ++live_blocks_;
  return block;
}

__attribute__((noinline)) void* GumboArena::AllocateSlow(size_t size) {
  if (--clock_countdown_ == 0) CheckClock();
  if (size > kSmallLimit) return AllocateLarge(size);
  void* block = TakeSmall(size);
  if (block != nullptr) return block;
  // The tail of the old chunk stays unused until FreeAll. The second try cannot fail, as the
  // largest slot, 8 + 264 bytes, fits a fresh chunk.
  NewChunk();
  return TakeSmall(size);
}

// The only refusal that depends on the machine's speed: a backstop for page shapes that make
// gumbo slow beyond what the nesting pre-scan bounds.
__attribute__((noinline, cold)) void GumboArena::CheckClock() {
  // Restarted before the check, which may not come back; a count left at 0 would wrap at the next
  // decrement.
  clock_countdown_ = kClockPeriod;
  if (std::chrono::steady_clock::now() > deadline_) AbandonParse(ParseFailure::kTimeBudget);
}

__attribute__((noinline)) void GumboArena::NewChunk() {
  auto* chunk = static_cast<Chunk*>(TakeFromBase(kChunkSize));
  chunk->next = chunks_;
  chunks_ = chunk;
  // Slots are multiples of the alignment, from right after the header.
  static_assert(sizeof(Chunk) % kAlignment == 0 && sizeof(Large) % kAlignment == 0);
  cursor_ = reinterpret_cast<char*>(chunk + 1);
  end_ = reinterpret_cast<char*>(chunk) + kChunkSize;
  ARENA_POISON(chunk + 1, kChunkSize - sizeof(Chunk));
}

__attribute__((noinline, cold)) void* GumboArena::AllocateLarge(size_t size) {
  if (size > static_cast<size_t>(-1) - sizeof(Large)) AbandonParse(ParseFailure::kMemoryBudget);
  auto* large = static_cast<Large*>(TakeFromBase(sizeof(Large) + size));
  large->size = sizeof(Large) + size;
  large->klass = kLargeClass;
  large->prev = nullptr;
  large->next = large_;
  if (large_ != nullptr) large_->prev = large;
  large_ = large;
  ++live_blocks_;
  return large + 1;
}

void* GumboArena::TakeFromBase(size_t size) {
  // The first test keeps the subtraction from wrapping, and no sum is formed that could overflow.
  if (size > byte_budget_ || held_bytes_ > byte_budget_ - size) {
    AbandonParse(ParseFailure::kMemoryBudget);
  }
  void* block = base_allocator_(base_userdata_, size);
  // gumbo never checks for null: a failed allocation must end the parse here.
  if (block == nullptr) AbandonParse(ParseFailure::kOutOfMemory);
  held_bytes_ += size;
  return block;
}

void GumboArena::GiveToBase(void* block, size_t size) {
  // The base may reuse this memory, so no poison may stay on it.
  ARENA_UNPOISON(block, size);
  held_bytes_ -= size;
  base_deallocator_(base_userdata_, block);
}

void GumboArena::Deallocate(void* arena_pointer, void* block) {
  if (block == nullptr) return;
  auto* arena = static_cast<GumboArena*>(arena_pointer);
  --arena->live_blocks_;
  const uint64_t klass = ClassOf(block);
  if (__builtin_expect(klass == kLargeClass, 0)) {
    arena->FreeLarge(static_cast<Large*>(block) - 1);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  // A block of 3 bytes had only those opened, too few for the link written next.
  ARENA_UNPOISON(freed, sizeof(FreeBlock));
  freed->next = arena->free_[klass];
  arena->free_[klass] = freed;
  ARENA_POISON(freed, klass * kAlignment);
}

__attribute__((noinline, cold)) void GumboArena::FreeLarge(Large* large) {
  if (large->prev != nullptr) {
    large->prev->next = large->next;
  } else {
    large_ = large->next;
  }
  if (large->next != nullptr) large->next->prev = large->prev;
  // Unlinked first, because the links and the size lie inside the memory given back.
  GiveToBase(large, large->size);
}

void GumboArena::FreeAll() {
  while (large_ != nullptr) {
    Large* next = large_->next;
    GiveToBase(large_, large_->size);
    large_ = next;
  }
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
    GiveToBase(chunks_, kChunkSize);
    chunks_ = next;
  }
  // The free blocks lay inside the chunks just released, so a list left standing would hand out
  // dead memory.
  for (FreeBlock*& list : free_) list = nullptr;
  cursor_ = end_ = nullptr;
  live_blocks_ = 0;
  held_bytes_ = 0;
}

void GumboArena::TakeOver(GumboArena& other) {
  // Must run before the base is replaced, since this arena's own blocks belong to its old one.
  // Blocks taken over keep their addresses, so a tree in them stays valid; budget, deadline and
  // countdown are not carried over.
  FreeAll();
  base_allocator_ = other.base_allocator_;
  base_deallocator_ = other.base_deallocator_;
  base_userdata_ = other.base_userdata_;
  chunks_ = other.chunks_;
  large_ = other.large_;
  cursor_ = other.cursor_;
  end_ = other.end_;
  for (size_t i = 0; i < kClasses; ++i) free_[i] = other.free_[i];
  live_blocks_ = other.live_blocks_;
  held_bytes_ = other.held_bytes_;
  other.chunks_ = nullptr;
  other.large_ = nullptr;
  other.cursor_ = other.end_ = nullptr;
  for (FreeBlock*& list : other.free_) list = nullptr;
  other.live_blocks_ = 0;
  other.held_bytes_ = 0;
}

}  // namespace GumboQuery
