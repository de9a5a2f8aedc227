// The block-file operations of DatabaseReader.
#include <algorithm>
#include <stdexcept>

#include "engine/compiler/block_format.h"
#include "engine/compiler/buffered_file_input.h"
#include "engine/compiler/database_reader.h"
#include "utils/message_builder.h"

namespace phishing {
namespace compiler {

using namespace block_format;

namespace {

[[noreturn]] void ThrowVersionError(uint32_t version, const std::string& code) {
  MessageBuilder message;
  message.Append("Mardel supports database version 8, the data provider file is of version ");
  message.AppendNumber(version);
  message.Append(", magic: ");
  message.Append(code);
  throw std::runtime_error(message.TakeText());
}

[[noreturn]] void ThrowUnexpectedBlock(uint8_t type) {
  MessageBuilder message;
  message.Append("Unexpected block type: ");
  message.AppendNumber(static_cast<uint32_t>(type));
  throw std::runtime_error(message.TakeText());
}

bool IsAllZero(const Digest& digest) {
  return std::all_of(digest.begin(), digest.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

// The wrapper starts at position 0 and is shared by both steps, so the sections are read from the
// byte where the legacy records ended.
void DatabaseReader::ReadHashFile(FileInput& input, Compiler& compiler) {
  BufferedFileInput buffered(input);
  SkipLegacyBlocks(buffered, BlockFileKind::kHash);
  ReadHashSections(buffered, compiler);
}

void DatabaseReader::ReadDataFile(FileInput& input, Compiler& compiler) {
  // Provider name and check come from this file's own blocks, never from a previous file's.
  m_providerName.clear();
  m_check = 0;
  BufferedFileInput buffered(input);
  SkipLegacyBlocks(buffered, BlockFileKind::kData);
  ReadDataSections(buffered, compiler);
}

void DatabaseReader::SkipLegacyBlocks(FileInput& input, BlockFileKind kind) {
  uint8_t first = ReadUInt8(input);
  input.Reset();
  // One byte decides: a sectioned file begins with a block type such as 8, a legacy one with 'M'
  // (77). After the Reset above, returning leaves the input at its start.
  if (first != static_cast<uint8_t>(kLegacyMagic.front())) return;

  std::string magic(4, '\0');
  ReadExactly(input, reinterpret_cast<uint8_t*>(magic.data()), magic.size());
  uint32_t version = ReadUInt32(input);
  if (magic != kLegacyMagic) {
    MessageBuilder message;
    message.Append("Incorrect magic: ");
    message.Append(std::string_view(magic));
    throw std::runtime_error(message.TakeText());
  }
  // The legacy part carries no total size, so its records are parsed one by one and dropped; the
  // compiler gets none of them.
  if (kind == BlockFileKind::kHash) {
    while (ReadHashRecord(input, version)) {
    }
  } else {
    while (ReadDataRecord(input, version)) {
    }
  }
}

// Expects the kSection byte to be consumed already and takes 12 bytes: code, version, size. The
// version is checked before the code is looked at, so an older section is refused even if it would
// be skipped.
DatabaseReader::SectionHeader DatabaseReader::ReadSectionHeader(FileInput& input) {
  SectionHeader header;
  header.code.assign(4, '\0');
  ReadExactly(input, reinterpret_cast<uint8_t*>(header.code.data()), header.code.size());
  header.version = ReadUInt32(input);
  header.size = ReadUInt32(input);
  if (header.version < kEngineDatabaseVersion) ThrowVersionError(header.version, header.code);
  return header;
}

void DatabaseReader::ReadHashSections(FileInput& input, Compiler& compiler) {
  for (;;) {
    uint8_t type = ReadUInt8(input);
    // Either end marker is accepted, but one is required: a file that just stops raises
    // FileEndedException from ReadUInt8.
    if (type == kEndOfFile || type == kEnd) return;
    if (type != kSection) ThrowUnexpectedBlock(type);
    SectionHeader header = ReadSectionHeader(input);
    if (header.code == kSectionSkipped) {
      SkipBytes(input, header.size);
    } else if (header.code == kSectionRecords) {
      // The size is not used here; the list ends at its all-zero record.
      ReadHashSectionRecords(header.version, input, compiler);
    } else if (header.version == kEngineDatabaseVersion) {
      // At the engine's own version an unknown code is an error; a newer version may bring other
      // sections, which are skipped by size.
      throw std::runtime_error(
          MessageBuilder().Append("Unexpected section: ").Append(header.code).TakeText());
    } else {
      SkipBytes(input, header.size);
    }
  }
}

void DatabaseReader::ReadDataSections(FileInput& input, Compiler& compiler) {
  for (;;) {
    uint8_t type = 0;
    // Guards the type byte alone, so a file cut off inside a section still fails.
    try {
      type = ReadUInt8(input);
    } catch (const FileEndedException&) {
      return;  // the data file may end at a block boundary
    }
    if (type == kEndOfFile) return;
    // Unlike in the hash file, kEnd is refused here; it may end a record list but not the file.
    if (type != kSection) ThrowUnexpectedBlock(type);
    SectionHeader header = ReadSectionHeader(input);
    if (header.code == kSectionSkipped || header.code == kSectionDataSkipped) {
      SkipBytes(input, header.size);
    } else if (header.code == kSectionRecords) {
      ReadDataSectionRecords(header.version, input, compiler);
    } else if (header.version == kEngineDatabaseVersion) {
      throw std::runtime_error(
          MessageBuilder().Append("Unexpected section: ").Append(header.code).TakeText());
    } else {
      SkipBytes(input, header.size);
    }
  }
}

void DatabaseReader::ReadHashSectionRecords(uint32_t version, FileInput& input,
                                            Compiler& compiler) {
  while (std::optional<HashRecord> record = ReadHashRecord(input, version)) {
    compiler.AddHashRecord(std::move(*record));
  }
}

void DatabaseReader::ReadDataSectionRecords(uint32_t version, FileInput& input,
                                            Compiler& compiler) {
  while (auto record = ReadDataRecord(input, version)) {
    // The name is a view into m_providerName, which a later provider block overwrites; a sink that
    // keeps it must copy it.
    compiler.AddDataRecord(record->first, std::move(record->second));
  }
}

std::optional<HashRecord> DatabaseReader::ReadHashRecord(FileInput& input, uint32_t version) {
  HashRecord record;
  ReadExactly(input, record.htmlHash.data(), record.htmlHash.size());
  ReadExactly(input, record.normalizedHtmlHash.data(), record.normalizedHtmlHash.size());
  ReadRecordFields(input, version, record);
  // Tested after the fields are read, so the end record's own kEnd is consumed as well. Both
  // digests must be zero; a record with one of them set is real.
  if (IsAllZero(record.htmlHash) && IsAllZero(record.normalizedHtmlHash)) return std::nullopt;
  return record;
}

void DatabaseReader::ReadRecordFields(FileInput& input, uint32_t version, HashRecord& record) {
  for (;;) {
    uint8_t type = ReadUInt8(input);
    if (type == kEnd) return;
    // Must be read for known types too, or the payload would start four bytes off; its value
    // matters only for skipping unknown ones.
    uint32_t size = version >= kFirstSizedVersion ? ReadUInt32(input) : 0;
    if (type == kSilent) {
      record.silent = true;
    } else if (!ReadExtraFieldBlock(input, type, record.extraFields)) {
      HandleUnknownRecordBlock(input, type, version, size);
    }
  }
}

// Collects blocks until a value completes the record. Provider name and check stay in members and
// apply to later records, while silent and extra fields belong to one record and have to precede
// its value. For example, check 2, value a, silent, value b yields both items with check 2, of
// which b alone is silent.
std::optional<std::pair<std::string_view, DataRecord>> DatabaseReader::ReadDataRecord(
    FileInput& input, uint32_t version) {
  DataRecord record;
  for (;;) {
    uint8_t type = ReadUInt8(input);
    // Ends the whole list, not one record as in ReadRecordFields.
    if (type == kEnd) return std::nullopt;
    uint32_t size = version >= kFirstSizedVersion ? ReadUInt32(input) : 0;
    switch (type) {
      case kProviderName:
        m_providerName = ReadString(input);
        break;
      case kCheck:
        m_check = ReadUInt8(input);
        break;
      case kSilent:
        record.silent = true;
        break;
      case kValue:
        record.value = ReadString(input);
        record.check = m_check;
        return std::make_pair(std::string_view(m_providerName), std::move(record));
      default:
        if (!ReadExtraFieldBlock(input, type, record.extraFields)) {
          HandleUnknownRecordBlock(input, type, version, size);
        }
    }
  }
}

// Returns false with nothing consumed when the type is no extra field, so the caller can still
// skip the payload by its size.
bool DatabaseReader::ReadExtraFieldBlock(FileInput& input, uint8_t type, ExtraFieldList& fields) {
  const extra_fields::Mapping* mapping = extra_fields::FindMappingByBlockType(type);
  if (mapping == nullptr) return false;
  std::vector<std::string> values;
  if (mapping->multiValued) {
    uint8_t count = ReadUInt8(input);
    // A zero count is a valid block that leaves the field as it was.
    if (count == 0) return true;
    values.reserve(count);
    for (uint8_t i = 0; i < count; ++i) values.push_back(ReadString(input));
  } else {
    values.push_back(ReadString(input));
  }
  // Replaces, so the last of repeated blocks for a field wins.
  fields[mapping->id] = std::move(values);
  return true;
}

std::string DatabaseReader::ReadString(FileInput& input) {
  uint16_t length = ReadUInt16(input);
  std::string text(length, '\0');
  ReadExactly(input, reinterpret_cast<uint8_t*>(text.data()), length);
  return text;
}

void DatabaseReader::HandleUnknownRecordBlock(FileInput& input, uint8_t type, uint32_t version,
                                              uint32_t size) {
  // Versions 7 and 8 carry sizes too but still fail on unknown blocks; skipping starts at 9.
  if (version >= kFirstSkippingVersion) {
    SkipBytes(input, size);
    return;
  }
  MessageBuilder message;
  message.Append("Unexpected block type: ");
  message.AppendNumber(static_cast<uint32_t>(type));
  message.Append(", db version: ");
  message.AppendNumber(version);
  message.Append(", engine db version : 8");
  throw std::runtime_error(message.TakeText());
}

}  // namespace compiler
}  // namespace phishing
