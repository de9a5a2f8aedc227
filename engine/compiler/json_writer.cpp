#include "engine/compiler/json_writer.h"

#include <json/writer.h>

#include <ios>
#include <memory>
#include <sstream>

namespace ostrel {
namespace mardel {
namespace statistics {

std::string WriteJson(const Json::Value& value, bool pretty) {
  Json::StreamWriterBuilder builder;
  builder["commentStyle"] = "None";
  builder["indentation"] = pretty ? "    " : "";
  std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  std::ostringstream out;
  out.exceptions(std::ios::badbit);  // a failed write would otherwise leave the text cut short
  writer->write(value, &out);
  return out.str();
}

}  // namespace statistics
}  // namespace mardel
}  // namespace ostrel
