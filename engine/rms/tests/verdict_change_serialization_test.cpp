/*
 * Runs SerializeRequest and DeserializeResponse against a fake serializer, checking the bytes and
 * values, the exceptions raised on failure and the release of object references. The fake decodes
 * the request bytes itself, so the comparison covers what the descriptor exposed, not just what
 * went in. The reference count checks in TearDown apply to every test here.
 */
#include "engine/rms/verdict_change_serialization.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/fake_host/fake_binary_serializer.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/exception_result.h"

namespace ostrel {
namespace mardel {
namespace rms {
namespace {

using fake_host::FakeBinarySerializer;
using qarn::change_verdict::VerdictChangeRequest;
using Slot = FakeBinarySerializer::Slot;

// The code injected into the fake; it has to reach the exception unchanged.
constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);

class CountedObject : public fake_host::FakeObject<tova::IObject> {};

class VerdictChangeSerializationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(serializer.RefCount(), 0);
    EXPECT_EQ(serializer.BadArguments(), 0u);
    EXPECT_EQ(left.RefCount(), 0);
  }

  FakeBinarySerializer serializer;
  CountedObject left;
};

TEST_F(VerdictChangeSerializationTest, RequestBytesCarryEveryFieldThroughTheDescriptor) {
  // The last id needs all 64 bits and has the top one set, so a cut to 32 bits would show.
  const struct {
    std::string name;
    uint64_t id;
  } cases[] = {{"r1", 0}, {std::string(40, 'n'), 0}, {"", 0xba7816bf8f01cfea}};
  for (const auto& c : cases) {
    const VerdictChangeRequest check{tova::string8_t(c.name), 3, c.id, 0};
    const tova::types::vector_t<uint8_t> bytes = SerializeRequest(check, &serializer);
    EXPECT_FALSE(bytes.allocator());
    EXPECT_EQ(bytes.capacity(), bytes.size());
    const auto decoded =
        FakeBinarySerializer::DecodeVerdictChangeRequest(bytes.data(), bytes.size());
    // Written as a literal, not as kTypeId, so that a change to the constant fails here.
    EXPECT_EQ(decoded.typeId, 0x238e6f1cu);
    EXPECT_EQ(decoded.detectName, c.name);
    EXPECT_EQ(decoded.recType, 3u);
    EXPECT_EQ(decoded.recId, c.id);
    EXPECT_EQ(decoded.recRevision, 0u);
  }
}

TEST_F(VerdictChangeSerializationTest, ResponseActionsComeFromTheSerializer) {
  // The value 0xffffffff shows that bits outside VerdictAction come back unmasked.
  for (uint32_t actions : {0u, 2u, 4u, 0xffffffffu}) {
    const std::vector<uint8_t> bytes = FakeBinarySerializer::VerdictChangeResponseBytes(actions);
    EXPECT_EQ(DeserializeResponse(bytes.data(), bytes.data() + bytes.size(), &serializer), actions);
  }
  // Empty input goes to the serializer as given; its answer decides.
  const uint8_t byte = 0;
  try {
    DeserializeResponse(&byte, &byte, &serializer);
    // Reached only when the call returned normally. The failure is not fatal, so the pointer
    // checks below still run.
    ADD_FAILURE() << "no exception";
  } catch (const tova::CheckResultFailedException& e) {
    EXPECT_EQ(tova::GetExceptionResult(e), FakeBinarySerializer::kMalformedInput);
  }
  EXPECT_EQ(serializer.LastInput().begin, &byte);
  EXPECT_EQ(serializer.LastInput().end, &byte);
}

TEST_F(VerdictChangeSerializationTest, FailedCallsRaiseTheirCodeAtTheirLineAndReleaseTheSlot) {
  const struct {
    Slot slot;
    // The value expected from e.line(); it tells which of the serializer calls raised the
    // exception.
    int32_t line;
    bool serializing;
  } cases[] = {
      {Slot::kGetSerializedSize, 25, true},
      {Slot::kSerialize, 34, true},
      {Slot::kDeserialize, 57, false},
  };
  const VerdictChangeRequest check{tova::string8_t(std::string(40, 'n')), 3, 0, 0};
  const std::vector<uint8_t> answer = FakeBinarySerializer::VerdictChangeResponseBytes(4);
  // Set once for the whole loop. The count is checked after each failure, so a reference kept on
  // an exception path shows in the case that caused it.
  serializer.LeaveObject(&left);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    serializer.FailWith(c.slot, kInvalidArgument);
    try {
      if (c.serializing) {
        SerializeRequest(check, &serializer);
      } else {
        DeserializeResponse(answer.data(), answer.data() + answer.size(), &serializer);
      }
      ADD_FAILURE() << "no exception";
    } catch (const tova::CheckResultFailedException& e) {
      EXPECT_EQ(tova::GetExceptionResult(e), kInvalidArgument);
      EXPECT_STREQ(e.file(), "source/component/private_include/tova_serialization");
      EXPECT_EQ(e.line(), c.line);
    }
    EXPECT_EQ(left.RefCount(), 0);
    // Code 0 takes the failure back, so the next case starts with only its own slot failing.
    serializer.FailWith(c.slot, 0);
  }
}

TEST_F(VerdictChangeSerializationTest, AnObjectLeftInTheSlotIsReleasedOnceAfterTheLastCall) {
  serializer.LeaveObject(&left);
  const VerdictChangeRequest check{tova::string8_t("r1"), 3, 0, 0};
  const auto bytes = SerializeRequest(check, &serializer);
  // One request costs one size query and one write.
  EXPECT_EQ(serializer.Calls(Slot::kGetSerializedSize), 1u);
  EXPECT_EQ(serializer.Calls(Slot::kSerialize), 1u);
  EXPECT_EQ(left.RefCount(), 0);
  const std::vector<uint8_t> answer = FakeBinarySerializer::VerdictChangeResponseBytes(2);
  EXPECT_EQ(DeserializeResponse(answer.data(), answer.data() + answer.size(), &serializer), 2u);
  EXPECT_EQ(left.RefCount(), 0);
}

}  // namespace
}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
