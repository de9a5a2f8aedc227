#include "engine/sha256.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/sha256_transforms.h"
#include "utils/hex.h"

namespace {

using TransformFunction = void (*)(uint32_t*, const uint8_t*, size_t);

std::string Hex(const Sha256::DigestBytes& digest) {
  return utils::ToHex(digest.data(), digest.size());
}

// Digest of message built the long way: the whole padded message (0x80, zeros to 56 mod 64, the
// 64-bit big-endian bit length) compressed in one call of the given compression function.
std::string PaddedDigest(TransformFunction transform, const std::string& message) {
  std::vector<uint8_t> padded(message.begin(), message.end());
  padded.push_back(0x80);
  while (padded.size() % 64 != 56) padded.push_back(0);
  const uint64_t bits = uint64_t{message.size()} * 8;
  for (int shift = 56; shift >= 0; shift -= 8)
    padded.push_back(static_cast<uint8_t>(bits >> shift));
  uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  transform(state, padded.data(), padded.size() / 64);
  uint8_t digest[32];
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state[i] >> (24 - 8 * j));
  }
  return utils::ToHex(digest, sizeof(digest));
}

std::vector<TransformFunction> AvailableTransforms() {
  std::vector<TransformFunction> transforms = {sha256_detail::TransformPortable};
  if (sha256_detail::ShaExtensionsAvailable()) {
    transforms.push_back(sha256_detail::TransformShaExtensions);
  }
  return transforms;
}

std::string RandomBytes(std::mt19937& random, size_t length) {
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct KnownDigest {
  std::string message;
  const char* hex;
};

const std::vector<KnownDigest>& KnownDigests() {
  static const std::vector<KnownDigest> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"The quick brown fox jumps over the lazy dog",
       "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
      {std::string(32, '\0'), "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(64, '\0'), "f5a5fd42d16a20302798ef6ed309979b43003d2320d9f0e8ea9831a92759fb4b"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  return cases;
}

TEST(Sha256Test, KnownDigests) {
  for (const KnownDigest& known : KnownDigests()) {
    SCOPED_TRACE("message of " + std::to_string(known.message.size()) + " bytes");
    EXPECT_EQ(Hex(Sha256::Digest(known.message)), known.hex);
    for (TransformFunction transform : AvailableTransforms()) {
      EXPECT_EQ(PaddedDigest(transform, known.message), known.hex);
    }
  }
}

TEST(Sha256Test, PaddingAroundBlockBoundaries) {
  // Lengths 55 and 56 switch between one and two padding blocks; 63 to 65 cross a full block.
  std::mt19937 random(7);
  for (size_t length = 0; length <= 130; ++length) {
    const std::string message = RandomBytes(random, length);
    SCOPED_TRACE("length " + std::to_string(length));
    EXPECT_EQ(Hex(Sha256::Digest(message)),
              PaddedDigest(sha256_detail::TransformPortable, message));
  }
}

TEST(Sha256Test, AnySplitIntoUpdatesGivesTheSameDigest) {
  std::mt19937 random(11);
  const std::string message = RandomBytes(random, 1000);
  const Sha256::DigestBytes whole = Sha256::Digest(message);
  const std::vector<std::vector<size_t>> patterns = {
      {0}, {1}, {63}, {64}, {65}, {0, 1, 63, 64, 65}, {65, 64, 63, 1, 0}, {1, 1, 0, 127}, {200, 7}};
  for (const std::vector<size_t>& pattern : patterns) {
    Sha256 context;
    size_t offset = 0;
    for (size_t i = 0; i < 100 && offset < message.size(); ++i) {
      const size_t piece = std::min(pattern[i % pattern.size()], message.size() - offset);
      context.Update(message.data() + offset, piece);
      offset += piece;
    }
    context.Update(message.data() + offset, message.size() - offset);
    EXPECT_EQ(context.Final(), whole) << "pattern starting with " << pattern[0];
  }
}

TEST(Sha256Test, MillionBytesInPieces) {
  Sha256 context;
  const std::string piece(1000, 'a');
  for (int i = 0; i < 1000; ++i) context.Update(piece);
  EXPECT_EQ(Hex(context.Final()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, BothCompressionPathsAgreeOnRandomBlocks) {
  if (!sha256_detail::ShaExtensionsAvailable()) GTEST_SKIP() << "CPU has no SHA extensions";
  std::mt19937 random(3);
  for (size_t count : {1, 2, 3, 17, 64}) {
    for (int round = 0; round < 20; ++round) {
      const std::string blocks = RandomBytes(random, 64 * count);
      uint32_t portable[8];
      for (uint32_t& word : portable) word = random();
      uint32_t extensions[8];
      std::memcpy(extensions, portable, sizeof(portable));
      const uint8_t* data = reinterpret_cast<const uint8_t*>(blocks.data());
      sha256_detail::TransformPortable(portable, data, count);
      sha256_detail::TransformShaExtensions(extensions, data, count);
      ASSERT_EQ(0, std::memcmp(portable, extensions, sizeof(portable))) << count << " blocks";
    }
  }
}

// Lanes finish at different blocks and take the next message: counts below and above the
// lanes, lengths around the one- and two-block padding and longer ones, out of order.
TEST(Sha256Test, ManyDigestsAnswerAsOneAtATime) {
  std::mt19937 random(13);
  for (size_t count : {0, 1, 3, 4, 5, 9, 40}) {
    std::vector<std::string> messages;
    for (size_t i = 0; i < count; ++i) {
      const size_t length = i % 3 == 0 ? random() % 300 : 50 + random() % 20;
      messages.push_back(RandomBytes(random, length));
    }
    std::vector<std::string_view> views(messages.begin(), messages.end());
    std::vector<Sha256::DigestBytes> digests(count);
    Sha256::DigestMany(views.data(), count, digests.data());
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(digests[i], Sha256::Digest(messages[i])) << count << " messages, " << i;
    }
  }
}

// Two messages given in pieces side by side: buffers left part full, completed, skipped, and
// either message running out of blocks first.
TEST(Sha256Test, SideBySideUpdatesAnswerAsOneAtATime) {
  std::mt19937 random(19);
  const size_t kSizes[] = {0, 1, 40, 63, 64, 65, 128, 200, 640};
  for (int round = 0; round < 300; ++round) {
    Sha256 a, b;
    std::string messageA, messageB;
    for (int piece = 0; piece < 6; ++piece) {
      const std::string pieceA = RandomBytes(random, kSizes[random() % std::size(kSizes)]);
      const std::string pieceB = RandomBytes(random, kSizes[random() % std::size(kSizes)]);
      Sha256::UpdateSideBySide(a, pieceA, b, pieceB);
      messageA += pieceA;
      messageB += pieceB;
    }
    ASSERT_EQ(Hex(a.Final()), Hex(Sha256::Digest(messageA))) << round;
    ASSERT_EQ(Hex(b.Final()), Hex(Sha256::Digest(messageB))) << round;
  }
}

TEST(Sha256Test, LanesAgreeWithOneStateAtATime) {
  if (!sha256_detail::ShaExtensionsAvailable()) GTEST_SKIP() << "CPU has no SHA extensions";
  std::mt19937 random(17);
  for (size_t lanes = 1; lanes <= sha256_detail::kMaxLanes; ++lanes) {
    const std::string blocks = RandomBytes(random, 64 * lanes);
    uint32_t states[sha256_detail::kMaxLanes][8];
    uint32_t expected[sha256_detail::kMaxLanes][8];
    uint32_t* pointers[sha256_detail::kMaxLanes];
    const uint8_t* inputs[sha256_detail::kMaxLanes];
    for (size_t l = 0; l < lanes; ++l) {
      for (uint32_t& word : states[l]) word = random();
      std::memcpy(expected[l], states[l], sizeof(states[l]));
      inputs[l] = reinterpret_cast<const uint8_t*>(blocks.data()) + 64 * l;
      sha256_detail::TransformShaExtensions(expected[l], inputs[l], 1);
      pointers[l] = states[l];
    }
    sha256_detail::TransformLanesShaExtensions(pointers, inputs, lanes);
    for (size_t l = 0; l < lanes; ++l) {
      EXPECT_EQ(0, std::memcmp(states[l], expected[l], sizeof(states[l]))) << lanes << " lanes";
    }
  }
}

TEST(Sha256Test, BlocksAreReadFromUnalignedInput) {
  std::mt19937 random(5);
  const std::string message = RandomBytes(random, 64 * 5 + 1);
  const Sha256::DigestBytes expected = Sha256::Digest(message.substr(1));
  EXPECT_EQ(Sha256::Digest(message.data() + 1, message.size() - 1), expected);
}

TEST(Sha256Test, EmptyHexIsTheEmptyDigestTextAndAFreshCopy) {
  std::string first = Sha256EmptyHex();
  EXPECT_EQ(first, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(first, Hex(Sha256::Digest("", 0)));
  first[0] = 'X';
  EXPECT_EQ(Sha256EmptyHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256Test, WipeLeavesNoTraceOfTheMessage) {
  const std::string secret = "secret payload kept in the buffer";
  Sha256 context;
  context.Update(secret);
  Sha256 state_only;
  state_only.Update(std::string(64, 'x'));
  const Sha256 before = state_only;
  context.Wipe();
  state_only.Wipe();
  const std::string bytes(reinterpret_cast<const char*>(&context), sizeof(context));
  EXPECT_EQ(bytes.find(secret.substr(0, 8)), std::string::npos);
  EXPECT_NE(0, std::memcmp(&before, &state_only, sizeof(before)));
  // The chaining words of the wiped context are gone as well.
  for (size_t i = 0; i + 4 <= sizeof(before); i += 4) {
    EXPECT_NE(0, std::memcmp(reinterpret_cast<const char*>(&before) + i,
                             reinterpret_cast<const char*>(&state_only) + i, 4))
        << "bytes at " << i << " survived";
  }
}

TEST(Sha256Test, ConcurrentFirstUse) {
  std::vector<std::thread> threads;
  std::vector<std::string> texts(8);
  std::vector<Sha256::DigestBytes> digests(8);
  for (size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&texts, &digests, i] {
      texts[i] = Sha256EmptyHex();
      digests[i] = Sha256::Digest("abc", 3);
      Sha256 context;
      context.Update("x", 1);
      context.Wipe();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(digests[i]), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  }
}

}  // namespace
