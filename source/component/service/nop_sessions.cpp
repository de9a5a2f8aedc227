/*
 * Answers session and provider calls with fixed, empty results, never reading page or mail
 * content. Methods with an output pointer first run it through NOP_CHECK_OUT, which returns early
 * on null; the others accept their arguments unseen. The HTTP session also makes the null provider
 * that serves its detailed queries, handing it the same tracer. No call leaves state behind for a
 * later one, so the order of calls does not change the answers.
 */
#include "source/component/service/nop_sessions.h"

#include "source/component/service/trace_line.h"
#include "tova/object/object_impl.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_check.h"

namespace ostrel {
namespace mardel {

namespace {

constexpr char kSourceFile[] = "source/component/service/nop_sessions";
constexpr uint32_t kLevel = tova::trace::kLevelCall;

// eInvalidArgument with a failed-check line when `out` is null, else sOk.
tova::result_code_t CheckOut(tova::ITracer* tracer, const void* out, int32_t line,
                             const char* expression) noexcept {
  // Success is silent; the trace line is written only for a null pointer.
  if (out != nullptr) return tova::sOk;
  tova::trace::TraceCheckFailed(tracer, {kSourceFile, line, expression, "bool"});
  return tova::eInvalidArgument;
}

// Returns from the enclosing method when the pointer is null, so it must stand before the first
// write through it. It needs GetTracer() in scope and therefore works only inside the classes
// here. Being a macro, it records the line of its use and the argument's own name:
// NOP_CHECK_OUT(detected) traces "!!detected". The do-while wrapper makes it a single statement.
#define NOP_CHECK_OUT(out)                                                         \
  do {                                                                             \
    tova::result_code_t _result = CheckOut(GetTracer(), out, __LINE__, "!!" #out); \
    if (_result != tova::sOk) return _result;                                      \
  } while (false)

}  // namespace

// NopHeuristicVerdictInfoProviderMardel

tova::result_code_t NopHeuristicVerdictInfoProviderMardel::GetPhishingDetected(bool* detected) {
  NOP_CHECK_OUT(detected);
  *detected = false;
  return tova::sOk;
}

tova::result_code_t NopHeuristicVerdictInfoProviderMardel::GetHeuristicVerdictInfo(
    uf_heuristic::VerdictInfo* info) {
  // The whole record is replaced by a default one, so values left from an earlier use of the same
  // record do not survive.
  NOP_CHECK_OUT(info);
  *info = uf_heuristic::VerdictInfo{};
  TraceLine(GetTracer(), kLevel) << "GetHeuristicVerdictInfo: returned clean verdict info";
  return tova::sOk;
}

tova::result_code_t NopHeuristicVerdictInfoProviderMardel::GetTriggeredItems(
    uf_heuristic::TriggeredItems* items) {
  NOP_CHECK_OUT(items);
  *items = uf_heuristic::TriggeredItems{};
  TraceLine(GetTracer(), kLevel) << "GetTriggeredItems: returned clean triggered items";
  return tova::sOk;
}

tova::result_code_t NopHeuristicVerdictInfoProviderMardel::GetTriggeredItemsMeta(
    uf_heuristic::TriggeredItemsMeta* meta) {
  NOP_CHECK_OUT(meta);
  *meta = uf_heuristic::TriggeredItemsMeta{};
  TraceLine(GetTracer(), kLevel) << "GetTriggeredItemsMeta: returned clean triggered items meta";
  return tova::sOk;
}

tova::result_code_t NopHeuristicVerdictInfoProviderMardel::GetHtmlInfo(
    uf_heuristic::OptionalHtmlInfo* info) {
  NOP_CHECK_OUT(info);
  // Leaves the optional without a value, which tells the caller there is no HTML information, as
  // opposed to a present but blank record.
  info->reset();
  TraceLine(GetTracer(), kLevel) << "GetHtmlInfo: returned clean html info";
  return tova::sOk;
}

tova::result_code_t NopHeuristicVerdictInfoProviderMardel::GetLeafCertInfo(
    uf_heuristic::OptionalLeafCertificateInfo* info) {
  NOP_CHECK_OUT(info);
  // As in GetHtmlInfo, the answer is an absent value, and a certificate the caller's optional held
  // before is dropped.
  info->reset();
  TraceLine(GetTracer(), kLevel) << "GetLeafCertInfo: returned clean leaf certificate";
  return tova::sOk;
}

// NopHttpSessionMardel

tova::result_code_t NopHttpSessionMardel::AppendHtml(const uf_heuristic::HtmlChunk& chunk) {
  // A chunk must be a range: both ends null (empty), or begin not after end.
  if ((chunk.begin == nullptr) != (chunk.end == nullptr) || chunk.end < chunk.begin) {
    tova::trace::TraceCheckFailed(GetTracer(),
                                  {kSourceFile, __LINE__, "chunk.begin <= chunk.end", "bool"});
    return tova::eInvalidArgument;
  }
  // Only the two addresses are used; the bytes between them are not read. Two null ends give
  // "Ignored 0 bytes", and a begin of 0x2000 with an end of 0x2010 gives 16.
  const uint64_t size = static_cast<uint64_t>(chunk.end - chunk.begin);
  TraceLine(GetTracer(), kLevel) << "AppendHtml: Ignored " << size << " bytes";
  return tova::sOk;
}

tova::result_code_t NopHttpSessionMardel::GetVerdict(uf_heuristic::Verdict* verdict) {
  NOP_CHECK_OUT(verdict);
  *verdict = uf_heuristic::Verdict{};
  TraceLine(GetTracer(), kLevel) << "GetVerdict: returned clean verdict";
  return tova::sOk;
}

tova::result_code_t NopHttpSessionMardel::GetHeuristicVerdictInfo(
    uf_heuristic::Heuristic* heuristic) {
  // The record is a plain default one here, while the mail session's version sets silentVerdict
  // and target itself.
  NOP_CHECK_OUT(heuristic);
  *heuristic = uf_heuristic::Heuristic{};
  TraceLine(GetTracer(), kLevel) << "GetHeuristicVerdictInfo: returned clean verdict info";
  return tova::sOk;
}

tova::result_code_t NopHttpSessionMardel::GetHeuristicVerdictInfoProvider(
    uf_heuristic::IHeuristicVerdictInfoProvider** provider) {
  NOP_CHECK_OUT(provider);
  // Making the object can throw, and the catch keeps that from reaching the host. The assignment
  // happens only after creation succeeds, so on failure the host's pointer is not written. No copy
  // of the pointer is kept here: the caller has to release it.
  try {
    *provider = tova::MakeObject<NopHeuristicVerdictInfoProviderMardel>(GetTracer())->Primary();
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
  // Reached only after a successful creation, so a failed call does not leave this line in the
  // trace.
  TraceLine(GetTracer(), kLevel)
      << "GetHeuristicVerdictInfoProvider: returned verdict info provider returning only clean "
         "info";
  return tova::sOk;
}

// NopMailSessionMardel

tova::result_code_t NopMailSessionMardel::AddText(const char*, size_t) {
  // Text and size are ignored, so a null pointer or a size that does not match it is accepted and
  // still gives sOk.
  TraceLine(GetTracer(), kLevel) << "AddText";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::AddImage(const uint8_t*, size_t) {
  TraceLine(GetTracer(), kLevel) << "AddImage";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::AddAttachment(const char*, const uint8_t*, size_t) {
  TraceLine(GetTracer(), kLevel) << "AddAttachment";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::AddUrl(const char*) {
  TraceLine(GetTracer(), kLevel) << "AddUrl";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::SetObjectOrigin(uint32_t) {
  TraceLine(GetTracer(), kLevel) << "SetObjectOrigin";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::SetMessageSubject(const char*) {
  TraceLine(GetTracer(), kLevel) << "SetMessageSubject";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::GetVerdict(uf_heuristic::Verdict* verdict) {
  // Of the mail session's methods, only the two that return a verdict can refuse a call, since
  // only they write through a pointer.
  NOP_CHECK_OUT(verdict);
  *verdict = uf_heuristic::Verdict{};
  TraceLine(GetTracer(), kLevel) << "GetVerdict";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::GetHeuristicVerdictInfo(
    uf_heuristic::Heuristic* heuristic) {
  NOP_CHECK_OUT(heuristic);
  try {
    // Building the string may throw, so the record is completed in a local and then moved out; if
    // the string cannot be made, the host's record is unchanged. The host receives silentVerdict
    // true and target "{}", with the other fields at their defaults.
    uf_heuristic::Heuristic clean;
    clean.silentVerdict = true;
    clean.target = tova::string8_t("{}");
    *heuristic = std::move(clean);
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
  TraceLine(GetTracer(), kLevel) << "GetHeuristicVerdictInfo";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::SetMessageId(const char*) {
  TraceLine(GetTracer(), kLevel) << "SetMessageId";
  return tova::sOk;
}

tova::result_code_t NopMailSessionMardel::AddMessageHeader(const char*, const char*) {
  // Neither name nor value is stored, so repeated headers do not accumulate and cannot affect the
  // verdict.
  TraceLine(GetTracer(), kLevel) << "AddMessageHeader";
  return tova::sOk;
}

}  // namespace mardel
}  // namespace ostrel
