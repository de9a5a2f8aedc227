/*
 * Parses a whole input or a ready text with one shared set of reader options, and turns a parse
 * failure into std::runtime_error.
 */
#include "engine/compiler/json_input.h"

#include <json/reader.h>

#include <memory>
#include <stdexcept>

#include "utils/message_builder.h"

namespace phishing {
namespace compiler {

namespace {

std::unique_ptr<Json::CharReader> MakeReader() {
  Json::CharReaderBuilder builder;
  // The library's defaults, spelled out; only the comments are not collected.
  builder["collectComments"] = false;
  builder["allowComments"] = true;
  builder["allowTrailingCommas"] = true;
  builder["strictRoot"] = false;
  builder["allowDroppedNullPlaceholders"] = false;
  builder["allowNumericKeys"] = false;
  builder["allowSingleQuotes"] = false;
  builder["stackLimit"] = 1000;
  // Parsing stops after the first complete value, so text behind it is ignored.
  builder["failIfExtra"] = false;
  // When a key repeats in an object, the last value stays.
  builder["rejectDupKeys"] = false;
  builder["allowSpecialFloats"] = false;
  builder["skipBom"] = true;
  return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

void Parse(const std::string& text, Json::Value& root, const char* errorPrefix) {
  std::unique_ptr<Json::CharReader> reader = MakeReader();
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) {
    MessageBuilder message;
    message.Append(errorPrefix).Append(text);
    throw std::runtime_error(message.TakeText());
  }
}

}  // namespace

void ParseJsonInput(Json::Value& root, FileInput& input) {
  // Cleared first, so a failed read leaves null rather than the caller's old content.
  root = Json::Value();
  // Sized for the whole input, so the position must still be at the start; otherwise the data ends
  // before the buffer is full.
  std::string text(input.GetSize(), '\0');
  ReadExactly(input, reinterpret_cast<uint8_t*>(text.data()), text.size());
  Parse(text, root, "Invalid Json: ");
}

Json::Value ParseJsonText(const std::string& text) {
  Json::Value root;
  Parse(text, root, "Invalid json: ");
  return root;
}

}  // namespace compiler
}  // namespace phishing
