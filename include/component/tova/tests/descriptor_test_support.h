// Test support for the descriptor walkers: an allocator that logs the order of its frees, an
// interface that counts references, and a custom type whose helper logs its calls.
#ifndef TOVA_TESTS_DESCRIPTOR_TEST_SUPPORT_H_
#define TOVA_TESTS_DESCRIPTOR_TEST_SUPPORT_H_

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "host_api/tova/iallocator.h"
#include "testing/fake_host/fake_object.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"

namespace tova {
namespace testing {

// Malloc-backed allocator that records every freed pointer in order.
class LoggingAllocator : public fake_host::FakeObject<IAllocator> {
 public:
  void* Alloc(size_t size) override {
    void* block = std::malloc(size);
    ++live;
    return block;
  }
  void* Realloc(void*, size_t) override { return nullptr; }
  void Free(void* pointer) override {
    frees.push_back(pointer);
    --live;
    std::free(pointer);
  }
  std::vector<void*> frees;
  int live = 0;
};

// Stand-in for a framework object: counts references only.
class CountedObject : public fake_host::FakeObject<IObject> {};

// A custom type: one int id. The helper logs "construct <id>" / "destroy <id>" and can be
// told to throw CustomFailure on constructing a given id.
struct CustomValue {
  int id;
};

// What the helper throws on the id it is told to fail on.
struct CustomFailure {
  int id;
};

class LoggingHelper : public SerObjDescriptorHelper {
 public:
  void Construct(void* object, const void* source) const override {
    const int id = source != nullptr ? static_cast<const CustomValue*>(source)->id : 0;
    if (id == failOn) throw CustomFailure{id};
    static_cast<CustomValue*>(object)->id = id;
    log.push_back("construct " + std::to_string(id));
  }
  void* Create(const void*, IAllocator*) const override { return nullptr; }
  void Destroy(void* object) const noexcept override {
    log.push_back("destroy " + std::to_string(static_cast<CustomValue*>(object)->id));
  }
  void CopyAssign(const void*, void*) const override {}
  int MoveAssign(void*, void*) const override { return 1; }

  mutable std::vector<std::string> log;
  int failOn = -1;
};

}  // namespace testing
}  // namespace tova

#endif  // TOVA_TESTS_DESCRIPTOR_TEST_SUPPORT_H_
