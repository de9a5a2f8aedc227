#include "engine/compiler/json_writer.h"

#include <json/writer.h>

#include <ios>
#include <memory>
#include <sstream>

namespace ostrel {
namespace mardel {
namespace statistics {

namespace {

Json::StreamWriterBuilder MakeBuilder(const char* indentation) {
  Json::StreamWriterBuilder builder;
  builder["commentStyle"] = "None";
  builder["indentation"] = indentation;
  return builder;
}

// The settings are made once: making them costs more than writing a short record.
// newStreamWriter only reads them, so threads may share them.
const Json::StreamWriterBuilder& Builder(bool pretty) {
  static const Json::StreamWriterBuilder compact = MakeBuilder("");
  static const Json::StreamWriterBuilder indented = MakeBuilder("    ");
  return pretty ? indented : compact;
}

}  // namespace

std::string WriteJson(const Json::Value& value, bool pretty) {
  std::unique_ptr<Json::StreamWriter> writer(Builder(pretty).newStreamWriter());
  std::ostringstream out;
  out.exceptions(std::ios::badbit);  // a failed write would otherwise leave the text cut short
  writer->write(value, &out);
  return out.str();
}

}  // namespace statistics
}  // namespace mardel
}  // namespace ostrel
