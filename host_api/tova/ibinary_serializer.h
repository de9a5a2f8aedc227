// The host's binary serializer: encodes and decodes records described by serialization
// descriptors, reading and writing the record's memory through the descriptor's field offsets.
// The byte encoding is the host's. May be called from any thread.
//
// The host fixes neither the meaning of the 64-bit options word nor that of the trailing
// argument; the module always passes a word holding 0 and the value 0 (and null for the
// second argument of Serialize).
#ifndef HOST_API_TOVA_IBINARY_SERIALIZER_H_
#define HOST_API_TOVA_IBINARY_SERIALIZER_H_

#include <cstdint>

#include "host_api/tova/iobject.h"
#include "host_api/tova/ser_obj_ref.h"

namespace tova {

// A (begin, end) pair of bytes.
struct SerByteRange {
  uint8_t* begin = nullptr;
  uint8_t* end = nullptr;
};
struct SerConstByteRange {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
};

class IBinarySerializer2 : public IObject {
 public:
  static constexpr iid_t IID = 0x08c25a9c;
  // slot 3: writes the record into exactly [out->begin, out->end).
  virtual result_code_t Serialize(SerObjRef* ref, void* reserved, uint64_t* options,
                                  SerByteRange* out, uint32_t flags) = 0;
  // slot 4: the number of bytes Serialize will write.
  virtual result_code_t GetSerializedSize(SerObjRef* ref, uint64_t* options, uint32_t* size,
                                          uint32_t flags) = 0;
  // slot 5: reads [in->begin, in->end) into the record at ref->object.
  virtual result_code_t Deserialize(SerObjRef* ref, uint64_t* options, const SerConstByteRange* in,
                                    uint32_t flags) = 0;
};

}  // namespace tova

#endif  // HOST_API_TOVA_IBINARY_SERIALIZER_H_
