// GumboArena: the allocator a CDocument hands to gumbo. It links every block it gives out so
// that the document frees a whole tree with one loop (gumbo's own release recurses as deep as
// the page nests). Blocks come from the allocator of the document's GumboOptions. An armed
// arena also bounds one parse: an allocation that fails or passes the memory budget, or one made
// past the time budget, abandons the trapped parse (gumbo_trap.h). One arena belongs to one
// document and is used by one thread at a time.
#ifndef GUMBO_QUERY_GUMBO_ARENA_H_
#define GUMBO_QUERY_GUMBO_ARENA_H_

#include <gumbo.h>

#include <chrono>
#include <cstddef>

namespace GumboQuery {

class GumboArena {
 public:
  GumboArena() = default;
  GumboArena(const GumboArena&) = delete;
  GumboArena& operator=(const GumboArena&) = delete;
  ~GumboArena() { FreeAll(); }

  // `base` gives and takes the raw blocks; it must outlive the arena's blocks.
  void SetBase(const GumboOptions& base);

  // Limits for the next parse: live bytes given out, and time from now.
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

  // Frees every block still given out.
  void FreeAll();
  // Takes over every block of `other`, which is left empty.
  void TakeOver(GumboArena& other);

  size_t LiveBlocks() const { return live_blocks_; }
  size_t LiveBytes() const { return live_bytes_; }

 private:
  struct alignas(alignof(std::max_align_t)) Header {
    Header* prev;
    Header* next;
    size_t size;
  };

  // The clock is read once every this many allocations.
  static constexpr size_t kClockPeriod = 1024;

  static void* Allocate(void* arena, size_t size);
  static void Deallocate(void* arena, void* block);

  GumboAllocatorFunction base_allocator_ = nullptr;
  GumboDeallocatorFunction base_deallocator_ = nullptr;
  void* base_userdata_ = nullptr;
  Header* head_ = nullptr;
  size_t live_blocks_ = 0;
  size_t live_bytes_ = 0;
  size_t byte_budget_ = static_cast<size_t>(-1);
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  size_t allocations_ = 0;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_GUMBO_ARENA_H_
