// Any bytes as a hash file or a data file (first byte: bit 0 picks the file, bits 1-3 a short-read
// limit). Every input ends in records or in one of the errors the reader documents
// (std::runtime_error, FileEndedException); any other exception ends the target. The records
// handed over keep the format's limits, their encodings fit in the input, and written again into
// a sized section of this engine's version they read back the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compiler/block_file_writer.h"
#include "engine/compiler/block_format.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/extra_fields.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/tests/recording_compiler.h"
#include "fuzz/check.h"

namespace {

using fuzz::Require;

using namespace phishing::compiler;
using phishing::ExtraFieldList;
using phishing::ExtraFieldValues;

void Read(bool hashFile, const std::string& bytes, size_t maxRead, RecordingCompiler& compiler) {
  MemoryFileInput input(bytes, maxRead);
  DatabaseReader reader;
  if (hashFile) {
    reader.ReadHashFile(input, compiler);
  } else {
    reader.ReadDataFile(input, compiler);
  }
}

// The fewest bytes a sized block of a string takes: type, size and length fields, the text.
size_t StringBlockSize(const std::string& text) {
  Require(text.size() <= 0xFFFF);
  return 1 + 4 + 2 + text.size();
}

// The fewest bytes the fields take in a section (sized blocks); checks the format's limits.
size_t FieldsSize(const ExtraFieldList& fields) {
  size_t size = 0;
  for (const ExtraFieldValues& field : fields) {
    const extra_fields::Mapping& mapping = extra_fields::GetMappingById(field.first);
    Require(!field.second.empty());
    Require(mapping.multiValued ? field.second.size() <= 255 : field.second.size() == 1);
    size += mapping.multiValued ? 1 : 0;
    for (const std::string& value : field.second) size += StringBlockSize(value) - 1 - 4;
    size += 1 + 4;
  }
  return size;
}

size_t SilentSize(bool silent) { return silent ? 1 + 4 : 0; }

// Records come only from sections of version 8 on, where every block but the end is sized.
void CheckLimits(const RecordingCompiler& compiler, size_t inputSize) {
  size_t events = 0;
  size_t bytes = 0;
  for (const HashRecord& record : compiler.hashes) {
    Require(!(record.htmlHash == Digest{} && record.normalizedHtmlHash == Digest{}));
    bytes += 64 + SilentSize(record.silent) + FieldsSize(record.extraFields) + 1;
    ++events;
  }
  for (const auto& [name, record] : compiler.data) {
    Require(name.size() <= 0xFFFF);
    bytes +=
        SilentSize(record.silent) + FieldsSize(record.extraFields) + StringBlockSize(record.value);
    ++events;
  }
  Require(bytes <= inputSize);
  Require(compiler.events.size() == events);
}

std::string Section(const std::string& records) {
  std::string file;
  StringFileOutput output(file);
  WriteUInt8(output, block_format::kSection);
  output.Write(reinterpret_cast<const uint8_t*>(block_format::kSectionRecords.data()), 4);
  WriteUInt32(output, block_format::kFirstSkippingVersion);
  WriteUInt32(output, static_cast<uint32_t>(records.size()));
  file += records;
  WriteUInt8(output, block_format::kEndOfFile);
  return file;
}

std::string WrittenHashes(const std::vector<HashRecord>& records) {
  std::string bytes;
  HashFileWriter writer(std::make_unique<StringFileOutput>(bytes));
  for (const HashRecord& record : records) writer.WriteRecordSized(record);
  writer.WriteEndRecord();
  return Section(bytes);
}

// Runs of records of one provider become one provider each.
std::string WrittenData(const std::vector<std::pair<std::string, DataRecord>>& records) {
  std::string bytes;
  DataFileWriter writer(std::make_unique<StringFileOutput>(bytes));
  for (size_t begin = 0; begin < records.size();) {
    std::vector<DataItem> items;
    size_t end = begin;
    for (; end < records.size() && records[end].first == records[begin].first; ++end) {
      const DataRecord& record = records[end].second;
      items.push_back(DataItem{record.value, record.check, record.silent, record.extraFields});
    }
    writer.WriteProviderSized(records[begin].first, items);
    begin = end;
  }
  writer.WriteEnd();
  return Section(bytes);
}

bool SameHash(const HashRecord& a, const HashRecord& b) {
  return a.htmlHash == b.htmlHash && a.normalizedHtmlHash == b.normalizedHtmlHash &&
         a.silent == b.silent && a.extraFields == b.extraFields;
}

bool SameData(const std::pair<std::string, DataRecord>& a,
              const std::pair<std::string, DataRecord>& b) {
  return a.first == b.first && a.second.value == b.second.value &&
         a.second.check == b.second.check && a.second.silent == b.second.silent &&
         a.second.extraFields == b.second.extraFields;
}

void CheckReadBack(bool hashFile, const RecordingCompiler& first) {
  RecordingCompiler again;
  Read(hashFile, hashFile ? WrittenHashes(first.hashes) : WrittenData(first.data), 0, again);
  Require(again.hashes.size() == first.hashes.size() && again.data.size() == first.data.size());
  for (size_t i = 0; i < first.hashes.size(); ++i)
    Require(SameHash(again.hashes[i], first.hashes[i]));
  for (size_t i = 0; i < first.data.size(); ++i) Require(SameData(again.data[i], first.data[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool hashFile = (data[0] & 1) == 0;
  const size_t maxRead = (data[0] >> 1) & 7;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  RecordingCompiler compiler;
  try {
    Read(hashFile, bytes, maxRead, compiler);
  } catch (const std::runtime_error&) {
  } catch (const FileEndedException&) {
  }
  // What was handed over before an error stays valid.
  CheckLimits(compiler, bytes.size());
  CheckReadBack(hashFile, compiler);
  return 0;
}
