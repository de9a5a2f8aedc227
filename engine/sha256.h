// Sha256: SHA-256 of FIPS 180-4, the one digest used for every hash of the module (page and node
// hashes, record ids, feature keys, message ids). A context is a small value (no heap, no locks)
// made fresh for each digest and used by one thread; the static functions and Sha256EmptyHex may be
// called from any thread. Whole 64-byte blocks are compressed straight from the caller's buffer,
// with the CPU's SHA extensions when it has them (chosen once, on first use).
#ifndef ENGINE_SHA256_H_
#define ENGINE_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Sha256 {
 public:
  static constexpr size_t kBlockSize = 64;
  static constexpr size_t kDigestSize = 32;
  using DigestBytes = std::array<uint8_t, kDigestSize>;

  // A context at the start of a message.
  Sha256();

  // Appends length bytes to the message; length 0 changes nothing.
  void Update(const void* bytes, size_t length);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }

  // The same as a.Update(bytesA) and b.Update(bytesB), two different contexts: the blocks of
  // the two messages are compressed side by side where the CPU has the SHA extensions.
  static void UpdateSideBySide(Sha256& a, std::string_view bytesA, Sha256& b,
                               std::string_view bytesB);

  // Pads the message, writes the 32 digest bytes to out and clears the block buffer.
  void Final(uint8_t* out);
  DigestBytes Final() {
    DigestBytes digest;
    Final(digest.data());
    return digest;
  }

  // Overwrites the whole context with a varying fill that the compiler cannot drop as a dead
  // store (for contexts whose content must not linger in memory). The context is unusable
  // afterwards.
  void Wipe();

  // Compression function over count consecutive 64-byte blocks (message words big-endian).
  static void Transform(uint32_t state[8], const uint8_t* blocks, size_t count);

  // One-shot digest of a byte range.
  static DigestBytes Digest(const void* bytes, size_t length);
  static DigestBytes Digest(std::string_view bytes) { return Digest(bytes.data(), bytes.size()); }
  static DigestBytes Digest(const std::vector<uint8_t>& bytes) {
    return Digest(bytes.data(), bytes.size());
  }
  // The digests of `count` messages, out[i] that of messages[i]: the answers of Digest, several
  // messages compressed side by side where the CPU has the SHA extensions.
  static void DigestMany(const std::string_view* messages, size_t count, DigestBytes* out);

 private:
  void AddBitCount(size_t length);
  // Appends the bytes of `in` up to the next block boundary, to the block buffer, first the rest
  // of a partly filled block; true when the buffer then holds a whole block, to be compressed.
  bool FillBuffer(std::string_view& in);
  // Keeps the bytes of `in` beyond its whole blocks in the empty block buffer.
  void KeepTail(std::string_view in);

  uint32_t state_[8];
  uint32_t bit_count_[2];  // low half first
  uint8_t buffer_[kBlockSize];
  uint32_t fill_;
  uint32_t digest_size_;
};

// The 64-digit lower-case hexadecimal digest text of the empty message, computed on first call.
std::string Sha256EmptyHex();

#endif  // ENGINE_SHA256_H_
