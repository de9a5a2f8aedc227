// Reference-counted base of documents, selections and selectors. Counts are plain integers:
// an object and everything holding it are used by one thread at a time.
#ifndef GUMBO_QUERY_OBJECT_H_
#define GUMBO_QUERY_OBJECT_H_

#include <cstdint>

namespace GumboQuery {

class CObject {
 public:
  CObject() = default;
  virtual ~CObject() = default;

  // Adds one reference.
  virtual void Retain();
  // Drops one reference and deletes the object with the last one; throws std::runtime_error
  // when the count is already negative.
  virtual void Release();

  int32_t ReferenceCount() const { return reference_count_; }

 protected:
  // A copy is a new object: it starts with its own count of 1.
  CObject(const CObject&) {}
  CObject& operator=(const CObject&) { return *this; }

  int32_t reference_count_ = 1;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_OBJECT_H_
