/*
 * Pins down the table of extra fields and the small sorted container that stores their values. The
 * table tests check that an id doubles as a row index and that both lookups lead back to the
 * table's own rows. Values outside the table are refused in two ways: an unknown block type gives
 * a null pointer, an unknown id throws. The container tests fill lists through operator[] and
 * check order, copying and the limit of five entries.
 */
#include "engine/compiler/extra_fields.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

using phishing::ExtraFieldID;
using phishing::ExtraFieldList;
namespace extra_fields = phishing::compiler::extra_fields;

TEST(ExtraFieldsTest, RegistryRowsInIdOrder) {
  struct Row {
    const char* name;
    const char* shortName;
    uint8_t blockType;
    bool multiValued;
    uint32_t dbVersion;
  };
  // A row's position is its expected id, so a mapping inserted in the middle or moved shifts the
  // ids after it and fails here.
  const Row rows[] = {
      {"organizations", "o", 2, true, 3}, {"phishkit", "p", 4, false, 3},
      {"attack_type", "a", 7, false, 6},  {"stolen_data_types", "d", 10, true, 7},
      {"max_errors", "", 11, false, 8},
  };
  const auto& mappings = extra_fields::GetRegistry().mappings;
  ASSERT_EQ(mappings.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const extra_fields::Mapping& m = mappings[i];
    EXPECT_EQ(static_cast<size_t>(m.id), i);
    EXPECT_EQ(m.name, rows[i].name);
    EXPECT_EQ(m.shortName, rows[i].shortName);
    EXPECT_EQ(m.blockType, rows[i].blockType);
    EXPECT_EQ(m.multiValued, rows[i].multiValued);
    EXPECT_EQ(m.dbVersion, rows[i].dbVersion);
    // Addresses are compared, not contents: both lookups must return the registry's own element,
    // so a copy with equal fields would fail.
    EXPECT_EQ(&extra_fields::GetMappingById(m.id), &m);
    EXPECT_EQ(extra_fields::FindMappingByBlockType(m.blockType), &m);
  }
}

TEST(ExtraFieldsTest, UnknownIdsAndBlockTypes) {
  // These are the gaps around the registered types 2, 4, 7, 10 and 11, plus both ends of the byte
  // range.
  for (int type : {0, 1, 3, 5, 6, 8, 9, 12, 255}) {
    EXPECT_EQ(extra_fields::FindMappingByBlockType(static_cast<uint8_t>(type)), nullptr) << type;
  }
  for (int id : {5, 255}) {
    try {
      extra_fields::GetMappingById(static_cast<ExtraFieldID>(id));
      FAIL() << id;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Unknown extra field: " + std::to_string(id));
    }
  }
}

TEST(ExtraFieldListTest, EntriesStaySortedAndExistingOnesAreKept) {
  ExtraFieldList list;
  // The larger id goes in first, so finding phishkit at begin() below shows ordering by id rather
  // than by insertion.
  list[ExtraFieldID::stolen_data_types].push_back("card");
  // Merely indexing an absent id inserts it with no values, which is why the size becomes 2.
  list[ExtraFieldID::phishkit];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.begin()->first, ExtraFieldID::phishkit);
  EXPECT_EQ(list[ExtraFieldID::stolen_data_types], std::vector<std::string>{"card"});
  EXPECT_EQ(list.size(), 2u);
  // Inserting a present id keeps the old values.
  list.emplace(ExtraFieldID::stolen_data_types, std::vector<std::string>{"other"});
  EXPECT_EQ(list.at(ExtraFieldID::stolen_data_types), std::vector<std::string>{"card"});
  EXPECT_EQ(list.find(ExtraFieldID::organizations), list.end());
  EXPECT_THROW(list.at(ExtraFieldID::organizations), std::out_of_range);

  ExtraFieldList copy = list;
  list.clear();
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy.at(ExtraFieldID::stolen_data_types).front(), "card");
}

TEST(ExtraFieldListTest, SixthEntryThrows) {
  ExtraFieldList list;
  // Ids go in from 4 down to 0 and must be iterated as 0 to 4.
  for (int id = 4; id >= 0; --id) list[static_cast<ExtraFieldID>(id)].push_back("v");
  ASSERT_EQ(list.size(), 5u);
  int expected = 0;
  for (const auto& entry : list) EXPECT_EQ(static_cast<int>(entry.first), expected++);
  // The installed container library reports the overflow as std::bad_alloc.
  EXPECT_THROW(list[static_cast<ExtraFieldID>(9)], std::bad_alloc);
  // The failed insertion must leave the five present entries in place.
  EXPECT_EQ(list.size(), 5u);
}

}  // namespace
