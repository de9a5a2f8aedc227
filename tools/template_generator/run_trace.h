// Trace helpers of the generator's runs: a text or a built message at a level, and the progress
// line "[progress] N (P%)". Each writes nothing when the tracer is empty. Offline, on the
// caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_RUN_TRACE_H_
#define TOOLS_TEMPLATE_GENERATOR_RUN_TRACE_H_

#include <cstdint>
#include <memory>

#include "engine/ml_tracer.h"
#include "utils/message_builder.h"

namespace web_analysis {
namespace classification {

// Trace levels of the runs.
constexpr int kError = 300;
constexpr int kWarning = 500;
constexpr int kProgress = 700;

void Trace(const std::shared_ptr<ml::ITracer2>& tracer, int level, const MessageBuilder& message);
void Trace(const std::shared_ptr<ml::ITracer2>& tracer, int level, const char* text);

// `done` of `total`, with the share in percent.
void TraceProgress(const std::shared_ptr<ml::ITracer2>& tracer, uint64_t done, uint64_t total);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_RUN_TRACE_H_
