// phishing::compiler::DatabaseReader: reads the database files of one load into a Compiler.
// The block-file operations read the hash file ("mardel_hash.dat") and the data file
// ("mardel_data.dat"): an optional legacy part, then sections of typed blocks; only "ZUVO"
// sections carry records. One reader serves one load on one thread.
#ifndef ENGINE_COMPILER_DATABASE_READER_H_
#define ENGINE_COMPILER_DATABASE_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/compiler/compiler.h"
#include "engine/compiler/file_input.h"

namespace phishing {
namespace compiler {

// The block-file format version of this engine.
inline constexpr uint32_t kEngineDatabaseVersion = 8;

class DatabaseReader {
 public:
  enum class BlockFileKind { kHash, kData };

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
  std::optional<std::pair<std::string_view, DataRecord>> ReadDataRecord(FileInput& input, uint32_t version);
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

  std::string m_providerName;
  uint8_t m_check = 0;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_DATABASE_READER_H_
