// The writer side of the block-file format: what produces files the readers accept. Nothing in
// the module writes databases; the database builder of the tests and tools does. One writer per
// file, one thread.
#ifndef ENGINE_COMPILER_BLOCK_FILE_WRITER_H_
#define ENGINE_COMPILER_BLOCK_FILE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/records.h"

namespace phishing {
namespace compiler {

class FileOutput {
 public:
  virtual ~FileOutput() = default;
  virtual void Write(const uint8_t* bytes, size_t size) = 0;
};

// FileOutput into a string.
class StringFileOutput : public FileOutput {
 public:
  explicit StringFileOutput(std::string& target) : m_target(target) {}
  void Write(const uint8_t* bytes, size_t size) override {
    m_target.append(reinterpret_cast<const char*>(bytes), size);
  }

 private:
  std::string& m_target;
};

void WriteUInt8(FileOutput& output, uint8_t value);
void WriteUInt32(FileOutput& output, uint32_t value);
// Throws std::runtime_error "String too long: <length>" above 65535 bytes.
void WriteBlockString(FileOutput& output, std::string_view text);
// Unsized extra-field blocks of the fields whose first database version is at most
// `highestVersion`.
void WriteExtraFieldBlocks(FileOutput& output, const ExtraFieldList& fields,
                           uint32_t highestVersion);
// Sized extra-field blocks of every field.
void WriteExtraFieldBlocksSized(FileOutput& output, const ExtraFieldList& fields);

class HashFileWriter {
 public:
  explicit HashFileWriter(std::unique_ptr<FileOutput> output) : m_output(std::move(output)) {}

  void WriteRecord(const HashRecord& record);
  void WriteAttackTypeRecord(const HashRecord& record);
  void WriteRecordSized(const HashRecord& record);
  void WriteEndRecord();

 private:
  void WriteHashes(const HashRecord& record);
  std::unique_ptr<FileOutput> m_output;
};

// One item of a provider as the data-file writer takes it.
struct DataItem {
  std::string value;
  uint8_t check = 0;
  bool silent = false;
  ExtraFieldList extraFields;
};

class DataFileWriter {
 public:
  explicit DataFileWriter(std::unique_ptr<FileOutput> output) : m_output(std::move(output)) {}

  void WriteProvider(std::string_view name, const std::vector<DataItem>& items);
  void WriteAttackTypeProvider(std::string_view name, const std::vector<DataItem>& items);
  void WriteCountProvider(std::string_view name, const std::vector<DataItem>& items);
  void WriteProviderSized(std::string_view name, const std::vector<DataItem>& items);
  void WriteEnd();

 private:
  void WriteCheckIfChanged(const DataItem& item, bool& first, uint8_t& previous);
  std::unique_ptr<FileOutput> m_output;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_BLOCK_FILE_WRITER_H_
