// A read-only byte range [begin, end) as the host's cloud interfaces take it. Plain data.
#ifndef HOST_API_QARN_BYTE_RANGE_H_
#define HOST_API_QARN_BYTE_RANGE_H_

#include <cstdint>

namespace qarn {

struct ByteRange {
  const uint8_t* begin;
  const uint8_t* end;
};

}  // namespace qarn

#endif  // HOST_API_QARN_BYTE_RANGE_H_
