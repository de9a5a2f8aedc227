// The record shared by every copy of one tova::exception: message, cached what() text, call
// stack, module list and property list, with an atomic reference count. The record comes from
// the global operator new; its texts and lists use malloc and free (no host allocator).
// Written by the thread that builds or handles the exception before it is shared; afterwards
// only the count changes, and copies may be released on any thread.
#ifndef TOVA_RTL_ERROR_HANDLING_EXCEPTION_CONTEXT_H_
#define TOVA_RTL_ERROR_HANDLING_EXCEPTION_CONTEXT_H_

#include <atomic>
#include <cstdint>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/small_string.h"
#include "tova/rtl/vector.h"

namespace tova {
namespace detail {

// A loaded module as the call stack is printed against it: an address inside
// [base, base + size) prints as first "!" second "!" offset.
struct ModuleRecord {
  string8_t first;
  string8_t second;
  uint64_t base = 0;
  uint64_t size = 0;
};

// Members are destroyed in reverse order: properties, modules, call stack, what() text,
// message, which is the order in which a released context gives its parts back.
struct exception_context {
  exception_context() noexcept = default;
  exception_context(const exception_context&) = delete;
  exception_context& operator=(const exception_context&) = delete;

  // The narrow message; empty when the exception was built without one.
  SmallString message;
  // Built by the first what() call and kept; empty until then.
  SmallString whatText;
  // Code addresses, in print order. Nothing in the module fills it.
  types::vector_t<uint64_t> callStack;
  // Ascending by base address, not overlapping. Nothing in the module fills it.
  types::vector_t<ModuleRecord> modules;
  // In the order in which the keys were first set.
  PropertyList properties;
  // 1 at creation; changed only by atomic increment and decrement.
  std::atomic<uint32_t> refCount{1};
};

// Counted reference to a context, or none. Copying adds a reference, moving takes it over
// (the source is left with none), destruction releases it; the last release deletes the
// record. Never throws.
class ContextReference {
 public:
  ContextReference() noexcept = default;
  ContextReference(const ContextReference& other) noexcept : m_context(other.m_context) {
    if (m_context != nullptr) m_context->refCount.fetch_add(1, std::memory_order_seq_cst);
  }
  ContextReference(ContextReference&& other) noexcept : m_context(other.m_context) {
    other.m_context = nullptr;
  }
  ContextReference& operator=(const ContextReference&) = delete;
  ContextReference& operator=(ContextReference&&) = delete;
  ~ContextReference() { Reset(); }

  exception_context* get() const noexcept { return m_context; }
  // Takes over `context` (count already 1); requires that none is held.
  void Attach(exception_context* context) noexcept { m_context = context; }
  // Releases the held reference, if any.
  void Reset() noexcept;

 private:
  exception_context* m_context = nullptr;
};

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_EXCEPTION_CONTEXT_H_
