/*
 * Sends user feedback as a statistics record and, where allowed, over a peer-to-peer channel, and
 * lets a newer instance take over from an older one. Send either forwards to the newer instance or
 * works through SendHere: statistics gate, statistics sender, then peer-to-peer. For a takeover
 * the new object gets Verify and then Init with the previous one; Init makes the previous object
 * forward to it and registers with the host. m_mutex guards the link to the newer instance and is
 * not held during a forwarded Send. Send, SetNextInstance, Verify and Init catch what is thrown
 * inside them.
 */
#include "lintra_engine/source/sender/source/anti_phishing_sender_impl.h"

#include <utility>

#include "host_api/app_core/instance_registry.h"
#include "host_api/qarn/statistics.h"
#include "lintra_engine/source/feature_checker/source/feature_checker.h"
#include "lintra_engine/source/sender/source/user_feedback_record.h"
#include "source/component/private_include/tova_serialization.h"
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
using ostrel::mardel::Signed;
using ostrel::mardel::TraceLine;
using qarn::statistics::IStatisticsSendChecker;
using qarn::statistics::IStatisticsSender;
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
  // An error code counts like a refusal: 1 and negative values both leave the peer-to-peer side
  // off.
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

// Forwarded Send calls in progress on this thread. A host that links instances in a circle
// would otherwise recurse until the stack runs out.
constexpr int kMaxForwardingHops = 16;
// Per thread, so sends running in parallel do not use up each other's hops.
thread_local int t_forwardingHops = 0;

// Counts one forwarded call for the length of a scope, also when that call throws. It cannot be
// copied, because a copy would count down without having counted up.
class ForwardingHop {
 public:
  ForwardingHop() noexcept { ++t_forwardingHops; }
  ~ForwardingHop() { --t_forwardingHops; }
  ForwardingHop(const ForwardingHop&) = delete;
  ForwardingHop& operator=(const ForwardingHop&) = delete;
};

// The statistics gate with one reference; its absence throws with the lookup's code.
tova::ObjectPtr<IStatisticsSendChecker> RequireStatisticsGate(tova::IServiceLocator* locator) {
  void* found = nullptr;
  tova::result_code_t result = locator->GetInterface(IStatisticsSendChecker::IID, 0, &found);
  if (TOVA_SUCCEEDED(result) && found == nullptr) result = tova::eUnexpected;
  // A missing gate throws, so SendHere ends before either path has sent anything.
  if (TOVA_FAILED(result)) {
    throw tova::CheckResultFailedException(
        {kSourceFile, __LINE__}, result,
        WidenMessage("Unable to get qarn::statistics::IStatisticsSendChecker"));
  }
  return tova::ObjectPtr<IStatisticsSendChecker>::Adopt(
      static_cast<IStatisticsSendChecker*>(found));
}

// "0x" and the record's type id in lower-case hexadecimal digits: the statistics stream name.
std::u16string StatisticsStreamName() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::u16string digits;
  // Takes the lowest four bits each round and puts their digit in front: 0x1A3 gives "3", "a3",
  // "1a3". The loop stops at zero, so there are no leading zeros.
  for (uint64_t id = qarn::stat::AntiphishingUserFeedback::kTypeId; id != 0; id >>= 4) {
    digits.insert(digits.begin(), static_cast<char16_t>(kDigits[id & 0xF]));
  }
  return u"0x" + digits;
}

// Hands the record to the statistics sender and releases what it left in the reference.
void SendStatistics(IStatisticsSender* sender, const qarn::stat::AntiphishingUserFeedback& record,
                    tova::ITracer* tracer) {
  tova::serialization::TypedRef ref(&record, qarn::stat::kAntiphishingUserFeedbackDescriptor);
  const tova::result_code_t result = sender->Send(ref.get());
  if (result < 0) {
    TraceLine(tracer, kLevelCall) << "Failed to send statistics, result code: " << Signed{result};
  }
}

}  // namespace

tova::string16_t WidenMessage(const char* message) {
  tova::string16_t wide;
  for (const char* c = message; *c != '\0'; ++c) {
    // Without the unsigned step a byte such as 0xE9 would become 0xFFE9 where char is signed,
    // instead of 0x00E9.
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  }
  return wide;
}

SenderServices::SenderServices(tova::IServiceLocator* locator)
    : tova::AllocatorProvider(RequireService<tova::IAllocator>(locator).get()),
      tova::TracerProvider(RequireService<tova::ITracer>(locator).get()),
      tova::ServiceLocatorProvider(locator) {}

template <uint32_t ClassId>
AntiPhishingSender2<ClassId>::AntiPhishingSender2(tova::IServiceLocator* locator)
    : tova::ObjectRootEx<SenderServices>(locator) {
  // The other class never gets a peer-to-peer side, and its m_p2pSender stays null, which SendHere
  // checks.
  if constexpr (ClassId == kSenderClassId2) {
    m_p2pSender = MakeFeedbackP2PSender(locator, GetTracer());
  }
}

template <uint32_t ClassId>
AntiPhishingSender2<ClassId>::~AntiPhishingSender2() = default;

// A forwarded call returns the newer instance's result as it is and sends nothing here. When this
// object sends, refusals by the statistics gate still give sOk; only exceptions become error
// codes.
template <uint32_t ClassId>
tova::result_code_t AntiPhishingSender2<ClassId>::Send(
    const tova::string8_t& url, const tova::types::vector_t<tova::string8_t>& redirectUrls,
    const tova::types::vector_t<unsigned char>& payload) {
  try {
    // The pointer holds its own reference, so the newer instance outlives the call even if
    // SetNextInstance replaces it meanwhile.
    if (const tova::ObjectPtr<IAntiPhishingSender2> next = NextInstance()) {
      // In a circle of two, sixteen calls are forwarded and the seventeenth, which finds the count
      // at 16, sends on its own object.
      if (t_forwardingHops < kMaxForwardingHops) {
        TraceLine(GetTracer(), kLevelDetail)
            << "Redirecting to a newer instance (" << Address{next.get()} << ")";
        const ForwardingHop hop;
        return next->Send(url, redirectUrls, payload);
      }
      TraceLine(GetTracer(), kLevelError) << "Send: more than 16 forwarding hops, sending here";
    }
    SendHere(url, redirectUrls, payload);
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// The holders go in reverse: the statistics sender, the record, then the gate.
template <uint32_t ClassId>
void AntiPhishingSender2<ClassId>::SendHere(
    const tova::string8_t& url, const tova::types::vector_t<tova::string8_t>& redirectUrls,
    const tova::types::vector_t<unsigned char>& payload) {
  const tova::ObjectPtr<IStatisticsSendChecker> gate = RequireStatisticsGate(GetServiceLocator());
  const qarn::stat::AntiphishingUserFeedback record{tova::string8_t("1.0"), url, redirectUrls};
  // The range only points into this string, so it must stay alive and unchanged until CheckSend
  // returns.
  const std::u16string streamName = StatisticsStreamName();
  const qarn::statistics::WideRange range{streamName.data(), streamName.data() + streamName.size()};
  tova::ObjectPtr<IStatisticsSender> sender;
  const tova::result_code_t answer = gate->CheckSend(&range, sender.put());
  switch (answer) {
    case IStatisticsSendChecker::kSend:
      if (sender) SendStatistics(sender.get(), record, GetTracer());
      break;
    case IStatisticsSendChecker::kNoNeed:
      TraceLine(GetTracer(), kLevelCall) << "Send: no need to send statistics";
      break;
    case IStatisticsSendChecker::kStreamNotFound:
      TraceLine(GetTracer(), kLevelCall) << "Send: stream not found";
      break;
    case IStatisticsSendChecker::kDisabledByProduct:
      TraceLine(GetTracer(), kLevelCall) << "Send: disabled by product";
      break;
    default:
      break;
  }
  // Runs whatever the statistics gate answered. The payload travels only this way, and url and
  // redirectUrls only in the statistics record.
  if (m_p2pSender) {
    SendFeedbackP2P(*m_p2pSender, payload);
  } else {
    TraceLine(GetTracer(), kLevelCall) << "Send: no need to send to p2p";
  }
}

template <uint32_t ClassId>
tova::ObjectPtr<IAntiPhishingSender2> AntiPhishingSender2<ClassId>::NextInstance() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_nextInstance;
}

// Interface pointers of one object may differ in address, so the identity is compared through its
// tova::IObject pointer. An object that does not answer the query counts as another one.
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
    // Catches only the direct link; circles through other instances are bounded in Send by the hop
    // count.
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

// First step of a takeover: asks the previous instance for its redirector interface and keeps it
// for Init. Null means there is no previous instance and succeeds at once.
template <uint32_t ClassId>
tova::result_code_t AntiPhishingSender2<ClassId>::Verify(tova::IObject* previousInstance) {
  try {
    TraceLine(GetTracer(), kLevelCall) << "Verify(" << Address{previousInstance} << ")";
    if (previousInstance == nullptr) return tova::sOk;
    // Dropped before the query, so after a failed Verify Init cannot use a redirector from an
    // earlier one.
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

// Second step: makes the previous instance forward to this one. A failure is traced but still
// answered with sOk, and one before or during the linking skips the registration. Without a
// previous instance nothing is linked or registered.
template <uint32_t ClassId>
tova::result_code_t AntiPhishingSender2<ClassId>::Init(tova::IObject* previousInstance) {
  try {
    TraceLine(GetTracer(), kLevelDetail) << "Init(" << Address{previousInstance} << ")";
    if (previousInstance == nullptr) return tova::sOk;
    if (!m_previousRedirector) {
      throw tova::CheckFailedException({kSourceFile, __LINE__}, "Init without a successful Verify");
    }
    // Moved out of the member, so the reference to the previous instance ends with this call.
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

// The registry is optional: when the host has none, the takeover stands without it and nothing is
// traced.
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

// The template bodies are in this file, so the class ids used elsewhere need their instantiation
// here.
template class AntiPhishingSender2<kSenderClassId>;
template class AntiPhishingSender2<kSenderClassId2>;

}  // namespace anti_phishing
}  // namespace ostrel
