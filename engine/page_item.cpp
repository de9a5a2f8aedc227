/*
 * Sorts an exception caught during a page item read by the start of its text: getter failures go
 * on to the caller, others are traced, if a tracer is set, and swallowed.
 */
#include "engine/page_item.h"

#include <cstdint>
#include <string_view>

#include "utils/message_builder.h"

namespace phishing {
namespace analysis {
namespace detail {

namespace {

bool IsGetterFailure(std::string_view text) {
  for (std::string_view prefix : {"Missing value for key: ", "Bad cast for key: "}) {
    if (text.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace

void HandlePageItemFailure(const std::exception& error, web_analysis::WebDataItem key,
                           ml::ITracer2* tracer) {
  // A bare throw passes on the exception being handled with its original type, so this function
  // must be called from within a catch handler.
  if (IsGetterFailure(error.what())) throw;
  if (tracer == nullptr) return;
  MessageBuilder message;
  message.Append("Caught exception ")
      .Append(error.what())
      .Append(" while reading item ")
      .AppendNumber(static_cast<uint32_t>(key));
  ml::TraceLine(*tracer, 500).Write(message.Text());
}

}  // namespace detail
}  // namespace analysis
}  // namespace phishing
