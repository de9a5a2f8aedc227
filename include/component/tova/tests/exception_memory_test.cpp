// Running out of memory at every step of building an exception or setting a property.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

#include "testing/fake_host/fake_object.h"
#include "tova/datetime/time_system_error.h"
#include "tova/rtl/error_handling/bad_query_interface_exception.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/error_handling/get_interface_exception.h"
#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/error_handling/result_code_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/tests/allocation_failure.h"

namespace {

using tova::string16_t;
using tova::string8_t;

constexpr tova::source_location kHere{"exception_memory", 9};
// Bound on the tries per build: if n = 64 still fails, the tests report it and don't loop for
// ever.
constexpr size_t kMaxSteps = 64;

// Host allocator whose blocks bypass the raw-allocation seam, so that the two kinds of
// failure can be driven apart. Fails the n-th Alloc on request.
class CountingAllocator : public fake_host::FakeObject<tova::IAllocator> {
 public:
  // Counts m_failAt down. Armed with 3, two calls succeed and the third returns null; the counter
  // is then 0, so later calls succeed again. A failed call isn't counted in m_live.
  void* Alloc(size_t size) override {
    if (m_failAt != 0 && --m_failAt == 0) return nullptr;
    ++m_live;
    // A zero-size request still asks for one byte, because malloc(0) may return null and would
    // then look like a failure.
    return __real_malloc(size == 0 ? 1 : size);
  }
  void* Realloc(void*, size_t) override { return nullptr; }
  void Free(void* block) override {
    // Leaves before the decrement, since Alloc never counted a null pointer.
    if (block == nullptr) return;
    --m_live;
    __real_free(block);
  }
  void FailAllocNumber(size_t n) { m_failAt = n; }
  // The armed failure has not been reached yet.
  bool FailurePending() const { return m_failAt != 0; }
  int Live() const { return m_live; }

 private:
  size_t m_failAt = 0;
  int m_live = 0;
};

using Build = std::function<void(CountingAllocator&)>;

// One way of making an exception. build must also destroy all it makes before it returns, because
// FailEachStep then expects no live block and no reference.
struct Case {
  const char* name;
  size_t rawSteps;  // raw allocations the build makes at least (context, texts, values, array)
  Build build;
};

// Throws and catches `make()`'s exception as a throw site and a handler would.
template <typename Make>
void ThrowAndCatch(Make make) {
  // The handler takes tova::exception, so a std::bad_alloc raised while make() runs leaves this
  // function and reaches FailEachStep.
  try {
    throw make();
  } catch (const tova::exception& e) {
    (void)e.existing_context();
  }
}

// 51 characters, more than the 23 a message can hold in place, so storing it takes a block of its
// own and adds a step that can fail.
const std::string kLongMessage = "a message too long for the place inside the context";

std::vector<Case> Cases() {
  using VersionInfo = tova::property_info<tova::property_keys::Version>;
  return {
      {"exception", 2,
       [](CountingAllocator&) {
         ThrowAndCatch([] { return tova::exception(kHere, kLongMessage, 3); });
       }},
      {"exception with a version property", 4,
       [](CountingAllocator& a) {
         ThrowAndCatch([&a] {
           return tova::exception(
               kHere, kLongMessage,
               VersionInfo{string8_t("1.2.3.a-very-long-version", tova::abi_v1_allocator(&a))});
         });
       }},
      {"GetInterfaceException", 5,
       [](CountingAllocator&) {
         ThrowAndCatch([] { return tova::GetInterfaceException(kHere, 5, 0, tova::eNotFound); });
       }},
      {"BadQueryInterfaceException", 3,
       [](CountingAllocator&) {
         ThrowAndCatch([] { return tova::BadQueryInterfaceException(kHere, 5); });
       }},
      {"ResultCodeException", 3,
       [](CountingAllocator& a) {
         ThrowAndCatch([&a] {
           return tova::ResultCodeException(
               kHere, tova::eNotFound,
               string16_t(u"a description on the heap", tova::abi_v1_allocator(&a)));
         });
       }},
      {"SystemException", 3,
       [](CountingAllocator& a) {
         ThrowAndCatch([&a] {
           return tova::SystemException(kHere, tova::eAccessDenied,
                                        string16_t(u"system text", tova::abi_v1_allocator(&a)));
         });
       }},
      {"CheckResultFailedException, narrow", 4,
       [](CountingAllocator&) {
         ThrowAndCatch([] {
           return tova::CheckResultFailedException(kHere, kLongMessage, tova::eNotImplemented);
         });
       }},
      {"CheckResultFailedException, UTF-16", 3,
       [](CountingAllocator& a) {
         ThrowAndCatch([&a] {
           return tova::CheckResultFailedException(
               kHere, tova::eNotImplemented,
               string16_t(u"a description on the heap", tova::abi_v1_allocator(&a)));
         });
       }},
      {"CheckFailedException, narrow", 1,
       [](CountingAllocator&) {
         ThrowAndCatch([] { return tova::CheckFailedException(kHere, "a narrow check text"); });
       }},
      {"TimeSystemError", 3,
       [](CountingAllocator& a) {
         // The text is allocated inside the build but ahead of the throw, so its failure is one of
         // the steps too. The lambda can hold it by reference because ThrowAndCatch returns before
         // it is destroyed.
         const string16_t text(u"Cannot convert time to calendar representation",
                               tova::abi_v1_allocator(&a));
         ThrowAndCatch(
             [&] { return tova::datetime::TimeSystemError(kHere, tova::eInvalidArgument, text); });
       }},
      {"copy of a CheckResultFailedException", 3,
       [](CountingAllocator& a) {
         const tova::CheckResultFailedException source(
             kHere, tova::eNotFound,
             string16_t(u"a description on the heap", tova::abi_v1_allocator(&a)));
         ThrowAndCatch([&] { return tova::CheckResultFailedException(source); });
       }},
  };
}

// Runs `build` with the n-th allocation failing, n = 1, 2, ... until it succeeds; every
// failure must be std::bad_alloc with nothing left allocated or referenced.
template <typename FailNth, typename Disarm>
void FailEachStep(const Case& c, FailNth failNth, Disarm disarm, size_t* failures) {
  CountingAllocator allocator;
  // A build with k allocations fails for n = 1 to k and succeeds at n = k + 1, where the armed
  // failure isn't reached. With k = 4, *failures ends at 4 and the function returns at n = 5.
  for (size_t n = 1; n <= kMaxSteps; ++n) {
    SCOPED_TRACE(n);
    bool built = false;
    // Armed last, after SCOPED_TRACE has made its own strings, so that the count starts with the
    // build.
    failNth(allocator, n);
    try {
      c.build(allocator);
      built = true;
    } catch (const std::bad_alloc&) {
      ++*failures;
    }
    // Disarmed before the checks, as gtest allocates when it reports and an armed failure could
    // hit it. The result tells whether the failure was still waiting.
    const bool unused = disarm(allocator);
    EXPECT_EQ(allocation_failure::LiveTrackedBlocks(), 0u);
    EXPECT_EQ(allocator.Live(), 0);
    EXPECT_EQ(allocator.RefCount(), 0);
    if (built) {
      // A build that succeeds with the failure used up has swallowed a null allocation.
      EXPECT_TRUE(unused) << "built although allocation " << n << " failed";
      return;
    }
  }
  ADD_FAILURE() << "never built";
}

TEST(ExceptionMemoryTest, RawAllocationFailureAtEachStepIsBadAllocWithNothingLeft) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    size_t failures = 0;
    FailEachStep(
        c, [](CountingAllocator&, size_t n) { allocation_failure::Arm(n); },
        [](CountingAllocator&) {
          allocation_failure::Disarm();
          return allocation_failure::FailureUnused();
        },
        &failures);
    // Guards against a seam that doesn't fire: a build would then succeed at n = 1 and
    // FailEachStep would pass without having tried a failure.
    EXPECT_GE(failures, c.rawSteps);
  }
}

TEST(ExceptionMemoryTest, HostAllocatorFailureAtEachStepIsBadAllocWithNothingLeft) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Not compared with a minimum, as some builds ignore the allocator: GetInterfaceException
    // succeeds at n = 1 with no failure.
    size_t failures = 0;
    FailEachStep(
        c, [](CountingAllocator& a, size_t n) { a.FailAllocNumber(n); },
        [](CountingAllocator& a) {
          // Has to be read before FailAllocNumber(0), which clears the counter that FailurePending
          // looks at.
          const bool unused = a.FailurePending();
          a.FailAllocNumber(0);
          return unused;
        },
        &failures);
  }
}

uint32_t Number(const tova::detail::PropertyRecord& record) {
  uint32_t value;
  // The value is reached through an untyped pointer, so its four bytes are copied out. This fits
  // the 32-bit integer kinds, not a string value.
  std::memcpy(&value, record.value.value, sizeof(value));
  return value;
}

TEST(PropertyMemoryTest, FailedGrowthKeepsTheOldArrayAndRecords) {
  tova::detail::PropertyList list;
  // Keys a to d get the values 0 to 3 and fill the array, so that the fifth key below has to grow
  // it.
  for (uint32_t i = 0; i < 4; ++i) tova::detail::SetProperty(list, std::string(1, 'a' + i), i, i);
  const tova::detail::PropertyRecord* array = list.data();
  for (size_t n = 1;; ++n) {
    ASSERT_LE(n, kMaxSteps);
    allocation_failure::Arm(n);
    try {
      tova::detail::SetProperty(list, "e", 4u, 4);
    } catch (const std::bad_alloc&) {
      allocation_failure::Disarm();
      // The list still owns its four values here, so the zero covers just what the failed call
      // allocated.
      EXPECT_EQ(allocation_failure::LiveTrackedBlocks(), 0u);
      ASSERT_EQ(list.size(), 4u);
      EXPECT_EQ(list.data(), array);
      for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Number(list[i]), i);
      continue;
    }
    allocation_failure::Disarm();
    EXPECT_GT(n, 2u);  // the value block and the array could each fail
    break;
  }
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list.capacity(), 8u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Number(list[i]), i);
}

TEST(PropertyMemoryTest, FailedReplacementKeepsTheOldValue) {
  CountingAllocator allocator;
  {
    tova::detail::PropertyList list;
    tova::detail::SetProperty(list, "tova.iid", 1u, 0x7b884055);
    tova::detail::SetStringProperty(
        list, "tova.version",
        string8_t("the first version text", tova::abi_v1_allocator(&allocator)), 0xe6979d2f);
    const void* oldNumber = list[0].value.value;

    // Replacing a value needs a new block even for a number of the same size. The old block must
    // be kept until the new one exists.
    allocation_failure::Arm(1);
    EXPECT_THROW(tova::detail::SetProperty(list, "tova.iid", 2u, 0x7b884055), std::bad_alloc);
    allocation_failure::Disarm();
    // Has no host allocator and is built before arming, so the raw failure hits SetStringProperty
    // itself.
    const string8_t shortText("short");
    allocation_failure::Arm(1);
    EXPECT_THROW(tova::detail::SetStringProperty(list, "tova.version", shortText, 0xe6979d2f),
                 std::bad_alloc);
    allocation_failure::Disarm();
    // Built before arming, so that the failing Alloc is the one for the copy that
    // SetStringProperty would store.
    const string8_t replacement("the second version text", tova::abi_v1_allocator(&allocator));
    allocator.FailAllocNumber(1);
    EXPECT_THROW(tova::detail::SetStringProperty(list, "tova.version", replacement, 0xe6979d2f),
                 std::bad_alloc);

    EXPECT_EQ(allocation_failure::LiveTrackedBlocks(), 0u);
    EXPECT_EQ(list[0].value.value, oldNumber);
    EXPECT_EQ(Number(list[0]), 1u);
    EXPECT_EQ(static_cast<const string8_t*>(list[1].value.value)->view(), "the first version text");
    EXPECT_EQ(allocator.Live(), 2);      // stored text and the replacement
    EXPECT_EQ(allocator.RefCount(), 2);  // the same two
  }
  // Checked once the scope has destroyed the list and the replacement. The allocator is declared
  // outside it because their texts return their blocks to it.
  EXPECT_EQ(allocator.Live(), 0);
  EXPECT_EQ(allocator.RefCount(), 0);
}

}  // namespace
