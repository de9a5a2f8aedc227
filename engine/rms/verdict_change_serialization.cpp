/*
 * Pairs each record with its descriptor and hands both to the shared serialization helpers, so
 * callers deal only in requests, bytes and action values.
 */
#include "engine/rms/verdict_change_serialization.h"

#include "source/component/private_include/tova_serialization.h"

namespace ostrel {
namespace mardel {
namespace rms {

using qarn::change_verdict::VerdictChangeRequest;
using qarn::change_verdict::VerdictChangeResponse;

tova::types::vector_t<uint8_t> SerializeRequest(const VerdictChangeRequest& check,
                                                tova::IBinarySerializer2* serializer) {
  return tova::serialization::Serialize(
      &check, qarn::change_verdict::kVerdictChangeRequestDescriptor, serializer);
}

uint32_t DeserializeResponse(const uint8_t* begin, const uint8_t* end,
                             tova::IBinarySerializer2* serializer) {
  // Starting from 0 means that actions reads as None, not as an indeterminate value, if the
  // serializer succeeds without writing the field.
  VerdictChangeResponse response{0};
  tova::serialization::Deserialize(
      &response, qarn::change_verdict::kVerdictChangeResponseDescriptor, begin, end, serializer);
  return response.actions;
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
