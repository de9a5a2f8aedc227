// Fake host binary serializer: walks the descriptor it is handed (type id, name, size, field
// table with type codes 18, 19 and 33, and 33 with flag 0x2000 for a framework vector of texts
// reached through the entry's element helper) and reads or writes the record only at the field
// offsets, so a record whose layout disagrees with its descriptor fails. Its encoding is its
// own: little-endian numbers and length-prefixed texts. Any slot can fail with a chosen code,
// and each call can leave a counted object in the reference's slot. Tests decode what it
// wrote and build the bytes it reads. Test support only; thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_BINARY_SERIALIZER_H_
#define TESTING_FAKE_HOST_FAKE_BINARY_SERIALIZER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host_api/tova/ibinary_serializer.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

// A record as the fake encodes it.
struct FakeField {
  static constexpr uint32_t kVectorFlag = 0x2000;

  std::string name;
  uint32_t type = 0;                 // 18 uint32, 19 uint64, 33 narrow framework string
  uint64_t number = 0;               // types 18 and 19
  std::string text;                  // type 33
  uint32_t flags = 0;                // 0, or kVectorFlag with type 33
  std::vector<std::string> texts{};  // type 33 with kVectorFlag, in vector order
};

struct FakeRecord {
  uint64_t typeId = 0;
  std::string typeName;
  uint64_t size = 0;
  std::vector<FakeField> fields;

  // The field of that name; throws std::out_of_range when there is none.
  const FakeField& Field(const std::string& name) const;
};

// A verdict-change request as a test reads it from the serialized bytes.
struct DecodedVerdictChangeRequest {
  uint64_t typeId = 0;
  std::string detectName;
  uint32_t recType = 0;
  uint64_t recId = 0;
  uint64_t recRevision = 0;
};

class FakeBinarySerializer : public FakeObject<tova::IBinarySerializer2> {
 public:
  enum class Slot { kSerialize, kGetSerializedSize, kDeserialize };
  // Answer of Deserialize for bytes it cannot read or that do not match the descriptor.
  static constexpr tova::result_code_t kMalformedInput =
      static_cast<tova::result_code_t>(0x8000005c);

  FakeBinarySerializer() = default;
  FakeBinarySerializer(const FakeBinarySerializer&) = delete;
  FakeBinarySerializer& operator=(const FakeBinarySerializer&) = delete;

  // A wrong argument (null reference, descriptor or record, an options word not 0, a non-zero
  // flag or reserved argument) answers eInvalidArgument; a descriptor field the fake cannot
  // read answers eInvalidArgument (bad size or offset) or eNotSupported (type code, flags).
  // Serialize needs exactly the size GetSerializedSize reported.
  tova::result_code_t Serialize(tova::SerObjRef* ref, void* reserved, uint64_t* options,
                                tova::SerByteRange* out, uint32_t flags) override;
  tova::result_code_t GetSerializedSize(tova::SerObjRef* ref, uint64_t* options, uint32_t* size,
                                        uint32_t flags) override;
  tova::result_code_t Deserialize(tova::SerObjRef* ref, uint64_t* options,
                                  const tova::SerConstByteRange* in, uint32_t flags) override;

  // Calls of `slot` fail with `code` before doing anything; 0 lifts the failure.
  void FailWith(Slot slot, tova::result_code_t code);
  // Only the n-th call of `slot` from now on (1 = the next) fails with `code`.
  void FailCallNumber(Slot slot, size_t n, tova::result_code_t code);
  // Every call that finds the reference's slot empty puts `object` there with one reference
  // (null stops it).
  void LeaveObject(tova::IObject* object);

  size_t Calls(Slot slot) const;
  size_t BadArguments() const;
  // The input range of the last Deserialize, as passed.
  tova::SerConstByteRange LastInput() const;

  // Reads the record of `ref` through its descriptor, as Serialize does; the walker's answer
  // (eInvalidArgument, eNotSupported, or a failing element helper's code).
  static tova::result_code_t Read(const tova::SerObjRef& ref, FakeRecord& record);

  static std::vector<uint8_t> Encode(const FakeRecord& record);
  // Throws std::runtime_error for bytes that are not one whole record.
  static FakeRecord Decode(const uint8_t* data, size_t size);
  static FakeRecord Decode(const std::vector<uint8_t>& bytes) {
    return Decode(bytes.data(), bytes.size());
  }

  // Bytes of a VerdictChangeResponse holding `actions`, as Deserialize reads them.
  static std::vector<uint8_t> VerdictChangeResponseBytes(uint32_t actions);
  static DecodedVerdictChangeRequest DecodeVerdictChangeRequest(const uint8_t* data, size_t size);

 private:
  static size_t Index(Slot slot) { return static_cast<size_t>(slot); }
  // Counts the call, checks the common arguments, applies the failure and leaves the object.
  tova::result_code_t Enter(Slot slot, tova::SerObjRef* ref, const uint64_t* options,
                            bool argumentsOk);

  mutable std::mutex m_mutex;
  std::array<tova::result_code_t, 3> m_failures{};
  std::array<size_t, 3> m_failAt{};  // call count at which the one-off failure hits
  std::array<tova::result_code_t, 3> m_oneOffFailures{};
  std::array<size_t, 3> m_calls{};
  size_t m_badArguments = 0;
  tova::IObject* m_leftObject = nullptr;
  tova::SerConstByteRange m_lastInput;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_BINARY_SERIALIZER_H_
