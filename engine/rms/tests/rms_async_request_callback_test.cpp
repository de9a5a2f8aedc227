/*
 * Tests the object that receives the answer of an async request and keeps it until GetOutcome is
 * called. Each completion stores its result code, but the response bytes change only on success,
 * so result and response can come from different completions. The tests also cover its reference
 * counting, its interface ids and its count among the module's live objects.
 */
#include "engine/rms/rms_async_request_callback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tova/object/module_object_counter.h"
#include "tova/object/object_ptr.h"
#include "tova/tests/allocation_failure.h"

namespace ostrel {
namespace mardel {
namespace rms {
namespace {

using Bytes = std::vector<uint8_t>;

tova::types::vector_t<uint8_t> Framework(const Bytes& bytes) {
  tova::types::vector_t<uint8_t> out;
  out.append(bytes.data(), bytes.data() + bytes.size());
  return out;
}

class RmsAsyncRequestCallbackTest : public ::testing::Test {
 protected:
  // Declared before the callback so that the count is read before the object exists.
  const uint32_t objectsAtStart = tova::ModuleObjectCounter::Value();
  tova::ObjectPtr<RmsAsyncRequestCallbackObject> callback =
      tova::ObjectPtr<RmsAsyncRequestCallbackObject>::Adopt(
          tova::MakeObject<RmsAsyncRequestCallback>());
};

TEST_F(RmsAsyncRequestCallbackTest, CountsAsALiveObjectAndAnswersItsTwoIds) {
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), objectsAtStart + 1);
  for (tova::iid_t iid : {tova::iid_t{0}, qarn::IAsyncRequestCallback::IID}) {
    void* out = nullptr;
    EXPECT_EQ(callback->QueryInterface(iid, &out), tova::sOk);
    EXPECT_EQ(out, static_cast<qarn::IAsyncRequestCallback*>(callback->Primary()));
    // A successful query adds a reference, which is given back here to keep the counts below at 2
    // and 1.
    static_cast<qarn::IAsyncRequestCallback*>(out)->Release();
  }
  // Starts as a non-null pointer, so the null seen afterwards proves that a failed query clears
  // it.
  void* out = &out;
  EXPECT_EQ(callback->QueryInterface(0x12345678, &out), tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(callback->AddRef(), 2u);
  EXPECT_EQ(callback->Release(), 1u);
  callback.reset();
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), objectsAtStart);
}

TEST_F(RmsAsyncRequestCallbackTest, KeepsTheLastSuccessfulAnswerAndTheLastResult) {
  EXPECT_EQ(callback->GetOutcome().result, tova::eNotInitialized);
  struct Step {
    int32_t result;
    Bytes sent;
    int32_t storedResult;
    Bytes stored;
  };
  // The steps run on one callback and build on each other. A result of 1 counts as success, so its
  // empty answer replaces the stored {1, 2, 3}, while eNotFound before it left those bytes alone.
  const Step steps[] = {
      {0, {1, 2, 3}, 0, {1, 2, 3}},
      {tova::eNotFound, {9}, tova::eNotFound, {1, 2, 3}},  // a failure keeps the answer
      {1, {}, 1, {}},                                      // an empty answer empties it
      {0, {7}, 0, {7}},
  };
  for (const Step& step : steps) {
    const auto bytes = Framework(step.sent);
    EXPECT_EQ(callback->OnRequestCompleted(step.result, &bytes), tova::sOk);
    const auto outcome = callback->GetOutcome();
    EXPECT_EQ(outcome.result, step.storedResult);
    EXPECT_EQ(outcome.response, step.stored);
  }
  // A success with a null vector is taken as an empty answer and removes the 7 stored by the last
  // step.
  EXPECT_EQ(callback->OnRequestCompleted(0, nullptr), tova::sOk);
  EXPECT_TRUE(callback->GetOutcome().response.empty());
}

TEST_F(RmsAsyncRequestCallbackTest, AFailedCopyStoresOutOfMemoryAndKeepsTheAnswer) {
  const auto first = Framework({5, 6});
  callback->OnRequestCompleted(0, &first);
  const auto second = Framework({1, 2, 3, 4});
  // Armed only after both vectors are built, so the allocation that fails is the callback's own
  // copy. The caller still gets sOk; the failure is visible in the outcome alone.
  allocation_failure::Arm(1);
  EXPECT_EQ(callback->OnRequestCompleted(0, &second), tova::sOk);
  allocation_failure::Disarm();
  const auto outcome = callback->GetOutcome();
  EXPECT_EQ(outcome.result, tova::eOutOfMemory);
  EXPECT_EQ(outcome.response, (Bytes{5, 6}));
}

}  // namespace
}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
