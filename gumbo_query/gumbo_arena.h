// GumboArena: the allocator a CDocument hands to gumbo. Small blocks (nearly all that gumbo asks
// for) are carved from chunks taken from the allocator of the document's GumboOptions, and a
// freed one is kept on a free list of its size class for the next block of that class; larger
// blocks come from that allocator one by one, linked into a list. The document frees a whole
// tree by freeing the chunks and the large blocks (gumbo's own release recurses as deep as the
// page nests). An armed arena also bounds one parse: an allocation that fails or passes the
// memory budget, or one made past the time budget, abandons the trapped parse (gumbo_trap.h).
// One arena belongs to one document and is used by one thread at a time.
#ifndef GUMBO_QUERY_GUMBO_ARENA_H_
#define GUMBO_QUERY_GUMBO_ARENA_H_

#include <gumbo.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace GumboQuery {

class GumboArena {
 public:
  // Blocks of up to this many bytes are carved from chunks of kChunkSize bytes.
  static constexpr size_t kSmallLimit = 264;
  static constexpr size_t kChunkSize = size_t{64} << 10;
  // Every block is aligned to this, the largest alignment among gumbo's types (pointers and
  // size_t: it keeps no floating-point or vector value in its blocks, and its aligned vector
  // moves address the stack only). Large blocks are aligned as the base's blocks are.
  static constexpr size_t kAlignment = 8;

  GumboArena() = default;
  GumboArena(const GumboArena&) = delete;
  GumboArena& operator=(const GumboArena&) = delete;
  ~GumboArena() { FreeAll(); }

  // `base` gives and takes the raw blocks; it must outlive the arena's blocks. Its blocks must
  // be aligned as malloc's are.
  void SetBase(const GumboOptions& base);

  // Limits for the next parse: bytes taken from the base, and time from now.
  struct Budget {
    size_t bytes;
    std::chrono::steady_clock::duration time;
  };
  // Budget for a page of `page_size` bytes: 128 bytes per page byte plus 16 MiB (gumbo takes
  // up to about 75 for a page of one-letter paragraphs), one second plus one second per MiB.
  static Budget BudgetFor(size_t page_size);
  void Arm(const Budget& budget);

  // Options for gumbo_parse_with_options: `options` with this arena as the allocator.
  GumboOptions Wrap(const GumboOptions& options);

  // Frees every chunk and large block.
  void FreeAll();
  // Takes over every block of `other`, which is left empty.
  void TakeOver(GumboArena& other);

  // Blocks given out and not freed.
  size_t LiveBlocks() const { return live_blocks_; }
  // Bytes held from the base: whole chunks (with their free and unused blocks) and large
  // blocks with their headers. The memory budget bounds this figure.
  size_t LiveBytes() const { return held_bytes_; }

 private:
  // A block's class sits in the 8 bytes before it: a small block of class c holds up to
  // c * kAlignment bytes.
  static constexpr uint64_t kLargeClass = ~uint64_t{0};
  static constexpr size_t kClasses = kSmallLimit / kAlignment + 1;

  struct alignas(std::max_align_t) Chunk {
    Chunk* next;
  };
  struct alignas(std::max_align_t) Large {
    Large* prev;
    Large* next;
    size_t size;     // with this header
    uint64_t klass;  // kLargeClass, just before the block
  };
  struct FreeBlock {
    FreeBlock* next;
  };

  // The clock is read once every this many allocations.
  static constexpr size_t kClockPeriod = 1024;

  // gumbo's callbacks: a free-list pop or a bump of the cursor inline, the rest out of line.
  static void* Allocate(void* arena, size_t size);
  static void Deallocate(void* arena, void* block);
  // A small block from its free list or the newest chunk; null if that chunk is too full.
  void* TakeSmall(size_t size);
  // Reads the clock when due, then gives a large block or a small one, from a new chunk if
  // need be.
  void* AllocateSlow(size_t size);
  void CheckClock();
  void* AllocateLarge(size_t size);
  void FreeLarge(Large* large);
  // Takes `size` bytes from the base within the budget; abandons the parse otherwise.
  void* TakeFromBase(size_t size);
  void GiveToBase(void* block, size_t size);
  void NewChunk();

  GumboAllocatorFunction base_allocator_ = nullptr;
  GumboDeallocatorFunction base_deallocator_ = nullptr;
  void* base_userdata_ = nullptr;
  Chunk* chunks_ = nullptr;
  Large* large_ = nullptr;
  // The unused end of the newest chunk, where the next slot is carved.
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  FreeBlock* free_[kClasses] = {};
  size_t live_blocks_ = 0;
  size_t held_bytes_ = 0;
  size_t byte_budget_ = static_cast<size_t>(-1);
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  // Allocations left until the clock is read again.
  size_t clock_countdown_ = kClockPeriod;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_GUMBO_ARENA_H_
