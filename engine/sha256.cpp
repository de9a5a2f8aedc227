/*
 * Computes SHA-256 by three routes that give the same digest: a context fed in pieces by Update
 * and closed by Final, a one-shot Digest that pads short messages on the stack, and DigestMany,
 * which runs several messages through parallel lanes. Each starts from kInitialHash, cuts the
 * padded message into 64-byte blocks and folds them into an eight-word state. A CPU check, kept in
 * function-local statics, picks the code that does the folding. In a context, fill_ counts the
 * bytes waiting in buffer_ and stays below 64 between public calls.
 */
#include "engine/sha256.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/sha256_transforms.h"
#include "utils/hex.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace sha256_detail {

alignas(16) const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

// n must be 1 to 31, since n = 0 would shift left by 32, which is undefined for a 32-bit value.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Assembled byte by byte, so alignment and host byte order do not matter: 61 62 63 80 gives
// 0x61626380.
inline uint32_t LoadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline uint32_t BigSigma0(uint32_t x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
inline uint32_t BigSigma1(uint32_t x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
inline uint32_t SmallSigma0(uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
inline uint32_t SmallSigma1(uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }
inline uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) { return (x & (y ^ z)) ^ z; }
inline uint32_t Maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }

}  // namespace

// The state after one block is the start of the next, so a run of blocks equals single calls in
// order. A count of 0 leaves state as it was.
void TransformPortable(uint32_t state[8], const uint8_t* blocks, size_t count) {
  // A ring of the last 16 schedule words is enough, as no word depends on one more than 16 steps
  // back.
  uint32_t w[16];
  for (; count > 0; --count, blocks += Sha256::kBlockSize) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      uint32_t word;
      if (t < 16) {
        word = LoadBigEndian32(blocks + 4 * t);
      } else {
        // Indices wrap modulo 16, so w[t & 15] still holds word t - 16 until the store below
        // replaces it. At t = 16 the terms are words 14, 9, 1 and 0.
        word = SmallSigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] + SmallSigma0(w[(t - 15) & 15]) +
               w[t & 15];
      }
      w[t & 15] = word;
      const uint32_t t1 = h + BigSigma1(e) + Ch(e, f, g) + kRoundConstants[t] + word;
      const uint32_t t2 = BigSigma0(a) + Maj(a, b, c);
      // The shift runs from h down to a so that each variable is read before it is overwritten.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

bool ShaExtensionsAvailable() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  // Taken out of ecx now, because the leaf 7 query below writes over the same variables.
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool sha = (ebx & bit_SHA) != 0;
  // All three are needed: the vector code uses SSSE3 and SSE4.1 shuffles and blends beside the SHA
  // instructions.
  return ssse3 && sse41 && sha;
#else
  return false;
#endif
}

}  // namespace sha256_detail

namespace {

using TransformFunction = void (*)(uint32_t*, const uint8_t*, size_t);

const uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

TransformFunction SelectTransform() {
  return sha256_detail::ShaExtensionsAvailable() ? sha256_detail::TransformShaExtensions
                                                 : sha256_detail::TransformPortable;
}

void StoreBigEndian32(uint32_t value, uint8_t* out) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// Hashes the single padded block of an empty message: after the 0x80 marker, the zeros serve both
// as filler and as the 64-bit length of 0.
std::string ComputeEmptyHex() {
  uint32_t state[8];
  std::memcpy(state, kInitialHash, sizeof(state));
  uint8_t block[Sha256::kBlockSize] = {0x80};
  Sha256::Transform(state, block, 1);
  uint8_t digest[Sha256::kDigestSize];
  for (int i = 0; i < 8; ++i) StoreBigEndian32(state[i], digest + 4 * i);
  return utils::ToHex(digest, sizeof(digest));
}

// Seed of the next Wipe's fill; its value only varies the fill, so no ordering is needed.
std::atomic<uint8_t> g_wipe_counter{0};

}  // namespace

Sha256::Sha256() : bit_count_{0, 0}, buffer_{}, fill_(0), digest_size_(kDigestSize) {
  std::memcpy(state_, kInitialHash, sizeof(state_));
}

void Sha256::Transform(uint32_t state[8], const uint8_t* blocks, size_t count) {
  // A function-local static is initialised once even when threads arrive together; later calls go
  // through the stored pointer.
  static const TransformFunction transform = SelectTransform();
  transform(state, blocks, count);
}

// Joins the halves into 64 bits so that a carry reaches the high one: from low 0xFFFFFFF8, one
// more byte gives low 0 and high 1.
void Sha256::AddBitCount(size_t length) {
  const uint64_t bits = (uint64_t{bit_count_[1]} << 32 | bit_count_[0]) + (uint64_t{length} << 3);
  bit_count_[0] = static_cast<uint32_t>(bits);
  bit_count_[1] = static_cast<uint32_t>(bits >> 32);
}

void Sha256::Update(const void* bytes, size_t length) {
  if (length == 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  AddBitCount(length);
  // Waiting bytes precede the new ones, so their block is completed first. With fill_ 60 and 200
  // new bytes, 4 complete the buffer, 192 are compressed in place as three blocks and 4 are kept.
  if (fill_ > 0) {
    const size_t take = std::min<size_t>(kBlockSize - fill_, length);
    std::memcpy(buffer_ + fill_, in, take);
    fill_ += static_cast<uint32_t>(take);
    in += take;
    length -= take;
    if (fill_ < kBlockSize) return;
    Transform(state_, buffer_, 1);
    fill_ = 0;
  }
  const size_t whole = length / kBlockSize;
  if (whole > 0) {
    Transform(state_, in, whole);
    in += whole * kBlockSize;
    length -= whole * kBlockSize;
  }
  if (length > 0) {
    std::memcpy(buffer_, in, length);
    fill_ = static_cast<uint32_t>(length);
  }
}

// False means either that the buffer was empty or that `in` ran out first and is now empty. On
// true fill_ stays at 64, and the caller must reset it after compressing.
bool Sha256::FillBuffer(std::string_view& in) {
  if (fill_ == 0) return false;
  const size_t take = std::min<size_t>(kBlockSize - fill_, in.size());
  std::memcpy(buffer_ + fill_, in.data(), take);
  fill_ += static_cast<uint32_t>(take);
  in.remove_prefix(take);
  return fill_ == kBlockSize;
}

// Expects fill_ to be 0 and `in` to start at a block boundary of the message.
void Sha256::KeepTail(std::string_view in) {
  const size_t rest = in.size() % kBlockSize;
  if (rest == 0) return;
  std::memcpy(buffer_, in.data() + in.size() - rest, rest);
  fill_ = static_cast<uint32_t>(rest);
}

void Sha256::UpdateSideBySide(Sha256& a, std::string_view bytesA, Sha256& b,
                              std::string_view bytesB) {
  static const bool lanes = sha256_detail::ShaExtensionsAvailable();
  if (!lanes) {
    a.Update(bytesA);
    b.Update(bytesB);
    return;
  }
  a.AddBitCount(bytesA.size());
  b.AddBitCount(bytesB.size());
  // Each context's blocks: its buffer when the bytes complete it, then the whole blocks of the
  // bytes that remain; the rest of the bytes waits in the buffer.
  Sha256* contexts[2] = {&a, &b};
  std::string_view rest[2] = {bytesA, bytesB};
  bool buffered[2];
  size_t blocks[2];
  for (int c = 0; c < 2; ++c) {
    // A buffer left incomplete took every byte.
    buffered[c] = contexts[c]->FillBuffer(rest[c]);
    blocks[c] = (buffered[c] ? 1 : 0) + rest[c].size() / kBlockSize;
  }
  // Gives the address of a context's block i: a completed buffer is block 0 and moves the blocks
  // in the caller's bytes up by one.
  auto block = [&](int c, size_t i) {
    if (buffered[c]) {
      if (i == 0) return static_cast<const uint8_t*>(contexts[c]->buffer_);
      --i;
    }
    return reinterpret_cast<const uint8_t*>(rest[c].data()) + i * kBlockSize;
  };
  const size_t both = std::min(blocks[0], blocks[1]);
  uint32_t* states[2] = {a.state_, b.state_};
  for (size_t i = 0; i < both; ++i) {
    const uint8_t* pair[2] = {block(0, i), block(1, i)};
    sha256_detail::TransformLanesShaExtensions(states, pair, 2);
  }
  // The longer message finishes alone. A completed buffer is not adjacent to the caller's bytes,
  // so it needs its own Transform call if no paired round took it; the blocks after it are
  // contiguous and go in one call.
  for (int c = 0; c < 2; ++c) {
    Sha256& context = *contexts[c];
    size_t i = both;
    if (i == 0 && buffered[c]) Transform(context.state_, block(c, i++), 1);
    if (i < blocks[c]) Transform(context.state_, block(c, i), blocks[c] - i);
    // The reset has to wait until the buffered block is compressed. A context still short of a
    // block keeps its fill_ and has nothing left for KeepTail.
    if (buffered[c]) context.fill_ = 0;
    if (context.fill_ == 0) context.KeepTail(rest[c]);
  }
}

void Sha256::Final(uint8_t* out) {
  const uint32_t low = bit_count_[0];
  const uint32_t high = bit_count_[1];
  buffer_[fill_++] = 0x80;
  // The length needs the last 8 bytes. With 55 bytes waiting, the marker makes 56 and the length
  // still fits; with 56 it makes 57, so this block is zero-filled and the length goes into
  // another.
  if (fill_ > kBlockSize - 8) {
    std::memset(buffer_ + fill_, 0, kBlockSize - fill_);
    Transform(state_, buffer_, 1);
    fill_ = 0;
  }
  std::memset(buffer_ + fill_, 0, kBlockSize - 8 - fill_);
  StoreBigEndian32(high, buffer_ + kBlockSize - 8);
  StoreBigEndian32(low, buffer_ + kBlockSize - 4);
  Transform(state_, buffer_, 1);
  std::memset(buffer_, 0, sizeof(buffer_));
  fill_ = 0;
  // The constructor sets digest_size_ to 32, so 8 words are written. state_ and bit_count_ are not
  // reset, so a new message needs a new context.
  const uint32_t words = std::min<uint32_t>(digest_size_ / 4, 8);
  for (uint32_t i = 0; i < words; ++i) StoreBigEndian32(state_[i], out + 4 * i);
}

void Sha256::Wipe() {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(this);
  uint8_t fill = g_wipe_counter.load(std::memory_order_relaxed);
  for (size_t i = 0; i < sizeof(*this); ++i) {
    bytes[i] = fill;
    fill = static_cast<uint8_t>(fill + 17 + (reinterpret_cast<uintptr_t>(bytes + i + 1) & 0xF));
  }
  // Reading the fill back and publishing the result keeps the stores alive.
  if (const void* found = std::memchr(bytes, fill, sizeof(*this))) {
    fill = static_cast<uint8_t>(fill + 63 + reinterpret_cast<uintptr_t>(found));
  }
  g_wipe_counter.store(fill, std::memory_order_relaxed);
}

Sha256::DigestBytes Sha256::Digest(const void* bytes, size_t length) {
  DigestBytes digest;
  // A message that fits two blocks with its padding (most digests of the module: node records,
  // keys, digest texts) is padded in place, with no context to fill.
  constexpr size_t kShortMessage = 2 * kBlockSize - 9;
  // The limit is 119 bytes: two blocks hold 128, less the marker and the 8 length bytes.
  if (length > kShortMessage) {
    Sha256 context;
    context.Update(bytes, length);
    context.Final(digest.data());
    return digest;
  }
  uint8_t blocks[2 * kBlockSize];
  const size_t size = length <= kBlockSize - 9 ? kBlockSize : 2 * kBlockSize;
  if (length > 0) std::memcpy(blocks, bytes, length);
  blocks[length] = 0x80;
  // The array starts uninitialised, so every byte between marker and length must be cleared. At
  // length 55 the count is 64 - 8 - 55 - 1 = 0; from 56 on, two blocks are used.
  std::memset(blocks + length + 1, 0, size - 8 - length - 1);
  const uint64_t bits = uint64_t{length} << 3;
  StoreBigEndian32(static_cast<uint32_t>(bits >> 32), blocks + size - 8);
  StoreBigEndian32(static_cast<uint32_t>(bits), blocks + size - 4);
  uint32_t state[8];
  std::memcpy(state, kInitialHash, sizeof(state));
  Transform(state, blocks, size / kBlockSize);
  for (int i = 0; i < 8; ++i) StoreBigEndian32(state[i], digest.data() + 4 * i);
  return digest;
}

namespace {

// One message of DigestMany in its lane: its whole blocks are read from the message, the last
// one or two, with the padding, from `tail`.
struct LaneMessage {
  uint32_t state[8];
  const uint8_t* data;
  size_t wholeBlocks;
  size_t blocks;
  // Blocks already compressed, and so the index of the one Block() returns.
  size_t next;
  size_t index;
  uint8_t tail[2 * Sha256::kBlockSize];

  void Start(std::string_view message, size_t messageIndex) {
    std::memcpy(state, kInitialHash, sizeof(state));
    data = reinterpret_cast<const uint8_t*>(message.data());
    wholeBlocks = message.size() / Sha256::kBlockSize;
    const size_t rest = message.size() % Sha256::kBlockSize;
    // Marker and length take 9 bytes: a rest of 55 fits one tail block, a rest of 56 takes two. A
    // rest of 0 still needs one block, for the padding alone.
    const size_t tailSize = rest + 9 <= Sha256::kBlockSize ? Sha256::kBlockSize : sizeof(tail);
    // Sizes known here let the compiler clear with a few vector stores.
    if (tailSize == Sha256::kBlockSize) {
      std::memset(tail, 0, Sha256::kBlockSize);
    } else {
      std::memset(tail, 0, sizeof(tail));
    }
    if (rest > 0) std::memcpy(tail, data + wholeBlocks * Sha256::kBlockSize, rest);
    tail[rest] = 0x80;
    const uint64_t bits = uint64_t{message.size()} << 3;
    StoreBigEndian32(static_cast<uint32_t>(bits >> 32), tail + tailSize - 8);
    StoreBigEndian32(static_cast<uint32_t>(bits), tail + tailSize - 4);
    blocks = wholeBlocks + tailSize / Sha256::kBlockSize;
    next = 0;
    index = messageIndex;
  }

  // Must be asked again each round: tail lies inside the lane, so a pointer kept from before the
  // lane was copied would lead to the old slot.
  const uint8_t* Block() const {
    return next < wholeBlocks ? data + next * Sha256::kBlockSize
                              : tail + (next - wholeBlocks) * Sha256::kBlockSize;
  }
};

}  // namespace

void Sha256::DigestMany(const std::string_view* messages, size_t count, DigestBytes* out) {
  static const bool lanes = sha256_detail::ShaExtensionsAvailable();
  if (!lanes) {
    for (size_t i = 0; i < count; ++i) out[i] = Digest(messages[i].data(), messages[i].size());
    return;
  }
  LaneMessage lane[sha256_detail::kMaxLanes];
  uint32_t* states[sha256_detail::kMaxLanes];
  const uint8_t* blocks[sha256_detail::kMaxLanes];
  size_t active = 0;
  size_t waiting = 0;  // the next message to start
  while (active < sha256_detail::kMaxLanes && waiting < count) {
    lane[active].Start(messages[waiting], waiting);
    states[active] = lane[active].state;
    ++active;
    ++waiting;
  }
  // lane[0, active) are the busy lanes; states[l] stays lane[l].state.
  while (active > 0) {
    for (size_t l = 0; l < active; ++l) blocks[l] = lane[l].Block();
    sha256_detail::TransformLanesShaExtensions(states, blocks, active);
    // A digest is written as soon as its message ends, so short messages do not wait for long
    // ones.
    for (size_t l = 0; l < active;) {
      if (++lane[l].next < lane[l].blocks) {
        ++l;
        continue;
      }
      DigestBytes& digest = out[lane[l].index];
      for (int i = 0; i < 8; ++i) StoreBigEndian32(lane[l].state[i], digest.data() + 4 * i);
      if (waiting < count) {
        lane[l].Start(messages[waiting], waiting);  // the lane takes the next message
        ++waiting;
        ++l;
      } else if (l < --active) {
        // l is not advanced, so the next pass counts this round's block for the lane that moved
        // in. states stays valid because it points at lane slots, not at messages.
        lane[l] = lane[active];  // the last busy lane moves down, not stepped yet this round
      }
    }
  }
}

std::string Sha256EmptyHex() {
  static const std::string text = ComputeEmptyHex();
  return text;
}

// 32 bytes of state, 8 of bit count, 64 of buffer and 4 each for fill_ and digest_size_, with no
// padding.
static_assert(sizeof(Sha256) == 112, "the context is 112 bytes");
