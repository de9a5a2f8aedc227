// SHA-256 compression with the x86 SHA extensions. This file alone is compiled with -msha -msse4.1;
// it includes no standard header with inline code, so nothing built for those flags leaks
// elsewhere.
#include "engine/sha256_transforms.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace sha256_detail {
namespace {

// One state in registers: {A,B,E,F} and {C,D,G,H} (highest lane first), as sha256rnds2 wants.
struct Lane {
  __m128i abef;
  __m128i cdgh;
};

inline Lane LoadState(const uint32_t state[8]) {
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  return {_mm_alignr_epi8(cdab, efgh, 8), _mm_blend_epi16(efgh, cdab, 0xF0)};
}

inline void StoreState(const Lane& lane, uint32_t state[8]) {
  const __m128i feba = _mm_shuffle_epi32(lane.abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(lane.cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

inline void FourRounds(Lane& lane, __m128i words, int group) {
  const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group));
  __m128i wk = _mm_add_epi32(words, k);
  lane.cdgh = _mm_sha256rnds2_epu32(lane.cdgh, lane.abef, wk);
  wk = _mm_shuffle_epi32(wk, 0x0E);
  lane.abef = _mm_sha256rnds2_epu32(lane.abef, lane.cdgh, wk);
}

// Finishes words w[t+16..t+19] in next from its msg1 part and the two groups before it.
inline void ScheduleNext(__m128i& next, __m128i previous, __m128i current) {
  next = _mm_add_epi32(next, _mm_alignr_epi8(current, previous, 4));
  next = _mm_sha256msg2_epu32(next, current);
}

// One block for each of N lanes. The lanes' instructions are interleaved step by step, so
// that independent rounds fill the time a single chain of sha256rnds2 waits on its latency.
template <int N>
inline void CompressBlocks(Lane (&lanes)[N], const uint8_t* const blocks[]) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  Lane start[N];
  __m128i w[N][4];
  for (int l = 0; l < N; ++l) {
    start[l] = lanes[l];
    const __m128i* in = reinterpret_cast<const __m128i*>(blocks[l]);
    for (int i = 0; i < 4; ++i) w[l][i] = _mm_shuffle_epi8(_mm_loadu_si128(in + i), byte_swap);
  }
  for (int l = 0; l < N; ++l) FourRounds(lanes[l], w[l][0], 0);
  for (int l = 0; l < N; ++l) FourRounds(lanes[l], w[l][1], 1);
  for (int l = 0; l < N; ++l) w[l][0] = _mm_sha256msg1_epu32(w[l][0], w[l][1]);
  for (int l = 0; l < N; ++l) FourRounds(lanes[l], w[l][2], 2);
  for (int l = 0; l < N; ++l) w[l][1] = _mm_sha256msg1_epu32(w[l][1], w[l][2]);
    // Group g uses w[g%4], completes the words of group g+1 and starts those of group g+3.
#pragma GCC unroll 16
  for (int group = 3; group < 16; ++group) {
    for (int l = 0; l < N; ++l) {
      __m128i& current = w[l][group & 3];
      FourRounds(lanes[l], current, group);
      if (group < 15) ScheduleNext(w[l][(group + 1) & 3], w[l][(group - 1) & 3], current);
      if (group < 13) w[l][(group - 1) & 3] = _mm_sha256msg1_epu32(w[l][(group - 1) & 3], current);
    }
  }
  for (int l = 0; l < N; ++l) {
    lanes[l].abef = _mm_add_epi32(lanes[l].abef, start[l].abef);
    lanes[l].cdgh = _mm_add_epi32(lanes[l].cdgh, start[l].cdgh);
  }
}

template <int N>
void CompressLanes(uint32_t* const states[], const uint8_t* const blocks[]) {
  Lane lanes[N];
  for (int l = 0; l < N; ++l) lanes[l] = LoadState(states[l]);
  CompressBlocks(lanes, blocks);
  for (int l = 0; l < N; ++l) StoreState(lanes[l], states[l]);
}

}  // namespace

void TransformShaExtensions(uint32_t state[8], const uint8_t* blocks, size_t count) {
  Lane lane[1] = {LoadState(state)};
  for (; count > 0; --count, blocks += 64) CompressBlocks(lane, &blocks);
  StoreState(lane[0], state);
}

void TransformLanesShaExtensions(uint32_t* const states[], const uint8_t* const blocks[],
                                 size_t lanes) {
  switch (lanes) {
    case 1:
      return CompressLanes<1>(states, blocks);
    case 2:
      return CompressLanes<2>(states, blocks);
    case 3:
      return CompressLanes<3>(states, blocks);
    default:
      return CompressLanes<4>(states, blocks);
  }
}

}  // namespace sha256_detail

#else

namespace sha256_detail {

void TransformShaExtensions(uint32_t state[8], const uint8_t* blocks, size_t count) {
  TransformPortable(state, blocks, count);
}

void TransformLanesShaExtensions(uint32_t* const states[], const uint8_t* const blocks[],
                                 size_t lanes) {
  for (size_t l = 0; l < lanes; ++l) TransformPortable(states[l], blocks[l], 1);
}

}  // namespace sha256_detail

#endif
