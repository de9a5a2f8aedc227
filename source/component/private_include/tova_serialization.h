// Records to bytes and back through the host's binary serializer. Each call builds the typed
// reference {record, descriptor, null} and releases whatever object the serializer left in
// its slot once done, also when it fails. A failing serializer call raises
// tova::CheckResultFailedException with its result code at this file's fixed locations.
// Any thread; the record and the serializer belong to the caller.
#ifndef SOURCE_COMPONENT_PRIVATE_INCLUDE_TOVA_SERIALIZATION_H_
#define SOURCE_COMPONENT_PRIVATE_INCLUDE_TOVA_SERIALIZATION_H_

#include <cstdint>

#include "host_api/tova/ibinary_serializer.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"
#include "tova/rtl/vector.h"

namespace tova {
namespace serialization {

constexpr char kSourceFile[] = "source/component/private_include/tova_serialization";
constexpr int32_t kGetSizeLine = 25;
constexpr int32_t kSerializeLine = 34;
constexpr int32_t kDeserializeLine = 57;

using Bytes = types::vector_t<uint8_t>;

// The typed reference of one record; releases the slot's object when it goes away.
class TypedRef {
 public:
  TypedRef(const void* object, const SerObjDescriptor* descriptor) noexcept {
    m_ref.object = const_cast<void*>(object);
    m_ref.descriptor = descriptor;
  }
  ~TypedRef() {
    if (m_ref.holder != nullptr) m_ref.holder->Release();
  }
  TypedRef(const TypedRef&) = delete;
  TypedRef& operator=(const TypedRef&) = delete;

  SerObjRef* get() noexcept { return &m_ref; }

 private:
  SerObjRef m_ref;
};

inline void CheckSerializerResult(result_code_t result, int32_t line) {
  if (result < 0) throw CheckResultFailedException({kSourceFile, line}, result);
}

// The serialized record in a vector of exactly the reported size, without allocator.
inline Bytes Serialize(const void* object, const SerObjDescriptor* descriptor,
                       IBinarySerializer2* serializer) {
  TypedRef ref(object, descriptor);
  uint64_t options = 0;
  uint32_t size = 0;
  CheckSerializerResult(serializer->GetSerializedSize(ref.get(), &options, &size, 0), kGetSizeLine);
  Bytes bytes;
  bytes.reserve(size);
  bytes.resize(size);
  SerByteRange out{bytes.begin(), bytes.end()};
  options = 0;
  CheckSerializerResult(serializer->Serialize(ref.get(), nullptr, &options, &out, 0),
                        kSerializeLine);
  return bytes;
}

// Reads [begin, end) into the record at `object`, as the serializer is given them.
inline void Deserialize(void* object, const SerObjDescriptor* descriptor, const uint8_t* begin,
                        const uint8_t* end, IBinarySerializer2* serializer) {
  TypedRef ref(object, descriptor);
  uint64_t options = 0;
  const SerConstByteRange in{begin, end};
  CheckSerializerResult(serializer->Deserialize(ref.get(), &options, &in, 0), kDeserializeLine);
}

}  // namespace serialization
}  // namespace tova

#endif  // SOURCE_COMPONENT_PRIVATE_INCLUDE_TOVA_SERIALIZATION_H_
