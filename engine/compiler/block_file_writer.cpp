/*
 * Serialises hash and data records as type-tagged blocks through a FileOutput, in an unsized form
 * and in a sized form where a 32-bit payload length follows the type byte. Both writer classes
 * build on the same free functions for integers, strings and extra fields. A hash record opens
 * with its two digests and closes with kEnd, while a data item closes with its kValue block and
 * relies on the provider name and check written before it. Nothing is held back, so an exception
 * leaves the blocks already written in the output.
 */
#include "engine/compiler/block_file_writer.h"

#include <stdexcept>

#include "engine/compiler/block_format.h"
#include "utils/message_builder.h"

namespace phishing {
namespace compiler {

using namespace block_format;

namespace {

// The count goes into a single byte, so 256 values would be written as 0.
constexpr size_t kMaxFieldValues = 255;
// Checks of the plain providers; count providers carry the higher ones.
constexpr uint8_t kHighestPlainCheck = 3;

void CheckValueCount(const ExtraFieldValues& field, const extra_fields::Mapping& mapping) {
  if (field.second.size() <= kMaxFieldValues) return;
  MessageBuilder message;
  message.Append("There should be at most 255 parts of extra field '");
  message.Append(mapping.name);
  message.Append("'!");
  throw std::runtime_error(message.TakeText());
}

// Two length bytes plus the text: "abc" gives 5.
uint32_t StringPayloadSize(const std::string& text) {
  return static_cast<uint32_t>(text.size() + 2);
}

// Null both for a missing field and for one with no values; otherwise the pointer refers into
// `fields`.
const std::string* FirstAttackType(const ExtraFieldList& fields) {
  auto it = fields.find(ExtraFieldID::attack_type);
  return it == fields.end() || it->second.empty() ? nullptr : &it->second.front();
}

}  // namespace

void WriteUInt8(FileOutput& output, uint8_t value) { output.Write(&value, 1); }

void WriteUInt32(FileOutput& output, uint32_t value) {
  // Least significant byte first: 258 becomes 2, 1, 0, 0.
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  output.Write(bytes, sizeof(bytes));
}

void WriteBlockString(FileOutput& output, std::string_view text) {
  if (text.size() > 0xFFFF) {
    MessageBuilder message;
    message.Append("String too long: ");
    message.AppendNumber(static_cast<uint64_t>(text.size()));
    throw std::runtime_error(message.TakeText());
  }
  // The limit above makes two bytes enough: 300 is written as 44, 1. An empty text still gets its
  // two zero bytes.
  uint8_t length[2] = {static_cast<uint8_t>(text.size()), static_cast<uint8_t>(text.size() >> 8)};
  output.Write(length, sizeof(length));
  output.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void WriteExtraFieldBlocks(FileOutput& output, const ExtraFieldList& fields,
                           uint32_t highestVersion) {
  for (const ExtraFieldValues& field : fields) {
    const extra_fields::Mapping& mapping = extra_fields::GetMappingById(field.first);
    // Newer fields are dropped without an error, since the unsized form gives a reader no size to
    // skip them by.
    if (mapping.dbVersion > highestVersion) continue;
    if (mapping.multiValued) {
      CheckValueCount(field, mapping);
      WriteUInt8(output, mapping.blockType);
      WriteUInt8(output, static_cast<uint8_t>(field.second.size()));
      for (const std::string& value : field.second) WriteBlockString(output, value);
    } else if (!field.second.empty()) {
      WriteUInt8(output, mapping.blockType);
      WriteBlockString(output, field.second.front());
    }
  }
}

void WriteExtraFieldBlocksSized(FileOutput& output, const ExtraFieldList& fields) {
  for (const ExtraFieldValues& field : fields) {
    const extra_fields::Mapping& mapping = extra_fields::GetMappingById(field.first);
    if (mapping.multiValued) {
      // Starts at 1 for the count byte: values "ab" and "cde" give 1 + 4 + 5 = 10.
      uint32_t size = 1;
      for (const std::string& value : field.second) size += StringPayloadSize(value);
      WriteUInt8(output, mapping.blockType);
      WriteUInt32(output, size);
      CheckValueCount(field, mapping);
      WriteUInt8(output, static_cast<uint8_t>(field.second.size()));
      for (const std::string& value : field.second) WriteBlockString(output, value);
    } else if (!field.second.empty()) {
      WriteUInt8(output, mapping.blockType);
      WriteUInt32(output, StringPayloadSize(field.second.front()));
      WriteBlockString(output, field.second.front());
    }
  }
}

// No type byte precedes the digests; the reader knows them by their place at the start of the
// record.
void HashFileWriter::WriteHashes(const HashRecord& record) {
  m_output->Write(record.htmlHash.data(), record.htmlHash.size());
  m_output->Write(record.normalizedHtmlHash.data(), record.normalizedHtmlHash.size());
}

void HashFileWriter::WriteRecord(const HashRecord& record) {
  WriteHashes(record);
  WriteExtraFieldBlocks(*m_output, record.extraFields, 3);
  if (record.silent) WriteUInt8(*m_output, kSilent);
  WriteUInt8(*m_output, kEnd);
}

void HashFileWriter::WriteAttackTypeRecord(const HashRecord& record) {
  const std::string* attackType = FirstAttackType(record.extraFields);
  if (attackType == nullptr) return;
  WriteHashes(record);
  WriteUInt8(*m_output, kAttackType);
  WriteBlockString(*m_output, *attackType);
  WriteUInt8(*m_output, kEnd);
}

void HashFileWriter::WriteRecordSized(const HashRecord& record) {
  WriteHashes(record);
  if (record.silent) {
    WriteUInt8(*m_output, kSilent);
    // The flag has no payload, yet its size must be there because a sized reader takes four bytes
    // after each type but kEnd.
    WriteUInt32(*m_output, 0);
  }
  WriteExtraFieldBlocksSized(*m_output, record.extraFields);
  WriteUInt8(*m_output, kEnd);
}

void HashFileWriter::WriteEndRecord() {
  // Zeros in both digests are what ReadHashRecord takes as the end of the list; kEnd then closes
  // the empty field list.
  const uint8_t zeros[64] = {};
  m_output->Write(zeros, sizeof(zeros));
  WriteUInt8(*m_output, kEnd);
}

void DataFileWriter::WriteCheckIfChanged(const DataItem& item, bool& first, uint8_t& previous) {
  // `first` forces the block for a provider's first item even when its check is 0, as the reader
  // still holds the previous provider's check. Checks 0, 0, 2 give two blocks: 0 and 2.
  if (!first && item.check == previous) return;
  WriteUInt8(*m_output, kCheck);
  WriteUInt8(*m_output, item.check);
  first = false;
  previous = item.check;
}

void DataFileWriter::WriteProvider(std::string_view name, const std::vector<DataItem>& items) {
  WriteUInt8(*m_output, kProviderName);
  WriteBlockString(*m_output, name);
  bool first = true;
  uint8_t previous = 0;
  for (const DataItem& item : items) {
    // Higher checks are left to WriteCountProvider, so the two methods split a provider's items
    // without overlap.
    if (item.check > kHighestPlainCheck) continue;
    WriteCheckIfChanged(item, first, previous);
    WriteExtraFieldBlocks(*m_output, item.extraFields, 3);
    if (item.silent) WriteUInt8(*m_output, kSilent);
    // The value goes last, because ReadDataRecord returns the record on reaching it; a flag
    // written later would land on the next item.
    WriteUInt8(*m_output, kValue);
    WriteBlockString(*m_output, item.value);
  }
}

void DataFileWriter::WriteAttackTypeProvider(std::string_view name,
                                             const std::vector<DataItem>& items) {
  WriteUInt8(*m_output, kProviderName);
  WriteBlockString(*m_output, name);
  bool first = true;
  uint8_t previous = 0;
  for (const DataItem& item : items) {
    const std::string* attackType = FirstAttackType(item.extraFields);
    if (attackType == nullptr) continue;
    WriteUInt8(*m_output, kAttackType);
    WriteBlockString(*m_output, *attackType);
    // Comes after the attack-type filter, so a skipped item does not change which check counts as
    // already written.
    WriteCheckIfChanged(item, first, previous);
    WriteUInt8(*m_output, kValue);
    WriteBlockString(*m_output, item.value);
  }
}

void DataFileWriter::WriteCountProvider(std::string_view name, const std::vector<DataItem>& items) {
  WriteUInt8(*m_output, kProviderName);
  WriteBlockString(*m_output, name);
  bool first = true;
  uint8_t previous = 0;
  for (const DataItem& item : items) {
    if (item.check <= kHighestPlainCheck) continue;
    WriteCheckIfChanged(item, first, previous);
    if (item.silent) WriteUInt8(*m_output, kSilent);
    WriteExtraFieldBlocks(*m_output, item.extraFields, 6);
    WriteUInt8(*m_output, kValue);
    WriteBlockString(*m_output, item.value);
  }
}

void DataFileWriter::WriteProviderSized(std::string_view name, const std::vector<DataItem>& items) {
  WriteUInt8(*m_output, kProviderName);
  WriteUInt32(*m_output, static_cast<uint32_t>(name.size() + 2));
  WriteBlockString(*m_output, name);
  bool first = true;
  uint8_t previous = 0;
  for (const DataItem& item : items) {
    // Same rule as WriteCheckIfChanged, with the size 1 between type and check.
    if (first || item.check != previous) {
      WriteUInt8(*m_output, kCheck);
      WriteUInt32(*m_output, 1);
      WriteUInt8(*m_output, item.check);
      first = false;
      previous = item.check;
    }
    WriteExtraFieldBlocksSized(*m_output, item.extraFields);
    if (item.silent) {
      WriteUInt8(*m_output, kSilent);
      WriteUInt32(*m_output, 0);
    }
    WriteUInt8(*m_output, kValue);
    WriteUInt32(*m_output, StringPayloadSize(item.value));
    WriteBlockString(*m_output, item.value);
  }
}

// Ends the record list: ReadDataRecord returns no record on this byte.
void DataFileWriter::WriteEnd() { WriteUInt8(*m_output, kEnd); }

}  // namespace compiler
}  // namespace phishing
