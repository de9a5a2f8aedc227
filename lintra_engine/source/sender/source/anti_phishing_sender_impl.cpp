#include "lintra_engine/source/sender/source/anti_phishing_sender_impl.h"

#include <utility>

#include "host_api/app_core/instance_registry.h"
#include "lintra_engine/source/feature_checker/source/feature_checker.h"
#include "source/component/service/trace_line.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/objclient.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_record.h"

namespace ostrel {
namespace anti_phishing {

namespace {

using ostrel::mardel::Address;
using ostrel::mardel::Result;
using ostrel::mardel::TraceLine;
using tova::trace::kLevelCall;
using tova::trace::kLevelDetail;
using tova::trace::kLevelError;

constexpr char kSourceFile[] = "lintra_engine/source/sender/source/anti_phishing_sender_impl";

// The service I (key 0) of the locator with one reference; its absence throws.
template <typename I>
tova::ObjectPtr<I> RequireService(tova::IServiceLocator* locator) {
  return tova::ObjectPtr<I>::Adopt(tova::GetInterface<I>(locator));
}

// The peer-to-peer side of the class that may send peer-to-peer: only when the product gate
// answers 0 and the host offers its channel; null otherwise.
std::unique_ptr<FeedbackP2PSender> MakeFeedbackP2PSender(tova::IServiceLocator* locator,
                                                         tova::ITracer* tracer) {
  if (IsP2PDisabled(locator) != 0) return nullptr;
  void* channel = nullptr;
  tova::result_code_t result = locator->GetInterface(qarn::IP2PSenderAsync::IID, 0, &channel);
  if (TOVA_SUCCEEDED(result) && channel == nullptr) result = tova::eUnexpected;
  if (TOVA_FAILED(result)) {
    TraceLine(tracer, kLevelError)
        << "P2P user feedback: GetInterface for qarn::IP2PSenderAsync failed, " << Result{result};
    return nullptr;
  }
  const auto held =
      tova::ObjectPtr<qarn::IP2PSenderAsync>::Adopt(static_cast<qarn::IP2PSenderAsync*>(channel));
  return std::make_unique<FeedbackP2PSender>(tracer, held.get());
}

}  // namespace

SenderServices::SenderServices(tova::IServiceLocator* locator)
    : tova::AllocatorProvider(RequireService<tova::IAllocator>(locator).get()),
      tova::TracerProvider(RequireService<tova::ITracer>(locator).get()),
      tova::ServiceLocatorProvider(locator) {}

template <uint32_t ClassId>
AntiPhishingSender2<ClassId>::AntiPhishingSender2(tova::IServiceLocator* locator)
    : tova::ObjectRootEx<SenderServices>(locator) {
  if constexpr (ClassId == kSenderClassId2) {
    m_p2pSender = MakeFeedbackP2PSender(locator, GetTracer());
  }
}

template <uint32_t ClassId>
AntiPhishingSender2<ClassId>::~AntiPhishingSender2() = default;

template <uint32_t ClassId>
tova::result_code_t AntiPhishingSender2<ClassId>::Send(
    const tova::string8_t& /*url*/, const tova::types::vector_t<tova::string8_t>& /*redirectUrls*/,
    const tova::types::vector_t<unsigned char>& /*payload*/) {
  return tova::eNotImplemented;
}

template <uint32_t ClassId>
tova::ObjectPtr<IAntiPhishingSender2> AntiPhishingSender2<ClassId>::NextInstance() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_nextInstance;
}

template <uint32_t ClassId>
bool AntiPhishingSender2<ClassId>::IsThisObject(tova::IObject* object) {
  void* identity = nullptr;
  if (TOVA_FAILED(object->QueryInterface(tova::IObject::IID, &identity)) || identity == nullptr) {
    return false;
  }
  static_cast<tova::IObject*>(identity)->Release();
  return identity == this->PrimaryObject();
}

// A newer instance that is this object would make Send forward to itself without end and keep
// the object alive for ever.
template <uint32_t ClassId>
tova::result_code_t AntiPhishingSender2<ClassId>::SetNextInstance(IAntiPhishingSender2* instance) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "SetNextInstance(" << Address{instance} << ")";
    if (instance != nullptr && IsThisObject(instance)) {
      TraceLine(GetTracer(), kLevelError)
          << "SetNextInstance: refused, the newer instance is this object";
      return tova::eInvalidArgument;
    }
    tova::ObjectPtr<IAntiPhishingSender2> replaced(instance);
    {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      std::swap(m_nextInstance, replaced);
    }
    return tova::sOk;  // the replaced instance is released here, after the lock
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

template <uint32_t ClassId>
tova::result_code_t AntiPhishingSender2<ClassId>::Verify(tova::IObject* previousInstance) {
  try {
    TraceLine(GetTracer(), kLevelCall) << "Verify(" << Address{previousInstance} << ")";
    if (previousInstance == nullptr) return tova::sOk;
    m_previousRedirector.reset();
    void* redirector = nullptr;
    const tova::result_code_t result =
        previousInstance->QueryInterface(AntiPhishingSenderRedirector::IID, &redirector);
    if (TOVA_FAILED(result)) {
      throw tova::CheckResultFailedException(
          {kSourceFile, __LINE__}, result,
          tova::string16_t(u"The previous instance has no redirector interface"));
    }
    m_previousRedirector = tova::ObjectPtr<AntiPhishingSenderRedirector>::Adopt(
        static_cast<AntiPhishingSenderRedirector*>(redirector));
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

template <uint32_t ClassId>
tova::result_code_t AntiPhishingSender2<ClassId>::Init(tova::IObject* previousInstance) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "Init(" << Address{previousInstance} << ")";
    if (previousInstance == nullptr) return tova::sOk;
    if (!m_previousRedirector) {
      throw tova::CheckFailedException({kSourceFile, __LINE__}, "Init without a successful Verify");
    }
    const tova::ObjectPtr<AntiPhishingSenderRedirector> redirector =
        std::move(m_previousRedirector);
    const tova::result_code_t result =
        redirector->SetNextInstance(this->template As<IAntiPhishingSender2>());
    if (TOVA_FAILED(result)) {
      throw tova::CheckResultFailedException(
          {kSourceFile, __LINE__}, result,
          tova::string16_t(u"The previous instance refused SetNextInstance"));
    }
    RegisterWithHost();
  } catch (...) {
    tova::ManageException(GetTracer(), nullptr);
  }
  return tova::sOk;
}

template <uint32_t ClassId>
void AntiPhishingSender2<ClassId>::RegisterWithHost() {
  void* found = nullptr;
  const tova::result_code_t result = GetServiceLocator()->GetInterface(
      HostInstanceRegistry::IID, HostInstanceRegistry::kServiceKey, &found);
  if (TOVA_FAILED(result) || found == nullptr) return;
  const auto registry =
      tova::ObjectPtr<HostInstanceRegistry>::Adopt(static_cast<HostInstanceRegistry*>(found));
  registry->RegisterInstance(this->template As<IAntiPhishingSender2>());
}

template class AntiPhishingSender2<kSenderClassId>;
template class AntiPhishingSender2<kSenderClassId2>;

}  // namespace anti_phishing
}  // namespace ostrel
