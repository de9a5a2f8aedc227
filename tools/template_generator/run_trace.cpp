/*
 * Passes messages to a tracer that may be absent; the progress line is built first and then takes
 * the same null check as any other message.
 */
#include "tools/template_generator/run_trace.h"

namespace web_analysis {
namespace classification {

void Trace(const std::shared_ptr<ml::ITracer2>& tracer, int level, const MessageBuilder& message) {
  if (tracer) tracer->Trace(message.Text().c_str(), level);
}

void Trace(const std::shared_ptr<ml::ITracer2>& tracer, int level, const char* text) {
  if (tracer) tracer->Trace(text, level);
}

void TraceProgress(const std::shared_ptr<ml::ITracer2>& tracer, uint64_t done, uint64_t total) {
  // The share is computed in double, so 1 of 8 gives 12.5 where integer division would drop the
  // fraction.
  Trace(tracer, kProgress,
        MessageBuilder()
            .Append("[progress] ")
            .AppendNumber(done)
            .Append(" (")
            .AppendDouble(static_cast<double>(done) * 100 / static_cast<double>(total))
            .Append("%)"));
}

}  // namespace classification
}  // namespace web_analysis
