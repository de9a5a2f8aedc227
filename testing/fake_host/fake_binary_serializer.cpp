/*
 * Turns described objects into bytes and back through an intermediate FakeRecord. Serialize and
 * GetSerializedSize go from the object through ReadRecord to Encode; Deserialize goes from Decode
 * to WriteRecord. In both directions FieldsOf checks the descriptor's table before any field
 * memory is touched. These three calls first pass through Enter, which counts them, checks the
 * arguments they share and applies the failures set by the test. The lock covers the counters and
 * settings, not the conversion, which works on the caller's data without it.
 */
#include "testing/fake_host/fake_binary_serializer.h"

#include <cstring>
#include <stdexcept>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"
#include "tova/rtl/ser_vector_helper.h"
#include "tova/rtl/vector.h"

namespace fake_host {

namespace {

constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);
constexpr tova::result_code_t kNotSupported = static_cast<tova::result_code_t>(0x80000042);
constexpr tova::result_code_t kBufferTooSmall = static_cast<tova::result_code_t>(0x80000044);
constexpr tova::result_code_t kInvalidSize = static_cast<tova::result_code_t>(0x8000005c);
// A field table without its end entry stops here.
constexpr size_t kMaxFields = 256;

// Low byte first whatever the host's byte order: 0x0102 in 4 bytes becomes 02 01 00 00. At most 8
// bytes, as a wider shift of a 64-bit value is undefined.
void PutNumber(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The length prefix counts bytes and no terminator follows: "ab" becomes 02 00 00 00 61 62.
// Embedded zeros survive.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  PutNumber(out, text.size(), 4);
  out.insert(out.end(), text.begin(), text.end());
}

// Cursor over bytes that it borrows, so the buffer must outlive it. Each read checks the remaining
// size before it touches the data and throws std::runtime_error when too little is left.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}

  uint64_t Number(size_t bytes) {
    Need(bytes);
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(m_data[i]) << (8 * i);
    Skip(bytes);
    return value;
  }
  std::string Text() {
    const size_t length = static_cast<size_t>(Number(4));
    // Checked before the string is built, so a huge length in a short input allocates nothing.
    Need(length);
    std::string text(reinterpret_cast<const char*>(m_data), length);
    Skip(length);
    return text;
  }
  bool AtEnd() const { return m_left == 0; }

 private:
  void Need(size_t bytes) const {
    if (bytes > m_left) throw std::runtime_error("fake serializer: truncated record");
  }
  void Skip(size_t bytes) {
    m_data += bytes;
    m_left -= bytes;
  }

  const uint8_t* m_data;
  size_t m_left;
};

// Size of a single value in the object. 0 marks a type the fake does not handle, which CheckField
// turns into kNotSupported.
size_t ValueSize(uint32_t type) {
  switch (type) {
    case tova::kSerTypeUInt32:
      return 4;
    case tova::kSerTypeUInt64:
      return 8;
    case tova::kSerTypeString8:
      return sizeof(tova::string8_t);
    default:
      return 0;
  }
}

// Strings and text vectors are held to the alignment of uint64_t; only UInt32 has its own.
size_t ValueAlignment(uint32_t type) {
  return type == tova::kSerTypeUInt32 ? alignof(uint32_t) : alignof(uint64_t);
}

// The vector flag on another type does not make a text vector, so CheckField refuses it.
bool IsTextVector(const tova::SerObjFieldRecord& field) {
  return field.type == tova::kSerTypeString8 && field.flags == FakeField::kVectorFlag;
}

size_t FieldSize(const tova::SerObjFieldRecord& field) {
  return IsTextVector(field) ? sizeof(tova::types::vector_t<tova::string8_t>)
                             : ValueSize(field.type);
}

const tova::SerVectorHelper* ElementHelper(const tova::SerObjFieldRecord& field) {
  return static_cast<const tova::SerVectorHelper*>(field.elementHelper);
}

// Whether the entry describes a value the fake can read and write inside the record.
tova::result_code_t CheckField(const tova::SerObjFieldRecord& field, uint64_t recordSize) {
  // A vector is read only through its element helper.
  if ((field.flags != 0 && !IsTextVector(field)) || ValueSize(field.type) == 0 ||
      (IsTextVector(field) && field.elementHelper == nullptr)) {
    return kNotSupported;
  }
  if (field.name == nullptr || field.size != FieldSize(field) ||
      field.offset % ValueAlignment(field.type) != 0 ||
      uint64_t{field.offset} + field.size > recordSize) {
    // The sum is done in 64 bits, so it cannot wrap in 32. In a record of 16 bytes a UInt32 at
    // offset 12 fits, 12 + 4 = 16, while one at 16 is refused, 16 + 4 = 20.
    return kInvalidArgument;
  }
  return 0;
}

// The checked field entries of a descriptor, in table order.
tova::result_code_t FieldsOf(const tova::SerObjDescriptor& descriptor,
                             std::vector<const tova::SerObjFieldRecord*>& fields) {
  if (descriptor.fields == nullptr || descriptor.name == nullptr) return kInvalidArgument;
  for (const tova::SerObjFieldRecord* field = descriptor.fields;
       field->flags != tova::kSerFieldEndFlags; ++field) {
    // 256 entries followed by the end entry pass; a 257th entry is refused.
    if (fields.size() == kMaxFields) return kInvalidArgument;
    const tova::result_code_t result = CheckField(*field, descriptor.size);
    if (result < 0) return result;
    fields.push_back(field);
  }
  return 0;
}

// The texts of a vector field, element by element through its helper.
tova::result_code_t ReadTexts(const tova::SerObjFieldRecord& entry, void* vector,
                              std::vector<std::string>& texts) {
  const tova::SerVectorHelper* helper = ElementHelper(entry);
  uint32_t size = 0;
  uint32_t elementSize = 0;
  tova::result_code_t result = helper->GetElementSize(&elementSize);
  if (result < 0) return result;
  // The elements are cast to string8_t below, so a helper for another element size must stop here.
  if (elementSize != sizeof(tova::string8_t)) return kInvalidArgument;
  if ((result = helper->GetSize(vector, &size)) < 0) return result;
  for (uint32_t i = 0; i < size; ++i) {
    void* element = nullptr;
    if ((result = helper->GetElement(vector, i, &element)) < 0) return result;
    const auto* text = static_cast<const tova::string8_t*>(element);
    texts.emplace_back(text->data(), text->size());
  }
  return 0;
}

// Replaces the vector field's elements with `texts` through its helper.
tova::result_code_t WriteTexts(const tova::SerObjFieldRecord& entry, void* vector,
                               const std::vector<std::string>& texts) {
  const tova::SerVectorHelper* helper = ElementHelper(entry);
  // Resizing first drops surplus old elements; the rest are overwritten by assign. If it fails,
  // the loop does not run.
  tova::result_code_t result = helper->Resize(vector, static_cast<uint32_t>(texts.size()));
  for (size_t i = 0; result >= 0 && i < texts.size(); ++i) {
    void* element = nullptr;
    result = helper->GetElement(vector, static_cast<uint32_t>(i), &element);
    if (result >= 0)
      static_cast<tova::string8_t*>(element)->assign(texts[i].data(), texts[i].size());
  }
  return result;
}

// The caller has checked that object and descriptor are not null. The fields land in the record in
// table order, which WriteRecord later compares one by one.
tova::result_code_t ReadRecord(const tova::SerObjRef& ref, FakeRecord& record) {
  std::vector<const tova::SerObjFieldRecord*> fields;
  const tova::result_code_t result = FieldsOf(*ref.descriptor, fields);
  if (result < 0) return result;
  record.typeId = ref.descriptor->typeId;
  record.typeName = ref.descriptor->name;
  record.size = ref.descriptor->size;
  const auto* base = static_cast<const uint8_t*>(ref.object);
  for (const tova::SerObjFieldRecord* entry : fields) {
    FakeField field;
    field.name = entry->name;
    field.type = entry->type;
    field.flags = entry->flags;
    const uint8_t* at = base + entry->offset;
    if (IsTextVector(*entry)) {
      const tova::result_code_t read = ReadTexts(*entry, const_cast<uint8_t*>(at), field.texts);
      if (read < 0) return read;
    } else if (entry->type == tova::kSerTypeString8) {
      const auto* text = reinterpret_cast<const tova::string8_t*>(at);
      field.text.assign(text->data(), text->size());
    } else {
      std::memcpy(&field.number, at, entry->size);  // little endian
    }
    record.fields.push_back(std::move(field));
  }
  return 0;
}

// Writes `record` into the described object once all of it matches the descriptor.
tova::result_code_t WriteRecord(const FakeRecord& record, const tova::SerObjRef& ref) {
  std::vector<const tova::SerObjFieldRecord*> fields;
  const tova::result_code_t result = FieldsOf(*ref.descriptor, fields);
  if (result < 0) return result;
  if (record.typeId != ref.descriptor->typeId || record.typeName != ref.descriptor->name ||
      record.size != ref.descriptor->size || record.fields.size() != fields.size()) {
    return FakeBinarySerializer::kMalformedInput;
  }
  // A pass of its own, so that a mismatch in the last field leaves the object untouched.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (record.fields[i].name != fields[i]->name || record.fields[i].type != fields[i]->type ||
        record.fields[i].flags != fields[i]->flags) {
      return FakeBinarySerializer::kMalformedInput;
    }
  }
  auto* base = static_cast<uint8_t*>(ref.object);
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* at = base + fields[i]->offset;
    if (IsTextVector(*fields[i])) {
      const tova::result_code_t written = WriteTexts(*fields[i], at, record.fields[i].texts);
      if (written < 0) return written;
    } else if (fields[i]->type == tova::kSerTypeString8) {
      const std::string& text = record.fields[i].text;
      reinterpret_cast<tova::string8_t*>(at)->assign(text.data(), text.size());
    } else {
      std::memcpy(at, &record.fields[i].number, fields[i]->size);
    }
  }
  return 0;
}

}  // namespace

// Returns the first field of that name, as a reference into this record that must not outlive it.
// A missing name throws std::out_of_range.
const FakeField& FakeRecord::Field(const std::string& name) const {
  for (const FakeField& field : fields) {
    if (field.name == name) return field;
  }
  throw std::out_of_range("fake record has no field " + name);
}

// Bypasses Enter: the call is not counted and no set failure applies.
tova::result_code_t FakeBinarySerializer::Read(const tova::SerObjRef& ref, FakeRecord& record) {
  if (ref.object == nullptr || ref.descriptor == nullptr) return kInvalidArgument;
  return ReadRecord(ref, record);
}

// Runs in a fixed order: count, check, leave the object, then fail. A refused call therefore
// counts but leaves no object, while a call made to fail can leave one. A negative result tells
// the caller to stop; the lock is free again on return.
tova::result_code_t FakeBinarySerializer::Enter(Slot slot, tova::SerObjRef* ref,
                                                const uint64_t* options, bool argumentsOk) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_calls[Index(slot)];
  if (ref == nullptr || ref->object == nullptr || ref->descriptor == nullptr ||
      options == nullptr || *options != 0 || !argumentsOk) {
    ++m_badArguments;
    return kInvalidArgument;
  }
  // The holder gets a reference of its own, which the caller has to release. A holder already set
  // is kept.
  if (m_leftObject != nullptr && ref->holder == nullptr) {
    m_leftObject->AddRef();
    ref->holder = m_leftObject;
  }
  if (m_failAt[Index(slot)] != 0 && m_calls[Index(slot)] == m_failAt[Index(slot)]) {
    return m_oneOffFailures[Index(slot)];
  }
  return m_failures[Index(slot)];
}

tova::result_code_t FakeBinarySerializer::GetSerializedSize(tova::SerObjRef* ref, uint64_t* options,
                                                            uint32_t* size, uint32_t flags) {
  tova::result_code_t result =
      Enter(Slot::kGetSerializedSize, ref, options, size != nullptr && flags == 0);
  if (result < 0) return result;
  FakeRecord record;
  result = ReadRecord(*ref, record);
  if (result < 0) return result;
  *size = static_cast<uint32_t>(Encode(record).size());
  return 0;
}

tova::result_code_t FakeBinarySerializer::Serialize(tova::SerObjRef* ref, void* reserved,
                                                    uint64_t* options, tova::SerByteRange* out,
                                                    uint32_t flags) {
  tova::result_code_t result =
      Enter(Slot::kSerialize, ref, options, reserved == nullptr && out != nullptr && flags == 0);
  if (result < 0) return result;
  FakeRecord record;
  result = ReadRecord(*ref, record);
  if (result < 0) return result;
  const std::vector<uint8_t> bytes = Encode(record);
  const size_t room = static_cast<size_t>(out->end - out->begin);
  // The room must match exactly: for a record of 40 bytes, 39 give kBufferTooSmall and 41 give
  // kInvalidSize.
  if (room < bytes.size()) return kBufferTooSmall;
  if (room > bytes.size()) return kInvalidSize;
  if (!bytes.empty()) std::memcpy(out->begin, bytes.data(), bytes.size());
  return 0;
}

tova::result_code_t FakeBinarySerializer::Deserialize(tova::SerObjRef* ref, uint64_t* options,
                                                      const tova::SerConstByteRange* in,
                                                      uint32_t flags) {
  tova::result_code_t result = Enter(Slot::kDeserialize, ref, options, in != nullptr && flags == 0);
  // Noted even when Enter refused or failed the call. Only the two pointers are kept, not the
  // bytes.
  if (in != nullptr) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastInput = *in;
  }
  if (result < 0) return result;
  // A single null end is refused. Two null ends pass as an empty range, which Decode then finds
  // truncated, so the result is kMalformedInput.
  if (in->end < in->begin || (in->begin == nullptr) != (in->end == nullptr)) {
    return kInvalidArgument;
  }
  FakeRecord record;
  try {
    record = Decode(in->begin, static_cast<size_t>(in->end - in->begin));
  } catch (const std::runtime_error&) {
    return kMalformedInput;
  }
  return WriteRecord(record, *ref);
}

// Stays in force for later calls of the slot until another code replaces it; 0 lets them through
// again.
void FakeBinarySerializer::FailWith(Slot slot, tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failures[Index(slot)] = code;
}

void FakeBinarySerializer::FailCallNumber(Slot slot, size_t n, tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Counts from now: with 3 calls made, n = 2 sets 5, and only the fifth call fails. 0 turns it
  // off.
  m_failAt[Index(slot)] = n == 0 ? 0 : m_calls[Index(slot)] + n;
  m_oneOffFailures[Index(slot)] = code;
}

// Takes no reference, so the object must live as long as it is set here; null ends the setting.
void FakeBinarySerializer::LeaveObject(tova::IObject* object) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_leftObject = object;
}

size_t FakeBinarySerializer::Calls(Slot slot) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls[Index(slot)];
}

size_t FakeBinarySerializer::BadArguments() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_badArguments;
}

tova::SerConstByteRange FakeBinarySerializer::LastInput() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastInput;
}

// Decode reads this layout back in the same order, so a change here needs the same change there. A
// field is its name, type and flags, then the value; a vector has its count before the texts. A
// UInt32 field named "id" takes 6 + 4 + 4 + 4 = 18 bytes.
std::vector<uint8_t> FakeBinarySerializer::Encode(const FakeRecord& record) {
  std::vector<uint8_t> out;
  PutNumber(out, record.typeId, 8);
  PutText(out, record.typeName);
  PutNumber(out, record.size, 8);
  PutNumber(out, record.fields.size(), 4);
  for (const FakeField& field : record.fields) {
    PutText(out, field.name);
    PutNumber(out, field.type, 4);
    PutNumber(out, field.flags, 4);
    if (field.flags == FakeField::kVectorFlag) {
      PutNumber(out, field.texts.size(), 4);
      for (const std::string& text : field.texts) PutText(out, text);
    } else if (field.type == tova::kSerTypeString8) {
      PutText(out, field.text);
    } else {
      PutNumber(out, field.number, field.type == tova::kSerTypeUInt32 ? 4 : 8);
    }
  }
  return out;
}

// Throws std::runtime_error for input it cannot accept; Deserialize turns that into
// kMalformedInput, while a direct caller has to catch it.
FakeRecord FakeBinarySerializer::Decode(const uint8_t* data, size_t size) {
  Reader reader(data, size);
  FakeRecord record;
  record.typeId = reader.Number(8);
  record.typeName = reader.Text();
  record.size = reader.Number(8);
  const uint64_t count = reader.Number(4);
  if (count > kMaxFields) throw std::runtime_error("fake serializer: too many fields");
  for (uint64_t i = 0; i < count; ++i) {
    FakeField field;
    field.name = reader.Text();
    field.type = static_cast<uint32_t>(reader.Number(4));
    field.flags = static_cast<uint32_t>(reader.Number(4));
    if (field.flags == FakeField::kVectorFlag && field.type == tova::kSerTypeString8) {
      const uint64_t texts = reader.Number(4);
      // The count needs no limit of its own: each text reads at least its 4-byte length, so a
      // false count runs out of input and throws.
      for (uint64_t t = 0; t < texts; ++t) field.texts.push_back(reader.Text());
    } else if (field.flags != 0) {
      throw std::runtime_error("fake serializer: unknown field flags");
    } else if (field.type == tova::kSerTypeString8) {
      field.text = reader.Text();
    } else if (field.type == tova::kSerTypeUInt32 || field.type == tova::kSerTypeUInt64) {
      field.number = reader.Number(field.type == tova::kSerTypeUInt32 ? 4 : 8);
    } else {
      throw std::runtime_error("fake serializer: unknown type code");
    }
    record.fields.push_back(std::move(field));
  }
  // A record must use up its input, so a range given too long is refused as well.
  if (!reader.AtEnd()) throw std::runtime_error("fake serializer: bytes after the record");
  return record;
}

std::vector<uint8_t> FakeBinarySerializer::VerdictChangeResponseBytes(uint32_t actions) {
  FakeRecord record;
  record.typeId = 0x4ad2c081;
  record.typeName = "VerdictChangeResponse";
  // The size of the described object, one UInt32, and not the number of bytes returned.
  record.size = 4;
  record.fields.push_back({"actions", tova::kSerTypeUInt32, actions, {}});
  return Encode(record);
}

// Looks the fields up by name, so their order is free and extra ones are ignored; a missing one
// throws std::out_of_range. The type id is passed on as read, without a check here.
DecodedVerdictChangeRequest FakeBinarySerializer::DecodeVerdictChangeRequest(const uint8_t* data,
                                                                             size_t size) {
  const FakeRecord record = Decode(data, size);
  DecodedVerdictChangeRequest request;
  request.typeId = record.typeId;
  request.detectName = record.Field("detect_name").text;
  request.recType = static_cast<uint32_t>(record.Field("rec_type").number);
  request.recId = record.Field("rec_id").number;
  request.recRevision = record.Field("rec_revision").number;
  return request;
}

}  // namespace fake_host
