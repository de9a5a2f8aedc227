#include "gumbo_query/object.h"

#include <stdexcept>
#include <string>

namespace GumboQuery {

void CObject::Retain() { ++reference_count_; }

void CObject::Release() {
  if (reference_count_ < 0) {
    throw std::runtime_error("something wrong, reference count is negative: " +
                             std::to_string(reference_count_));
  }
  if (reference_count_ == 1) {
    delete this;
    return;
  }
  --reference_count_;
}

}  // namespace GumboQuery
