#include "gumbo_query/gumbo_arena.h"

namespace GumboQuery {

void GumboArena::SetBase(const GumboOptions& base) {
  base_allocator_ = base.allocator;
  base_deallocator_ = base.deallocator;
  base_userdata_ = base.userdata;
}

GumboOptions GumboArena::Wrap(const GumboOptions& options) {
  GumboOptions wrapped = options;
  wrapped.allocator = &GumboArena::Allocate;
  wrapped.deallocator = &GumboArena::Deallocate;
  wrapped.userdata = this;
  return wrapped;
}

void* GumboArena::Allocate(void* arena_pointer, size_t size) {
  auto* arena = static_cast<GumboArena*>(arena_pointer);
  if (size > static_cast<size_t>(-1) - sizeof(Header)) return nullptr;
  auto* header = static_cast<Header*>(
      arena->base_allocator_(arena->base_userdata_, sizeof(Header) + size));
  if (header == nullptr) return nullptr;
  header->prev = nullptr;
  header->next = arena->head_;
  if (arena->head_ != nullptr) arena->head_->prev = header;
  arena->head_ = header;
  ++arena->live_blocks_;
  return header + 1;
}

void GumboArena::Deallocate(void* arena_pointer, void* block) {
  if (block == nullptr) return;
  auto* arena = static_cast<GumboArena*>(arena_pointer);
  Header* header = static_cast<Header*>(block) - 1;
  if (header->prev != nullptr) {
    header->prev->next = header->next;
  } else {
    arena->head_ = header->next;
  }
  if (header->next != nullptr) header->next->prev = header->prev;
  --arena->live_blocks_;
  arena->base_deallocator_(arena->base_userdata_, header);
}

void GumboArena::FreeAll() {
  while (head_ != nullptr) {
    Header* next = head_->next;
    base_deallocator_(base_userdata_, head_);
    head_ = next;
  }
  live_blocks_ = 0;
}

void GumboArena::TakeOver(GumboArena& other) {
  FreeAll();
  base_allocator_ = other.base_allocator_;
  base_deallocator_ = other.base_deallocator_;
  base_userdata_ = other.base_userdata_;
  head_ = other.head_;
  live_blocks_ = other.live_blocks_;
  other.head_ = nullptr;
  other.live_blocks_ = 0;
}

}  // namespace GumboQuery
