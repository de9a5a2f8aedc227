/*
 * Tests looking up a service through a locator. A found service comes back with a reference that
 * the caller must release, and a failed lookup throws an exception whose properties say what was
 * asked for and why it failed. The tests use a fresh fake host per lookup and finish by checking
 * that its references balance.
 */
#include "tova/rtl/objclient.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/fake_host/fake_host.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/result_codes.h"

namespace {

using tova::detail::PropertyKind;

TEST(GetInterfaceTest, FoundServiceComesWithOneReferenceForTheCaller) {
  fake_host::FakeHost host;
  tova::IAllocator* allocator = tova::GetInterface<tova::IAllocator>(host.locator.AsPrimary());
  EXPECT_EQ(allocator, host.allocator.AsPrimary());
  // This count is the caller's own reference, which the Release below gives back.
  EXPECT_EQ(host.allocator.RefCount(), 1);
  allocator->Release();
  ASSERT_EQ(host.locator.LookupLog().size(), 1u);
  EXPECT_EQ(host.locator.LookupLog()[0].iid, tova::IAllocator::IID);
  EXPECT_EQ(host.locator.LookupLog()[0].serviceKey, 0u);
  EXPECT_TRUE(host.Balanced());
}

TEST(GetInterfaceTest, FailedLookupThrowsWithIidServiceKeyAndResultInThatOrder) {
  struct Row {
    const char* name;
    bool nullLocator;
    tova::result_code_t answer;  // 0: the locator answers sOk without an interface
    tova::result_code_t expected;
  } const rows[] = {
      {"refused", false, tova::eNotFound, tova::eNotFound},
      {"other failure", false, tova::eInterfaceNotSupported, tova::eInterfaceNotSupported},
      {"success without interface", false, 0, tova::eUnexpected},
      {"no locator", true, 0, tova::eInvalidArgument},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake_host::FakeHost host;
    constexpr tova::iid_t kIid = 0x6ef3329b;
    if (row.answer != 0) {
      host.locator.FailWith(kIid, row.answer, 3);
    } else {
      // Registering a null service makes the locator report success without a pointer, which must
      // surface as eUnexpected. The row with a null locator also passes here, but its registration
      // is never consulted.
      host.locator.Register(kIid, nullptr, 3);
    }
    tova::IServiceLocator* locator = row.nullLocator ? nullptr : host.locator.AsPrimary();
    // Without this flag a lookup that returned normally would skip every check in the handler and
    // pass.
    bool caught = false;
    try {
      tova::GetInterface(locator, kIid, 3);
    } catch (const tova::GetInterfaceException& e) {
      caught = true;
      EXPECT_STREQ(e.file(), "include/component/tova/rtl/objclient");
      // The expected location is written out literally, so a change to it in the implementation
      // has to be repeated here.
      EXPECT_EQ(e.line(), 103);
      EXPECT_EQ(e.existing_context()->message.view(), "Can't get interface");
      const auto& properties = e.existing_context()->properties;
      ASSERT_EQ(properties.size(), 3u);
      const char* keys[] = {"tova.iid", "tova.serviceKey", "tova.result"};
      const uint32_t values[] = {kIid, 3, static_cast<uint32_t>(row.expected)};
      // The result is stored as a signed value, unlike the id and the service key.
      const PropertyKind kinds[] = {PropertyKind::UInt32, PropertyKind::UInt32,
                                    PropertyKind::Int32};
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(properties[i].Key(), keys[i]);
        EXPECT_EQ(properties[i].Kind(), kinds[i]);
        uint32_t value;
        // Copying the raw bytes lets signed and unsigned properties be compared as the same 32-bit
        // pattern.
        std::memcpy(&value, properties[i].value.value, sizeof(value));
        EXPECT_EQ(value, values[i]);
      }
      EXPECT_EQ(tova::GetExceptionResult(e), row.expected);
    }
    EXPECT_TRUE(caught);
    EXPECT_TRUE(host.Balanced());
  }
}

}  // namespace
