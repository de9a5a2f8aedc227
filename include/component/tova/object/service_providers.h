// Bases that hold the host services of a framework object, one reference each, taken at
// construction and released at destruction: the host allocator, the tracer and the service
// locator. Built from the service itself or from a locator (a service the locator lacks is
// held as null: no allocator means malloc and free, no tracer means no trace records).
// Read from any thread; constructed and destroyed by one.
#ifndef TOVA_OBJECT_SERVICE_PROVIDERS_H_
#define TOVA_OBJECT_SERVICE_PROVIDERS_H_

#include "host_api/tova/iallocator.h"
#include "host_api/tova/iservice_locator.h"
#include "host_api/tova/itracer.h"
#include "tova/object/noncopyable.h"

namespace tova {
namespace detail {

// The service `I` (service key 0) from `locator`, with one reference, or null.
template <typename I>
I* LookupService(IServiceLocator* locator) noexcept {
  void* service = nullptr;
  if (locator == nullptr || locator->GetInterface(I::IID, 0, &service) < 0) return nullptr;
  return static_cast<I*>(service);
}

struct LookUpOn {};  // tag: take the service from a locator

// One held reference of a host service.
template <typename I>
class ServiceHolder : private NonCopyable {
 protected:
  explicit ServiceHolder(I* service) noexcept : m_service(service) {
    if (m_service != nullptr) m_service->AddRef();
  }
  ServiceHolder(LookUpOn, IServiceLocator* locator) noexcept
      : m_service(LookupService<I>(locator)) {}
  ~ServiceHolder() {
    if (m_service != nullptr) m_service->Release();
  }
  I* Get() const noexcept { return m_service; }

 private:
  I* m_service;
};

}  // namespace detail

class AllocatorProvider : private detail::ServiceHolder<IAllocator> {
 public:
  explicit AllocatorProvider(IAllocator* allocator) noexcept : ServiceHolder(allocator) {}
  explicit AllocatorProvider(IServiceLocator* locator) noexcept
      : ServiceHolder(detail::LookUpOn{}, locator) {}
  // No reference added.
  IAllocator* GetAllocator() const noexcept { return Get(); }
};

class TracerProvider : private detail::ServiceHolder<ITracer> {
 public:
  explicit TracerProvider(ITracer* tracer) noexcept : ServiceHolder(tracer) {}
  explicit TracerProvider(IServiceLocator* locator) noexcept
      : ServiceHolder(detail::LookUpOn{}, locator) {}
  // No reference added; null when the object traces nothing.
  ITracer* GetTracer() const noexcept { return Get(); }
};

class ServiceLocatorProvider : private detail::ServiceHolder<IServiceLocator> {
 public:
  explicit ServiceLocatorProvider(IServiceLocator* locator) noexcept : ServiceHolder(locator) {}
  // No reference added.
  IServiceLocator* GetServiceLocator() const noexcept { return Get(); }
};

}  // namespace tova

#endif  // TOVA_OBJECT_SERVICE_PROVIDERS_H_
