/*
 * Manages the context an exception refers to: created on first use, deleted with its last
 * reference.
 */
#include "tova/rtl/error_handling/exception.h"

namespace tova {

namespace detail {

void ContextReference::Reset() noexcept {
  exception_context* context = m_context;
  m_context = nullptr;
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
  if (context != nullptr && context->refCount.fetch_sub(1, std::memory_order_seq_cst) == 1) {
    delete context;
  }
}

}  // namespace detail

exception::exception(source_location location, basic_string_view message, unsigned int)
    : exception(location) {
  context().message.assign(message.data(), message.size());
}

detail::exception_context& exception::context() {
  if (m_context.get() == nullptr) m_context.Attach(new detail::exception_context());
  return *m_context.get();
}

}  // namespace tova
