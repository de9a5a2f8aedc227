// Loads the built libmardel.so (not the static libraries) and drives it through its exports.
#include <dlfcn.h>

#include <string>

#include "gtest/gtest.h"
#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"
#include "testing/fake_host/fake_host.h"
#include "tova/rtl/module_version.h"
#include "tova/rtl/result_codes.h"

namespace {

using GetObjectFactoryFn = tova::result_code_t (*)(tova::IServiceLocator*, tova::clsid_t,
                                                   tova::IObjectFactory**);
using CanUnloadModuleFn = tova::result_code_t (*)();

// UnknownClassIdsAndNullOutPointer covers the two sender ids, which the module answers as well.
constexpr tova::clsid_t kOwnClasses[] = {0x0b301cbf, 0xc8de99fc, 0x3ec85b27};

// Opens the module before each test and closes it afterwards, with a fake host whose allocator and
// reference counts show what the module left behind. Tests must release everything they got, since
// TearDown checks for leftovers.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = dlopen(MARDEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_module, nullptr) << dlerror();
    getFactory = reinterpret_cast<GetObjectFactoryFn>(dlsym(m_module, "tovaGetObjectFactory"));
    canUnload = reinterpret_cast<CanUnloadModuleFn>(dlsym(m_module, "tovaCanUnloadModule"));
    version = static_cast<const tova::ModuleVersionRecord*>(dlsym(m_module, "tovaModuleVersion"));
    ASSERT_NE(getFactory, nullptr);
    ASSERT_NE(canUnload, nullptr);
    ASSERT_NE(version, nullptr);
  }
  // GoogleTest calls this even when an ASSERT in SetUp stopped it, hence the null checks. The
  // unload and leak checks come before dlclose because canUnload points into the module's code.
  void TearDown() override {
    if (m_module == nullptr) return;
    if (canUnload != nullptr) {
      EXPECT_EQ(canUnload(), tova::sOk);
    }
    EXPECT_EQ(host.allocator.LiveBlocks(), 0u);
    EXPECT_TRUE(host.Balanced());
    dlclose(m_module);
  }

  // The first own class whose factory creates instances, or 0 while none is built.
  tova::clsid_t BuiltClass() {
    for (tova::clsid_t clsid : kOwnClasses) {
      tova::IObjectFactory* factory = nullptr;
      if (getFactory(host.locator.AsPrimary(), clsid, &factory) != tova::sOk) continue;
      void* out = nullptr;
      // Interface id 0 asks for the object's primary interface, which is why the result can be
      // released as an IObject.
      tova::result_code_t result = factory->CreateInstance(host.locator.AsPrimary(), 0, &out);
      if (result == tova::sOk) static_cast<tova::IObject*>(out)->Release();
      factory->Release();
      // Any code but eNotImplemented picks the class, so one whose creation fails for another
      // reason is still tested rather than skipped.
      if (result != tova::eNotImplemented) return clsid;
    }
    return 0;
  }

  fake_host::FakeHost host;
  GetObjectFactoryFn getFactory = nullptr;
  CanUnloadModuleFn canUnload = nullptr;
  const tova::ModuleVersionRecord* version = nullptr;

 private:
  void* m_module = nullptr;
};

TEST_F(ModuleTest, FactoriesAreDistinctAndUnloadWaitsForThem) {
  EXPECT_EQ(canUnload(), tova::sOk);
  for (tova::clsid_t clsid : kOwnClasses) {
    SCOPED_TRACE(clsid);
    tova::IObjectFactory* first = nullptr;
    tova::IObjectFactory* second = nullptr;
    ASSERT_EQ(getFactory(host.locator.AsPrimary(), clsid, &first), tova::sOk);
    ASSERT_EQ(getFactory(host.locator.AsPrimary(), clsid, &second), tova::sOk);
    EXPECT_NE(first, second);
    // Unloading is refused while a single factory lives: two, then one, give sFalse, and only the
    // second Release brings back sOk.
    EXPECT_EQ(canUnload(), tova::sFalse);
    first->Release();
    EXPECT_EQ(canUnload(), tova::sFalse);
    second->Release();
    EXPECT_EQ(canUnload(), tova::sOk);
  }
}

TEST_F(ModuleTest, UnknownClassIdsAndNullOutPointer) {
  for (tova::clsid_t clsid : {0u, 0x12345678u, 0x0854c37du, 0x1b622bd4u}) {
    // The pointer starts as a non-null dummy so that the null check below proves the module wrote
    // it.
    tova::IObjectFactory* factory = reinterpret_cast<tova::IObjectFactory*>(&host);
    tova::result_code_t result = getFactory(host.locator.AsPrimary(), clsid, &factory);
    if (clsid == 0x0854c37du || clsid == 0x1b622bd4u) {
      // The feedback sender classes.
      EXPECT_EQ(result, tova::sOk) << clsid;
      ASSERT_NE(factory, nullptr);
      factory->Release();
      continue;
    }
    EXPECT_EQ(result, tova::eNotImplemented) << clsid;
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(getFactory(host.locator.AsPrimary(), kOwnClasses[0], nullptr), tova::eInvalidArgument);
}

TEST_F(ModuleTest, VersionRecord) {
  EXPECT_EQ(version->recordVersion, 1u);
  ASSERT_NE(version->textBegin, nullptr);
  // ASSERT rather than EXPECT, as building the string from a null or reversed range would be
  // undefined.
  ASSERT_LT(version->textBegin, version->textEnd);
  std::string text(version->textBegin, version->textEnd);
  for (const char* key :
       {"Company", "FileDescription", "FileVersion", "LegalCopyright", "LegalTrademarks",
        "ProductName", "ProductVersion", "InternalName", "OriginalFilename"}) {
    EXPECT_NE(text.find(std::string("$") + key + ": "), std::string::npos) << key;
  }
}

TEST_F(ModuleTest, CreateInstanceFailures) {
  const tova::clsid_t clsid = BuiltClass();
  if (clsid == 0) GTEST_SKIP() << "no class of the module creates instances yet";
  tova::IObjectFactory* factory = nullptr;
  ASSERT_EQ(getFactory(host.locator.AsPrimary(), clsid, &factory), tova::sOk);

  // out holds its own address as a marker: a refused interface has to overwrite it with null.
  void* out = &out;
  EXPECT_EQ(factory->CreateInstance(host.locator.AsPrimary(), 0x7777, &out),
            tova::eInterfaceNotSupported);
  EXPECT_EQ(out, nullptr);

  {
    fake_host::FakeHost bare;
    constexpr tova::result_code_t kCode = static_cast<tova::result_code_t>(0x80001234u);
    // The host's allocator lookup fails with a made-up code. It has to come back unchanged, with
    // the marker in out untouched and nothing traced, unlike the interface failure above, which
    // sets out to null.
    bare.locator.FailWith(tova::IAllocator::IID, kCode);
    out = &out;
    EXPECT_EQ(factory->CreateInstance(bare.locator.AsPrimary(), 0, &out), kCode);
    EXPECT_EQ(out, static_cast<void*>(&out));
    EXPECT_TRUE(bare.tracer.Lines().empty());
    EXPECT_TRUE(bare.Balanced());
  }
  {
    fake_host::FakeHost starved;
    // The first allocation fails, so construction stops and ends as eOutOfMemory with a trace;
    // rfind with position 0 tests that the line starts with the text.
    starved.allocator.FailAllocNumber(1);
    EXPECT_EQ(factory->CreateInstance(starved.locator.AsPrimary(), 0, &out), tova::eOutOfMemory);
    auto lines = starved.tracer.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].level, 300u);
    EXPECT_EQ(lines[0].text.rfind("Exception during object construction: ", 0), 0u);
    EXPECT_EQ(starved.allocator.LiveBlocks(), 0u);
    EXPECT_TRUE(starved.Balanced());
  }
  // Only the factory is still alive here, and it alone holds the module; releasing it lets
  // TearDown see sOk.
  EXPECT_EQ(canUnload(), tova::sFalse);
  factory->Release();
}

}  // namespace
