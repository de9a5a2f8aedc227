// A verdict-change check to bytes and answer bytes to an action value, through the host's
// binary serializer. Serializer failures raise tova::CheckResultFailedException with the
// serializer's code; memory exhaustion raises std::bad_alloc. Any thread.
#ifndef ENGINE_RMS_VERDICT_CHANGE_SERIALIZATION_H_
#define ENGINE_RMS_VERDICT_CHANGE_SERIALIZATION_H_

#include <cstdint>

#include "engine/rms/verdict_change_records.h"
#include "host_api/tova/ibinary_serializer.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace mardel {
namespace rms {

// The serialized check, in a vector without allocator.
tova::types::vector_t<uint8_t> SerializeRequest(
    const qarn::change_verdict::VerdictChangeRequest& check, tova::IBinarySerializer2* serializer);

// The `actions` of the response in [begin, end); the bytes go to the serializer as given.
uint32_t DeserializeResponse(const uint8_t* begin, const uint8_t* end,
                             tova::IBinarySerializer2* serializer);

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_VERDICT_CHANGE_SERIALIZATION_H_
