#include "gumbo_query/gumbo_arena.h"

#include "gumbo_query/gumbo_trap.h"

namespace GumboQuery {

GumboArena::Budget GumboArena::BudgetFor(size_t page_size) {
  constexpr size_t kMiB = size_t{1} << 20;
  Budget budget;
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
  allocations_ = 0;
}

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
  // The only refusal that depends on the machine's speed: a backstop for page shapes that make
  // gumbo slow beyond what the nesting pre-scan bounds.
  if (++arena->allocations_ % kClockPeriod == 0 &&
      std::chrono::steady_clock::now() > arena->deadline_) {
    AbandonParse(ParseFailure::kTimeBudget);
  }
  if (size > arena->byte_budget_ || arena->live_bytes_ > arena->byte_budget_ - size ||
      size > static_cast<size_t>(-1) - sizeof(Header)) {
    AbandonParse(ParseFailure::kMemoryBudget);
  }
  auto* header =
      static_cast<Header*>(arena->base_allocator_(arena->base_userdata_, sizeof(Header) + size));
  // gumbo never checks for null: a failed allocation must end the parse here.
  if (header == nullptr) AbandonParse(ParseFailure::kOutOfMemory);
  header->size = size;
  header->prev = nullptr;
  header->next = arena->head_;
  if (arena->head_ != nullptr) arena->head_->prev = header;
  arena->head_ = header;
  ++arena->live_blocks_;
  arena->live_bytes_ += size;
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
  arena->live_bytes_ -= header->size;
  arena->base_deallocator_(arena->base_userdata_, header);
}

void GumboArena::FreeAll() {
  while (head_ != nullptr) {
    Header* next = head_->next;
    base_deallocator_(base_userdata_, head_);
    head_ = next;
  }
  live_blocks_ = 0;
  live_bytes_ = 0;
}

void GumboArena::TakeOver(GumboArena& other) {
  FreeAll();
  base_allocator_ = other.base_allocator_;
  base_deallocator_ = other.base_deallocator_;
  base_userdata_ = other.base_userdata_;
  head_ = other.head_;
  live_blocks_ = other.live_blocks_;
  live_bytes_ = other.live_bytes_;
  other.head_ = nullptr;
  other.live_blocks_ = 0;
  other.live_bytes_ = 0;
}

}  // namespace GumboQuery
