// SHA-256 compression with the x86 SHA extensions. This file alone is compiled with -msha -msse4.1;
// it includes no standard header with inline code, so nothing built for those flags leaks
// elsewhere.
#include "engine/sha256_transforms.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace sha256_detail {
namespace {

// The state registers hold {A,B,E,F} and {C,D,G,H} (highest lane first), as sha256rnds2 wants.
inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i words, int group) {
  const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group));
  __m128i wk = _mm_add_epi32(words, k);
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  wk = _mm_shuffle_epi32(wk, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
}

// Finishes words w[t+16..t+19] in next from its msg1 part and the two groups before it.
inline void ScheduleNext(__m128i& next, __m128i previous, __m128i current) {
  next = _mm_add_epi32(next, _mm_alignr_epi8(current, previous, 4));
  next = _mm_sha256msg2_epu32(next, current);
}

}  // namespace

void TransformShaExtensions(uint32_t state[8], const uint8_t* blocks, size_t count) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_start = abef;
    const __m128i cdgh_start = cdgh;
    const __m128i* in = reinterpret_cast<const __m128i*>(blocks);
    __m128i w[4];
    w[0] = _mm_shuffle_epi8(_mm_loadu_si128(in + 0), byte_swap);
    w[1] = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byte_swap);
    w[2] = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byte_swap);
    w[3] = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byte_swap);

    FourRounds(abef, cdgh, w[0], 0);
    FourRounds(abef, cdgh, w[1], 1);
    w[0] = _mm_sha256msg1_epu32(w[0], w[1]);
    FourRounds(abef, cdgh, w[2], 2);
    w[1] = _mm_sha256msg1_epu32(w[1], w[2]);
    // Group g uses w[g%4], completes the words of group g+1 and starts those of group g+3.
#pragma GCC unroll 16
    for (int group = 3; group < 16; ++group) {
      __m128i& current = w[group & 3];
      FourRounds(abef, cdgh, current, group);
      if (group < 15) ScheduleNext(w[(group + 1) & 3], w[(group - 1) & 3], current);
      if (group < 13) w[(group - 1) & 3] = _mm_sha256msg1_epu32(w[(group - 1) & 3], current);
    }

    abef = _mm_add_epi32(abef, abef_start);
    cdgh = _mm_add_epi32(cdgh, cdgh_start);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

}  // namespace sha256_detail

#else

namespace sha256_detail {

void TransformShaExtensions(uint32_t state[8], const uint8_t* blocks, size_t count) {
  TransformPortable(state, blocks, count);
}

}  // namespace sha256_detail

#endif
