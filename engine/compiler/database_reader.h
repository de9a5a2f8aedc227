// phishing::compiler::DatabaseReader: reads the database files of one load into a Compiler.
// Load reads the JSON rule file ("mardel_rule.dat"), then the hash file ("mardel_hash.dat"), then
// the data file ("mardel_data.dat"), each to its end before the next, then an optional
// triggered-rules document. The block files hold an optional legacy part, then sections of typed
// blocks; only "ZUVO" sections carry records. One reader serves one load on one thread; errors
// leave as exceptions, with what was handed over before them left in the compiler.
#ifndef ENGINE_COMPILER_DATABASE_READER_H_
#define ENGINE_COMPILER_DATABASE_READER_H_

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/compiler/compiler.h"
#include "engine/compiler/file_input.h"
#include "engine/compiler/json_rule_file.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace compiler {

// The block-file format version of this engine.
inline constexpr uint32_t kEngineDatabaseVersion = 8;
// Rules of a higher version in the rule file are skipped.
inline constexpr uint32_t kHighestRuleVersion = 5;

class DatabaseReader {
 public:
  enum class BlockFileKind { kHash, kData };

  // A reader for the block-file operations on inputs passed per call; it has no files of its own.
  DatabaseReader() = default;
  // The rule input is read whole and parsed here (a parse failure throws from the constructor)
  // and released; the hash and data inputs are kept until the reader is destroyed.
  DatabaseReader(std::unique_ptr<FileInput> ruleInput, std::unique_ptr<FileInput> hashInput,
                 std::unique_ptr<FileInput> dataInput, std::shared_ptr<ml::ITracer2> tracer);
  // As above, with a triggered-rules document (may be null), also parsed here and released.
  DatabaseReader(std::unique_ptr<FileInput> ruleInput, std::unique_ptr<FileInput> hashInput,
                 std::unique_ptr<FileInput> dataInput,
                 std::unique_ptr<FileInput> triggeredRulesInput,
                 std::shared_ptr<ml::ITracer2> tracer);

  // The rule file, the hash file, the data file and the triggered rules, in this order. Once per
  // reader: the inputs are consumed and the parsed rule file is released after its step.
  void Load(Compiler& compiler);

  // The identity, then the templates, the V1 rules, the V2 rules and the map entries. A V1 rule
  // with an empty name or match list, and a V2 rule with an empty name, end the load
  // ("Rule name is empty", "Matches list is empty").
  void ReadRuleFile(Compiler& compiler);
  // The reader's own hash or data file.
  void ReadHashFile(Compiler& compiler);
  void ReadDataFile(Compiler& compiler);
  // Hands every entry of the triggered-rules document to the compiler; nothing without one.
  void ReadTriggeredRules(Compiler& compiler);

  // The legacy part and then the block loop of one file.
  void ReadHashFile(FileInput& input, Compiler& compiler);
  void ReadDataFile(FileInput& input, Compiler& compiler);

  // Reads and drops a legacy part ("MRDL", version, one record list) if there is one, leaving
  // the input at the first block of the block sequence.
  void SkipLegacyBlocks(FileInput& input, BlockFileKind kind);
  void ReadHashSections(FileInput& input, Compiler& compiler);
  void ReadDataSections(FileInput& input, Compiler& compiler);
  void ReadHashSectionRecords(uint32_t version, FileInput& input, Compiler& compiler);
  void ReadDataSectionRecords(uint32_t version, FileInput& input, Compiler& compiler);

  // The next hash record; none for the end record (64 zero bytes).
  std::optional<HashRecord> ReadHashRecord(FileInput& input, uint32_t version);
  void ReadRecordFields(FileInput& input, uint32_t version, HashRecord& record);
  // The next data record with the current provider name (valid until the next block 0); none at
  // block 6.
  std::optional<std::pair<std::string_view, DataRecord>> ReadDataRecord(FileInput& input,
                                                                        uint32_t version);
  // False when `type` is no extra-field block.
  bool ReadExtraFieldBlock(FileInput& input, uint8_t type, ExtraFieldList& fields);
  static std::string ReadString(FileInput& input);

 private:
  // Skips an unknown record block from version 9 on, else throws.
  void HandleUnknownRecordBlock(FileInput& input, uint8_t type, uint32_t version, uint32_t size);
  // Reads a section header after its type byte; returns (code, version, size).
  struct SectionHeader {
    std::string code;
    uint32_t version;
    uint32_t size;
  };
  SectionHeader ReadSectionHeader(FileInput& input);

  std::shared_ptr<ml::ITracer2> m_tracer;
  std::optional<JsonRuleFile> m_ruleFile;
  std::unique_ptr<FileInput> m_hashInput;
  std::unique_ptr<FileInput> m_dataInput;
  std::string m_providerName;
  uint8_t m_check = 0;
  std::optional<Json::Value> m_triggeredRules;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_DATABASE_READER_H_
