// Object factories handed to the host by tovaGetObjectFactory.
// `tova::GenericObjectFactory<T, Creator>` implements tova::IObjectFactory: CreateInstance
// builds one Creator (by default tova::Object<T, LocatorObjectFactory>) with the host's
// locator, asks it for the requested interface and drops the creation reference. The factory
// holds nothing but its count, so concurrent CreateInstance calls are independent.
// `tova::MakeObjectFactory<T>` makes a new factory object for class T (T(IServiceLocator*)).
// No exception leaves either: construction failures are traced with
// "Exception during object construction: " through the locator's tracer.
#ifndef TOVA_OBJECT_OBJECT_FACTORY_H_
#define TOVA_OBJECT_OBJECT_FACTORY_H_

#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"
#include "tova/object/ifaces.h"
#include "tova/object/object.h"
#include "tova/object/object_root.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"

namespace tova {

constexpr char kObjectConstructionMessage[] = "Exception during object construction: ";

template <typename T, typename Creator = Object<T, LocatorObjectFactory>>
class GenericObjectFactory : public ObjectRootEx<NoServiceStrategy>,
                             public object::Ifaces<IObjectFactory> {
 public:
  result_code_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) override {
    if (out == nullptr) return eInvalidArgument;
    try {
      Creator* object = nullptr;
      result_code_t result = Creator::Create(locator, &object);
      if (result < 0) return result;
      result = object->QueryInterface(iid, out);
      object->Release();
      return result;
    } catch (...) {
      return ManageExceptionWithLocator(locator, kObjectConstructionMessage);
    }
  }
};

// A new factory object of class `Factory` (an IObjectFactory implementation without services,
// allocated with operator new) queried for `iid` into *out: the caller owns one reference.
template <typename Factory>
result_code_t MakeFactoryObject(IServiceLocator* locator, iid_t iid, void** out) noexcept {
  if (out == nullptr) return eInvalidArgument;
  try {
    auto* factory = new Object<Factory, SimpleObjectFactory>();
    result_code_t result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
  } catch (...) {
    return ManageExceptionWithLocator(locator, kObjectConstructionMessage);
  }
}

// The factory of class T, as tovaGetObjectFactory hands it out.
template <typename T>
result_code_t MakeObjectFactory(IServiceLocator* locator, IObjectFactory** out) noexcept {
  return MakeFactoryObject<GenericObjectFactory<T>>(locator, IObjectFactory::IID,
                                                    reinterpret_cast<void**>(out));
}

}  // namespace tova

#endif  // TOVA_OBJECT_OBJECT_FACTORY_H_
