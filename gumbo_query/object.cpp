/*
 * Counts the holders of a heap object: the count starts at 1, and Release deletes at 1 instead of
 * counting down to 0.
 */
#include "gumbo_query/object.h"

#include <stdexcept>

#include "utils/message_builder.h"

namespace GumboQuery {

void CObject::Retain() { ++reference_count_; }

void CObject::Release() {
  if (reference_count_ < 0) {
    MessageBuilder message;
    message.Append("something wrong, reference count is negative: ").AppendNumber(reference_count_);
    throw std::runtime_error(message.TakeText());
  }
  if (reference_count_ == 1) {
    delete this;
    return;
  }
  --reference_count_;
}

}  // namespace GumboQuery
