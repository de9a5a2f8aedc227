/*
 * Checks a store that keeps items under raw 32-byte digests and finds them by an exact match of
 * the bytes. The fixture stores two digests before each test and can verify that both still answer
 * as they did at the start, which is done after calls that must fail. The remaining tests change
 * the stored items on purpose and read them back, showing that a repeated add or an update merges
 * into the entry instead of replacing it.
 */
#include "engine/data_providers/hashes.h"

#include <gtest/gtest.h>

#include <list>
#include <stdexcept>
#include <string>

#include "engine/data_providers/tests/provider_items.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT
using Id = ExtraFieldID;

// 32 bytes: `head` then `fill`.
std::string Digest(const std::string& head, char fill = '\x5a') {
  std::string digest = head;
  // resize pads a short head with the fill byte and would cut a head longer than 32 bytes, so the
  // result has the size the store demands.
  digest.resize(32, fill);
  return digest;
}

class HashesTest : public ::testing::Test {
 protected:
  HashesTest() {
    // Member initialisers have run by now, so the digests declared further down can be used here.
    hashes.Add(MakeItem(kStored, false, {{Id::organizations, {"bank"}}, {Id::phishkit, {"kit"}}}));
    hashes.Add(MakeItem(kZeros, true));
  }

  // The stored digests answer as they did before.
  void ExpectUnchanged() {
    const Answer stored = FindOne(hashes, kStored);
    ASSERT_TRUE(stored.found);
    EXPECT_FALSE(stored.item.silent);
    EXPECT_EQ(FieldsOf(stored.item),
              (Fields{{Id::organizations, {"bank"}}, {Id::phishkit, {"kit"}}}));
    const Answer zeros = FindOne(hashes, kZeros);
    ASSERT_TRUE(zeros.found);
    EXPECT_TRUE(zeros.item.silent);
    EXPECT_TRUE(zeros.item.extraFields.empty());
  }

  const std::string kStored = Digest("\x01\x02stored");
  // Zero bytes at the front and the back would hide the digest from code that read it as a C
  // string.
  const std::string kZeros = std::string(16, '\0') + std::string(15, '\xff') + '\0';
  Hashes hashes;
};

TEST_F(HashesTest, DigestsAreFoundByTheirRawBytes) {
  // A digest has at most one entry, so this argument must make no difference.
  for (uint32_t firstMatchOnly : {0u, 1u}) {
    for (const std::string& digest : {kStored, kZeros}) {
      const Answer answer = FindOne(hashes, digest, firstMatchOnly);
      ASSERT_TRUE(answer.found);
      EXPECT_EQ(answer.item.value, digest);  // all 32 bytes, zero bytes included
    }
    // The first of these shares eight leading bytes with the stored digest and differs in the
    // padding; the second differs in its second byte alone.
    for (const std::string& other :
         {Digest("\x01\x02stored", '\x5b'), Digest("\x01\x03stored"), std::string(32, '\0')}) {
      EXPECT_FALSE(FindOne(hashes, other, firstMatchOnly).found);
    }
  }
  std::list<Item> out{MakeItem("earlier")};
  EXPECT_FALSE(hashes.Find(Digest("absent"), 0, out));
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(HashesTest, WrongSizesFailEveryOperation) {
  // Hex text of a digest takes 64 characters and is refused, as only the raw bytes are accepted.
  const std::string hex(64, 'a');
  const struct {
    const char* call;
    std::string value;
    const char* message;
  } cases[] = {
      {"add", hex, "Incorrect hash size: 64"},
      {"add", "", "Incorrect hash size: 0"},
      {"add", kStored + "x", "Incorrect hash size: 33"},
      {"update", kStored.substr(0, 31), "Incorrect hash size: 31"},
      {"update", hex, "Incorrect hash size: 64"},
      {"find", kStored.substr(0, 31), "Incorrect hash size: 31"},
      {"find", "", "Incorrect hash size: 0"},
      {"find", std::string(70000, '\0'), "Incorrect hash size: 70000"},
  };
  for (const auto& c : cases) {
    // The first 32 bytes of `kStored + "x"` are a stored digest, so if the value were cut instead
    // of refused, the flag and the new organisation would show in that entry.
    const Item item = MakeItem(c.value, true, {{Id::organizations, {"new"}}});
    // A std::string compares by its characters, where two const char pointers would compare by
    // address.
    const std::string call = c.call;
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] {
                std::list<Item> out;
                if (call == "add") hashes.Add(item);
                if (call == "update") hashes.Update(item);
                if (call == "find") hashes.Find(item.value, 0, out);
              }),
              c.message)
        << c.call << " " << c.value.size();
    ExpectUnchanged();
  }
}

TEST_F(HashesTest, UpdateOfAnUnknownDigest) {
  // The message shows the digest as text up to its first zero byte, so "ab\0cd" appears as "ab".
  // The length 5 is given because the literal alone would also end there.
  const struct {
    std::string digest;
    std::string message;
  } cases[] = {
      {Digest("unknown"), "Cannot update: item is not exists: " + Digest("unknown")},
      {Digest(std::string("ab\0cd", 5)), "Cannot update: item is not exists: ab"},
      {std::string(32, '\0'), "Cannot update: item is not exists: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { hashes.Update(MakeItem(c.digest, true)); }),
              c.message);
    // The failed update must not have stored the digest on its way.
    EXPECT_FALSE(FindOne(hashes, c.digest).found);
    ExpectUnchanged();
  }
}

TEST_F(HashesTest, ARepeatedAddTakesTheTextsOfTheFieldsItCarries) {
  // The texts of a carried field are replaced, not extended, so "bank" is listed once. The
  // phishkit field is not carried and stays.
  hashes.Add(MakeItem(kStored, false, {{Id::organizations, {"other", "bank"}}}));
  EXPECT_EQ(FieldsOf(FindOne(hashes, kStored).item),
            (Fields{{Id::organizations, {"other", "bank"}}, {Id::phishkit, {"kit"}}}));
  // Update merges the same way and adds a field the entry lacked. A text is kept up to its zero
  // byte, so these seven bytes become "cut".
  hashes.Update(MakeItem(kStored, false,
                         {{Id::phishkit, {std::string("cut\0off", 7)}}, {Id::attack_type, {"a"}}}));
  EXPECT_EQ(FieldsOf(FindOne(hashes, kStored).item), (Fields{{Id::organizations, {"other", "bank"}},
                                                             {Id::phishkit, {"cut"}},
                                                             {Id::attack_type, {"a"}}}));
}

TEST_F(HashesTest, SilentIsOnlyEverSet) {
  // The entry was stored as silent, and neither an update nor an add with the flag off clears it.
  hashes.Update(MakeItem(kZeros, false));
  EXPECT_TRUE(FindOne(hashes, kZeros).item.silent);
  hashes.Add(MakeItem(kZeros, false));
  EXPECT_TRUE(FindOne(hashes, kZeros).item.silent);
  // An update can switch the flag on for an entry stored without it, and the later add does not
  // undo that.
  hashes.Update(MakeItem(kStored, true));
  EXPECT_TRUE(FindOne(hashes, kStored).item.silent);
  hashes.Add(MakeItem(kStored, false));
  EXPECT_TRUE(FindOne(hashes, kStored).item.silent);
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
