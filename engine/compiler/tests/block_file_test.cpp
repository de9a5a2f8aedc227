/*
 * Checks the reader of binary hash and data files against bytes laid out by hand, and the writers
 * by comparing their output with such bytes or reading it back. A small builder composes the
 * input, Load runs one reader call over it, and the outcome holds what a recording compiler
 * received together with the error text. Tests of the reader can therefore compare plain values
 * for success and failure alike, and tables of cases stay short.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/compiler/block_file_writer.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/tests/recording_compiler.h"

namespace phishing {
namespace compiler {
namespace {

// Hand-written little-endian bytes, independent of the writers.
class Bytes {
 public:
  // Returns the builder itself, so the order of the chained calls is the order of the bytes.
  Bytes& u8(uint8_t v) {
    m_text.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& u32(uint32_t v) {
    // Lowest byte first: 12 becomes 0C 00 00 00.
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& raw(const std::string& text) {
    m_text += text;
    return *this;
  }
  Bytes& str(const std::string& text) {
    // Two length bytes, low byte first, then the text without a terminator. "abc" thus takes 5
    // bytes, which is the block size the tests put in front of it. A text must stay below 65536
    // bytes, or its length would be cut.
    u8(static_cast<uint8_t>(text.size())).u8(static_cast<uint8_t>(text.size() >> 8));
    return raw(text);
  }
  Bytes& zeros(size_t n) { return raw(std::string(n, '\0')); }
  // A section header is the byte 8, the four-letter code, the version and the size. Sections that
  // are read may carry the size 0 in these tests; a section that is to be skipped needs its true
  // size.
  Bytes& section(const std::string& code, uint32_t version, uint32_t size) {
    return u8(8).raw(code).u32(version).u32(size);
  }
  const std::string& text() const { return m_text; }

 private:
  std::string m_text;
};

enum class File { kHash, kData };

// An exception does not discard the records received before it, so both members can be filled at
// once.
struct Outcome {
  std::string error;  // empty: loaded
  RecordingCompiler compiler;
};

// A test passes 1 as maxRead to make the input deliver its bytes one at a time.
Outcome Load(File file, const std::string& bytes, size_t maxRead = 0) {
  Outcome outcome;
  MemoryFileInput input(bytes, maxRead);
  DatabaseReader reader;
  try {
    if (file == File::kHash) {
      reader.ReadHashFile(input, outcome.compiler);
    } else {
      reader.ReadDataFile(input, outcome.compiler);
    }
  } catch (const FileEndedException&) {
    // Running out of bytes gets a fixed marker, so the tests do not depend on the text of that
    // exception.
    outcome.error = "<ended>";
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  return outcome;
}

// The first byte is chosen by the caller, so that two digests of one record can be told apart by
// their byte 0; the other 31 are equal.
std::string HashBytes(char first) {
  std::string hash(32, '\x11');
  hash[0] = first;
  return hash;
}

// Provider and check hold for the values that follow them: the single check block with 2 applies
// to "abc" and to "def". The provider block has the size 12, two length bytes and ten letters.
TEST(BlockFiles, DataSectionOfTheFormat) {
  // 08 ZUVO v8, 0 "substrings", 1 (2), 5 'abc', 5 'def', 6, then the file simply ends.
  Bytes b;
  // clang-format off
  b.section("ZUVO", 8, 0)
      .u8(0).u32(12).str("substrings")
      .u8(1).u32(1).u8(2)
      .u8(5).u32(5).str("abc")
      .u8(5).u32(5).str("def")
      .u8(6);
  // clang-format on
  Outcome out = Load(File::kData, b.text());
  ASSERT_EQ(out.error, "");
  // An assertion rather than an expectation, because the lines below index the vector.
  ASSERT_EQ(out.compiler.data.size(), 2u);
  EXPECT_EQ(out.compiler.data[0].first, "substrings");
  EXPECT_EQ(out.compiler.data[0].second.value, "abc");
  EXPECT_EQ(out.compiler.data[0].second.check, 2);
  EXPECT_EQ(out.compiler.data[1].second.value, "def");
  EXPECT_EQ(out.compiler.data[1].second.check, 2);
  // The same with short reads of one byte at a time.
  Outcome shortReads = Load(File::kData, b.text(), 1);
  EXPECT_EQ(shortReads.error, "");
  EXPECT_EQ(shortReads.compiler.data.size(), 2u);
}

TEST(BlockFiles, EachDataFileStartsWithoutProviderAndCheck) {
  Bytes first;
  // clang-format off
  first.section("ZUVO", 8, 0)
      .u8(0).u32(3).str("p")
      .u8(1).u32(1).u8(2)
      .u8(5).u32(5).str("abc")
      .u8(6);
  // clang-format on
  Bytes second;
  // This file has neither a provider block nor a check block, so an empty name and the check 0 can
  // only come from a reset between the two calls on the same reader.
  second.section("ZUVO", 8, 0).u8(5).u32(5).str("def").u8(6);
  DatabaseReader reader;
  RecordingCompiler compiler;
  MemoryFileInput firstInput(first.text());
  reader.ReadDataFile(firstInput, compiler);
  MemoryFileInput secondInput(second.text());
  reader.ReadDataFile(secondInput, compiler);
  ASSERT_EQ(compiler.data.size(), 2u);
  EXPECT_EQ(compiler.data[0].first, "p");
  EXPECT_EQ(compiler.data[0].second.check, 2);
  EXPECT_EQ(compiler.data[1].first, "");
  EXPECT_EQ(compiler.data[1].second.check, 0);
}

TEST(BlockFiles, HashRecordsFieldsAndEndRecord) {
  // A hash record is 64 bytes, two digests of 32, followed by its field blocks and closed by block
  // 6. A record of 64 zero bytes ends the list, and the record with a 1 in the last place shows
  // that the final byte counts in that test too.
  Bytes b;
  // clang-format off
  b.section("ZUVO", 8, 0)
      .raw(HashBytes('A')).raw(HashBytes('B'))
      .u8(2).u32(1 + 3 + 3).u8(2).str("o1").str("o2")  // organizations
      .u8(3).u32(0)                                    // silent
      .u8(4).u32(4).str("kt")                          // phishkit
      .u8(6)
      .zeros(63).u8(1).u8(6)  // 63 zeros and a 1: a record, not the end
      .zeros(64).u8(6)                                   // the end record
      .u8(9);
  // clang-format on
  Outcome out = Load(File::kHash, b.text());
  ASSERT_EQ(out.error, "");
  ASSERT_EQ(out.compiler.hashes.size(), 2u);
  const HashRecord& first = out.compiler.hashes[0];
  EXPECT_EQ(first.htmlHash[0], 'A');
  EXPECT_EQ(first.normalizedHtmlHash[0], 'B');
  EXPECT_TRUE(first.silent);
  EXPECT_EQ(first.extraFields.at(ExtraFieldID::organizations),
            (std::vector<std::string>{"o1", "o2"}));
  EXPECT_EQ(first.extraFields.at(ExtraFieldID::phishkit), (std::vector<std::string>{"kt"}));
  // The first record was silent, so this also shows that the flag does not leak into the next one.
  EXPECT_FALSE(out.compiler.hashes[1].silent);
  // Index 31 of the second digest is the last of the 64 bytes, where the 1 was written.
  EXPECT_EQ(out.compiler.hashes[1].normalizedHtmlHash[31], 1);
}

TEST(BlockFiles, LegacyParts) {
  // Version 5: no size fields; its records are dropped but its provider name carries on.
  Bytes data;
  // clang-format off
  data.raw("MRDL").u32(5).u8(0).str("legacy").u8(1).u8(3).u8(5).str("dropped").u8(6)
      .section("ZUVO", 8, 0).u8(5).u32(3).str("x").u8(6).u8(9);
  // clang-format on
  Outcome out = Load(File::kData, data.text());
  ASSERT_EQ(out.error, "");
  ASSERT_EQ(out.compiler.data.size(), 1u);
  EXPECT_EQ(out.compiler.data[0].first, "legacy");
  // The check 3 carries over from the old part as well, since the ZUVO section sets none itself.
  EXPECT_EQ(out.compiler.data[0].second.check, 3);

  // A version 5 hash part is read through to its end record, but its record does not reach the
  // compiler.
  Bytes hash;
  hash.raw("MRDL").u32(5).raw(HashBytes('A')).raw(HashBytes('A')).u8(6).zeros(64).u8(6).u8(6);
  out = Load(File::kHash, hash.text());
  EXPECT_EQ(out.error, "");
  EXPECT_TRUE(out.compiler.hashes.empty());

  // One wrong letter in the magic is enough to stop the reader, and the message repeats the four
  // letters found.
  EXPECT_EQ(Load(File::kHash, Bytes().raw("MRDX").u32(5).text()).error, "Incorrect magic: MRDX");
}

TEST(BlockFiles, SectionsSkipsAndErrors) {
  // The name serves only to identify a failing row in the test output.
  struct Case {
    const char* name;
    File file;
    std::string bytes;
    std::string error;
  };
  // The rows pair up: a section or block that is refused at version 8 is skipped at version 9, and
  // YARI is an error in a hash file but skipped in a data file. A file with nothing but 9 is
  // complete, while an empty one ends too early. The last row checks that the largest 32-bit size
  // is reported in full.
  const Case cases[] = {
      {"WEPO v12 skipped", File::kHash, Bytes().section("WEPO", 12, 3).zeros(3).u8(9).text(), ""},
      {"YARI v8 in hash", File::kHash, Bytes().section("YARI", 8, 0).u8(9).text(),
       "Unexpected section: YARI"},
      {"YARI v9 in hash skipped", File::kHash, Bytes().section("YARI", 9, 2).zeros(2).u8(9).text(),
       ""},
      {"YARI v8 in data skipped", File::kData, Bytes().section("YARI", 8, 1).zeros(1).u8(9).text(),
       ""},
      {"version 7", File::kData, Bytes().section("ZUVO", 7, 0).text(),
       "Mardel supports database version 8, the data provider file is of version 7, magic: ZUVO"},
      {"unknown block v9 skipped", File::kData,
       Bytes().section("ZUVO", 9, 0).u8(12).u32(5).zeros(5).u8(5).u32(3).str("v").u8(6).text(), ""},
      {"unknown block v8", File::kData, Bytes().section("ZUVO", 8, 0).u8(12).u32(5).zeros(5).text(),
       "Unexpected block type: 12, db version: 8, engine db version : 8"},
      {"top-level 6 in data", File::kData, Bytes().u8(6).text(), "Unexpected block type: 6"},
      {"top-level 6 in hash", File::kHash, Bytes().u8(6).text(), ""},
      {"top-level 12", File::kHash, Bytes().u8(12).text(), "Unexpected block type: 12"},
      {"09 alone, hash", File::kHash, Bytes().u8(9).text(), ""},
      {"09 alone, data", File::kData, Bytes().u8(9).text(), ""},
      {"empty hash", File::kHash, "", "<ended>"},
      {"empty data", File::kData, "", "<ended>"},
      {"hash without end", File::kHash, Bytes().section("ZUVO", 8, 0).zeros(64).u8(6).text(),
       "<ended>"},
      {"data ends inside a record", File::kData, Bytes().section("ZUVO", 8, 0).u8(5).u32(3).text(),
       "<ended>"},
      {"skip past the end", File::kData, Bytes().section("WEPO", 8, 100).zeros(10).text(),
       "Section size exceeds file size: 100"},
      {"unknown block skip past the end", File::kData,
       Bytes().section("ZUVO", 9, 0).u8(12).u32(0xFFFFFFFF).text(),
       "Section size exceeds file size: 4294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.file, c.bytes).error, c.error) << c.name;
  }
}

TEST(BlockFiles, ExtraFieldBlocks) {
  // Count 0 leaves the field absent; a second block replaces the first one's values.
  Bytes b;
  // clang-format off
  b.section("ZUVO", 8, 0)
      .u8(10).u32(1).u8(0)
      .u8(2).u32(4).u8(1).str("a")
      .u8(2).u32(4).u8(1).str("b")
      .u8(11).u32(3).str("2")
      .u8(5).u32(3).str("v").u8(6);
  // clang-format on
  Outcome out = Load(File::kData, b.text());
  ASSERT_EQ(out.error, "");
  const ExtraFieldList& fields = out.compiler.data.at(0).second.extraFields;
  // Blocks 10 and 2 start with a count byte, and here block 10 has the count 0. Block 11 holds one
  // string and no count.
  EXPECT_EQ(fields.count(ExtraFieldID::stolen_data_types), 0u);
  EXPECT_EQ(fields.at(ExtraFieldID::organizations), (std::vector<std::string>{"b"}));
  EXPECT_EQ(fields.at(ExtraFieldID::max_errors), (std::vector<std::string>{"2"}));
}

// Writer output read back; the bytes are compared with hand-written ones where the layout matters.
TEST(BlockFileWriters, RoundTripAndTexts) {
  // The output writes into this string by reference, so the string must outlive the writer.
  std::string data;
  DataFileWriter writer(std::make_unique<StringFileOutput>(data));
  DataItem a{"abc", 2, false, {}};
  DataItem b{"def", 2, true, {}};
  b.extraFields[ExtraFieldID::organizations] = {"org"};
  writer.WriteProviderSized("substrings", {a, b});
  writer.WriteEnd();
  // Both items have the check 2, so its block is written once, before the first value. The fields
  // and the silent block of "def" come ahead of its value, and "abc" has no silent block because
  // its flag is false.
  Bytes expected;
  // clang-format off
  expected.u8(0).u32(12).str("substrings").u8(1).u32(1).u8(2).u8(5).u32(5).str("abc")
      .u8(2).u32(6).u8(1).str("org").u8(3).u32(0).u8(5).u32(5).str("def").u8(6);
  // clang-format on
  EXPECT_EQ(data, expected.text());

  // The writer produces blocks only, so the section header is put in front by hand before the
  // reader can take the bytes.
  std::string file = Bytes().section("ZUVO", 8, static_cast<uint32_t>(data.size())).text() + data;
  Outcome out = Load(File::kData, file);
  ASSERT_EQ(out.error, "");
  ASSERT_EQ(out.compiler.data.size(), 2u);
  EXPECT_TRUE(out.compiler.data[1].second.silent);

  std::string hashes;
  HashFileWriter hashWriter(std::make_unique<StringFileOutput>(hashes));
  HashRecord record;
  record.htmlHash.fill(7);
  record.extraFields[ExtraFieldID::attack_type] = {"kit"};
  hashWriter.WriteRecordSized(record);
  hashWriter.WriteEndRecord();
  // The added 9 ends the file; without it the reader would run out of bytes after the end record.
  out = Load(File::kHash, Bytes().section("ZUVO", 8, 0).text() + hashes + "\x09");
  ASSERT_EQ(out.error, "");
  ASSERT_EQ(out.compiler.hashes.size(), 1u);
  EXPECT_EQ(out.compiler.hashes[0].extraFields.at(ExtraFieldID::attack_type)[0], "kit");

  std::string sink;
  StringFileOutput output(sink);
  EXPECT_THROW(
      {
        try {
          // 65536 is one more than two length bytes can hold. The inner handler checks the text
          // and rethrows, so that the outer macro can check the type.
          WriteBlockString(output, std::string(65536, 'x'));
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "String too long: 65536");
          throw;
        }
      },
      std::runtime_error);
  ExtraFieldList many;
  // 256 parts are one more than the count byte can hold.
  many[ExtraFieldID::organizations] = std::vector<std::string>(256, "o");
  try {
    WriteExtraFieldBlocks(output, many, 3);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "There should be at most 255 parts of extra field 'organizations'!");
  }
  // Unsized blocks leave out fields newer than the version written.
  sink.clear();
  ExtraFieldList fields;
  fields[ExtraFieldID::organizations] = {"o"};
  fields[ExtraFieldID::attack_type] = {"a"};
  // At version 3 the organizations field is written as 2, the count 1 and "o", with no size in
  // between, and attack_type is left out.
  WriteExtraFieldBlocks(output, fields, 3);
  EXPECT_EQ(sink, Bytes().u8(2).u8(1).str("o").text());
}

}  // namespace
}  // namespace compiler
}  // namespace phishing
