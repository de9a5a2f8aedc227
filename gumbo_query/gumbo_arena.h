// GumboArena: the allocator a CDocument hands to gumbo. It links every block it gives out so
// that the document frees a whole tree with one loop (gumbo's own release recurses as deep as
// the page nests). Blocks come from the allocator of the document's GumboOptions. One arena
// belongs to one document and is used by one thread at a time.
#ifndef GUMBO_QUERY_GUMBO_ARENA_H_
#define GUMBO_QUERY_GUMBO_ARENA_H_

#include <gumbo.h>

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

  // Options for gumbo_parse_with_options: `options` with this arena as the allocator.
  GumboOptions Wrap(const GumboOptions& options);

  // Frees every block still given out.
  void FreeAll();
  // Takes over every block of `other`, which is left empty.
  void TakeOver(GumboArena& other);

  size_t LiveBlocks() const { return live_blocks_; }

 private:
  struct alignas(alignof(std::max_align_t)) Header {
    Header* prev;
    Header* next;
  };

  static void* Allocate(void* arena, size_t size);
  static void Deallocate(void* arena, void* block);

  GumboAllocatorFunction base_allocator_ = nullptr;
  GumboDeallocatorFunction base_deallocator_ = nullptr;
  void* base_userdata_ = nullptr;
  Header* head_ = nullptr;
  size_t live_blocks_ = 0;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_GUMBO_ARENA_H_
