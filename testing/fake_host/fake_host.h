// One fixture-sized bundle of the fake host: allocator and tracer registered on a locator.
// Test support only. `Balanced()` is what every test may assert at teardown.
#ifndef TESTING_FAKE_HOST_FAKE_HOST_H_
#define TESTING_FAKE_HOST_FAKE_HOST_H_

#include "testing/fake_host/fake_allocator.h"
#include "testing/fake_host/fake_locator.h"
#include "testing/fake_host/fake_tracer.h"

namespace fake_host {

class FakeHost {
 public:
  FakeHost() {
    locator.Register(tova::IAllocator::IID, allocator.AsPrimary());
    locator.Register(tova::ITracer::IID, tracer.AsPrimary());
  }

  // No live allocator blocks, no outstanding references on the fakes, no bad frees.
  bool Balanced() const {
    return allocator.LiveBlocks() == 0 && allocator.BadFrees() == 0 && allocator.RefCount() == 0 &&
           tracer.RefCount() == 0 && locator.RefCount() == 0 && tracer.OutstandingRecords() == 0 &&
           tracer.BadCommits() == 0;
  }

  FakeAllocator allocator;
  FakeTracer tracer;
  FakeLocator locator;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_HOST_H_
