// Root base of a framework class: which host services it holds. `ObjectRootEx<Strategy>` is
// the strategy itself: `NoServiceStrategy` holds nothing, `LocatorServiceStrategy` holds the
// allocator, the tracer and the locator of the object's creating locator. Any thread may read
// what it holds.
#ifndef TOVA_OBJECT_OBJECT_ROOT_H_
#define TOVA_OBJECT_OBJECT_ROOT_H_

#include "host_api/tova/iservice_locator.h"
#include "tova/object/service_providers.h"

namespace tova {

class NoServiceStrategy {
 public:
  NoServiceStrategy() noexcept = default;
  explicit NoServiceStrategy(IServiceLocator*) noexcept {}
};

// A provider built from the creating locator.
template <typename Provider>
class ServiceStrategyAdapter : public Provider {
 public:
  explicit ServiceStrategyAdapter(IServiceLocator* locator) noexcept : Provider(locator) {}
};

// All the adapters, each built from the same locator.
template <typename... Adapters>
class CompositeServiceStrategyHelper : public Adapters... {
 public:
  explicit CompositeServiceStrategyHelper(IServiceLocator* locator) noexcept
      : Adapters(locator)... {}
};

using LocatorServiceStrategy =
    CompositeServiceStrategyHelper<ServiceStrategyAdapter<AllocatorProvider>,
                                   ServiceStrategyAdapter<TracerProvider>,
                                   ServiceStrategyAdapter<ServiceLocatorProvider>>;

template <typename Strategy>
class ObjectRootEx : public Strategy {
 public:
  using Strategy::Strategy;
  ObjectRootEx() = default;
};

}  // namespace tova

#endif  // TOVA_OBJECT_OBJECT_ROOT_H_
