/*
 * Loads a complete database from memory and checks the order in which the reader passes its
 * contents on. The builder turns one JSON text into rule, hash and data bytes, DatabaseReader
 * reads them through in-memory inputs, and RecordingCompiler keeps a flat list of events that is
 * compared with the expected one. Other cases damage an input, then check the error, what had been
 * handed over before it and, through a call counter that outlives the reader, whether an input had
 * been touched at all.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/database_reader.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/tests/recording_compiler.h"
#include "tools/database_builder/database_builder.h"

namespace phishing {
namespace compiler {
namespace {

// Counts every call on an input owned by the reader.
class WatchedInput : public FileInput {
 public:
  // The counter is shared because the reader owns and destroys the input, while the test reads the
  // count afterwards.
  WatchedInput(std::string bytes, size_t maxRead, std::shared_ptr<size_t> calls)
      : m_input(std::move(bytes), maxRead), m_calls(std::move(calls)) {}
  void Seek(uint64_t position) override { ++*m_calls, m_input.Seek(position); }
  uint64_t GetPosition() override { return ++*m_calls, m_input.GetPosition(); }
  uint64_t GetSize() override { return ++*m_calls, m_input.GetSize(); }
  size_t Read(uint8_t* buffer, size_t size) override {
    return ++*m_calls, m_input.Read(buffer, size);
  }
  void Reset() override { ++*m_calls, m_input.Reset(); }

 private:
  MemoryFileInput m_input;
  std::shared_ptr<size_t> m_calls;
};

struct Watched {
  // Inputs made by the same object add to one counter, so a zero covers all of them.
  std::shared_ptr<size_t> calls = std::make_shared<size_t>(0);
  std::unique_ptr<FileInput> Input(const std::string& bytes, size_t maxRead = 0) {
    return std::make_unique<WatchedInput>(bytes, maxRead, calls);
  }
};

// The backslashes are part of the raw string: the tree is pasted inside a JSON string value, and
// parsing the outer document turns each escaped quote back into a plain one.
const std::string kTree =
    R"({\"self\":{\"type\":\"FeatureBuiltin\",\"name\":\"matchTrustedUrl\"}})";

database_builder::DatabaseSet FullSet() {
  return database_builder::BuildDatabaseSetFromText(R"({
    "rules": {
      "db_ver": 8, "db_timestamp": 1700000000, "db_commit": "abc",
      "templates": [{"n": "t", "t": ")" + std::string(64, 'a') +
                                                    R"(", "c": ")" + std::string(64, 'b') + R"("}],
      "rules": [{"n": "r1", "v": 1, "m": ["matchTrustedDomain"]}, {"n": "r2", "v": 2, "m": ["matchTrustedUrl"]}],
      "rules_v2": [{"n": "q1", "v": 1, "m": ")" + kTree +
                                                    R"("}],
      "maps": [{"name": "lowercase", "data": {"A": "a"}}]
    },
    "hashes": [{"html": ")" + std::string(64, '1') + R"("}, {"html": ")" +
                                                    std::string(64, '2') + R"("}],
    "providers": [{"name": "substrings", "items": [{"value": "login", "check": 2}, {"value": "verify", "check": 2}]}]
  })");
}

// The first six events come from the rule file, the next two from the hash file and the last two
// from the data file; the failure cases expect prefixes of this list.
const std::vector<std::string> kFullOrder = {
    "info", "template", "rule", "rule", "rule-v2", "map lowercase A=a",
    "hash", "hash",     "data", "data"};

TEST(LoadSequence, EveryFileInItsTurn) {
  const database_builder::DatabaseSet set = FullSet();
  for (size_t maxRead : {0, 1, 3}) {
    RecordingCompiler compiler;
    DatabaseReader reader(std::make_unique<MemoryFileInput>(set.rule, maxRead),
                          std::make_unique<MemoryFileInput>(set.hash, maxRead),
                          std::make_unique<MemoryFileInput>(set.data, maxRead), nullptr);
    reader.Load(compiler);
    EXPECT_EQ(kFullOrder, compiler.events) << maxRead;
    EXPECT_EQ(8u, compiler.infos.at(0).version);
    EXPECT_EQ("abc", compiler.infos.at(0).commit);
    EXPECT_EQ("verify", compiler.data.at(1).second.value);
  }
}

TEST(LoadSequence, TriggeredRulesComeLast) {
  const database_builder::DatabaseSet set = FullSet();
  RecordingCompiler compiler;
  DatabaseReader reader(
      std::make_unique<MemoryFileInput>(set.rule), std::make_unique<MemoryFileInput>(set.hash),
      std::make_unique<MemoryFileInput>(set.data),
      std::make_unique<MemoryFileInput>(R"({"rules":[{"rule_name":"r1","samples":[]},{}]})", 2),
      nullptr);
  reader.Load(compiler);
  std::vector<std::string> expected = kFullOrder;
  // Both entries of the triggered file count, the empty object included, and they follow the last
  // data record.
  expected.insert(expected.end(), {"triggered", "triggered"});
  EXPECT_EQ(expected, compiler.events);
  EXPECT_EQ("r1", compiler.triggered.at(0).ruleName);
}

TEST(LoadSequence, InvalidJsonFailsBeforeTheBlockFilesAreTouched) {
  const database_builder::DatabaseSet set = FullSet();
  struct Case {
    std::string rule;
    std::string triggered;  // none when empty
    std::string error;
  };
  // In the second case the rule text is valid, so the error shows that the constructor parses the
  // triggered text too.
  const Case cases[] = {
      {"{\"templates\":[]", "", "Invalid Json: {\"templates\":[]"},
      {set.rule, "{\"rules\":", "Invalid Json: {\"rules\":"},
  };
  for (const Case& c : cases) {
    Watched blockFiles;
    try {
      // Load is not called: the constructor itself has to throw, and FAIL is reached if it
      // returns.
      DatabaseReader reader(
          std::make_unique<MemoryFileInput>(c.rule), blockFiles.Input(set.hash),
          blockFiles.Input(set.data),
          c.triggered.empty() ? nullptr : std::make_unique<MemoryFileInput>(c.triggered), nullptr);
      FAIL() << c.rule;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(c.error, e.what());
    }
    EXPECT_EQ(0u, *blockFiles.calls);
  }
}

TEST(LoadSequence, AFailureEndsTheLoadWithWhatWasHandedOver) {
  const database_builder::DatabaseSet set = FullSet();
  std::string badHash = set.hash;
  badHash[0] = 7;  // no section block
  struct Case {
    std::string rule, hash, data;
    std::vector<std::string> events;
    std::string error;
    bool dataRead;
  };
  // A rule without matches stops the load after "info"; a bad or empty hash file leaves the six
  // rule-file events; data cut by six bytes loses just its last record, so nine of the ten events
  // remain.
  const Case cases[] = {
      {R"({"templates":[],"rules":[{"n":"a","v":1}]})",
       set.hash,
       set.data,
       {"info"},
       "Matches list is empty",
       false},
      {set.rule,
       badHash,
       set.data,
       {kFullOrder.begin(), kFullOrder.begin() + 6},
       "Unexpected block type: 7",
       false},
      {set.rule, "", set.data, {kFullOrder.begin(), kFullOrder.begin() + 6}, "<ended>", false},
      {set.rule,
       set.hash,
       set.data.substr(0, set.data.size() - 6),
       {kFullOrder.begin(), kFullOrder.end() - 1},
       "<ended>",
       true},
  };
  for (const Case& c : cases) {
    RecordingCompiler compiler;
    Watched data;
    std::string error;
    try {
      DatabaseReader reader(std::make_unique<MemoryFileInput>(c.rule),
                            std::make_unique<MemoryFileInput>(c.hash), data.Input(c.data), nullptr);
      reader.Load(compiler);
    } catch (const FileEndedException&) {
      // A marker replaces the exception's own text, so these cases check its type.
      error = "<ended>";
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.events, compiler.events) << c.error;
    // Size and position queries count as well, so false means that the data input was not called
    // in any way before the failure.
    EXPECT_EQ(c.dataRead, *data.calls != 0) << c.error;
  }
}

TEST(LoadSequence, ABlockFileReaderHasNoFilesToLoad) {
  RecordingCompiler compiler;
  DatabaseReader reader;
  EXPECT_THROW(reader.Load(compiler), std::logic_error);
  EXPECT_THROW(reader.ReadHashFile(compiler), std::logic_error);
  // Unlike the two calls above, this one accepts the missing input and hands nothing over.
  reader.ReadTriggeredRules(compiler);
  EXPECT_TRUE(compiler.events.empty());
}

}  // namespace
}  // namespace compiler
}  // namespace phishing
