// Element access to a framework vector field of a serialized record: the host serializer
// reaches a vector's elements only through the helper its field entry points to. Helpers are
// immutable program data shared by all threads; one vector is used by one thread at a time.
#ifndef TOVA_RTL_SER_VECTOR_HELPER_H_
#define TOVA_RTL_SER_VECTOR_HELPER_H_

#include <cstdint>
#include <new>

#include "tova/rtl/result_codes.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"
#include "tova/rtl/vector.h"

namespace tova {

// Operations in this order (vtable slots 0-4). A null vector or out argument gives
// eInvalidArgument. No virtual destructor: helpers are static objects.
class SerVectorHelper {
 public:
  // Shrinks by destroying trailing elements or grows with default ones.
  virtual result_code_t Resize(void* vector, uint32_t count) const = 0;
  virtual result_code_t GetSize(const void* vector, uint32_t* size) const = 0;
  // An index not below the size gives eInvalidArgument.
  virtual result_code_t GetElement(void* vector, uint32_t index, void** element) const = 0;
  // Null and eNotFound for elements that need no descriptor of their own.
  virtual result_code_t GetElementDescriptor(const SerObjDescriptor** descriptor) const = 0;
  virtual result_code_t GetElementSize(uint32_t* size) const = 0;

 protected:
  ~SerVectorHelper() = default;
};

// The helper of a types::vector_t<T> whose elements have no descriptor (texts).
template <typename T>
class SerVectorHelperImpl final : public SerVectorHelper {
 public:
  using Vector = types::vector_t<T>;

  constexpr SerVectorHelperImpl() = default;

  result_code_t Resize(void* vector, uint32_t count) const override {
    if (vector == nullptr) return eInvalidArgument;
    try {
      static_cast<Vector*>(vector)->resize(count);
    } catch (const std::bad_alloc&) {
      return eOutOfMemory;
    }
    return sOk;
  }
  result_code_t GetSize(const void* vector, uint32_t* size) const override {
    if (vector == nullptr || size == nullptr) return eInvalidArgument;
    *size = static_cast<uint32_t>(static_cast<const Vector*>(vector)->size());
    return sOk;
  }
  result_code_t GetElement(void* vector, uint32_t index, void** element) const override {
    if (vector == nullptr || element == nullptr) return eInvalidArgument;
    Vector& items = *static_cast<Vector*>(vector);
    if (index >= items.size()) return eInvalidArgument;
    *element = &items[index];
    return sOk;
  }
  result_code_t GetElementDescriptor(const SerObjDescriptor** descriptor) const override {
    if (descriptor == nullptr) return eInvalidArgument;
    *descriptor = nullptr;
    return eNotFound;
  }
  result_code_t GetElementSize(uint32_t* size) const override {
    if (size == nullptr) return eInvalidArgument;
    *size = sizeof(T);
    return sOk;
  }
};

}  // namespace tova

#endif  // TOVA_RTL_SER_VECTOR_HELPER_H_
