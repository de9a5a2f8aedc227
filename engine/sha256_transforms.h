// The two implementations of the SHA-256 compression function behind Sha256::Transform: a portable
// one and one using the x86 SHA extensions. Both give identical results; Sha256 chooses one once.
// Exposed so that tests can compare them. Pure functions; callable from any thread.
#ifndef ENGINE_SHA256_TRANSFORMS_H_
#define ENGINE_SHA256_TRANSFORMS_H_

#include <cstddef>
#include <cstdint>

namespace sha256_detail {

// Round constants K0..K63 (16-byte aligned so vector code can load them).
alignas(16) extern const uint32_t kRoundConstants[64];

void TransformPortable(uint32_t state[8], const uint8_t* blocks, size_t count);

// True when the CPU has the SHA extensions and SSSE3/SSE4.1 (never on other architectures).
bool ShaExtensionsAvailable();

// Call only when ShaExtensionsAvailable() is true.
void TransformShaExtensions(uint32_t state[8], const uint8_t* blocks, size_t count);

// The most states TransformLanesShaExtensions compresses side by side.
inline constexpr size_t kMaxLanes = 4;

// One block for each of `lanes` (1 to kMaxLanes) independent states: states[i] takes
// blocks[i]. The same results as TransformShaExtensions of each, in about the time of one.
// Call only when ShaExtensionsAvailable() is true.
void TransformLanesShaExtensions(uint32_t* const states[], const uint8_t* const blocks[],
                                 size_t lanes);

}  // namespace sha256_detail

#endif  // ENGINE_SHA256_TRANSFORMS_H_
