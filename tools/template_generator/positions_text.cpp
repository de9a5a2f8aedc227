/*
 * Writes spans as text such as "[Value:3:9]", joined without a separator. Both overloads share one
 * span writer and differ in what picks the label: the span's own flag or the list it came in.
 */
#include "tools/template_generator/positions_text.h"

namespace web_analysis {
namespace classification {

namespace {

void AppendSpan(const char* kind, const Position& position, std::string& text) {
  text += kind;
  text += std::to_string(position.start);
  text += ':';
  text += std::to_string(position.end);
  text += ']';
}

}  // namespace

std::string PositionsToText(const std::vector<Position>& positions) {
  std::string text;
  for (const Position& position : positions) {
    AppendSpan(position.quoted ? "[Attribute:" : "[Value:", position, text);
  }
  return text;
}

std::string PositionsToText(const std::vector<Position>& attributePositions,
                            const std::vector<Position>& textPositions) {
  if (attributePositions.empty() && textPositions.empty()) return "none";
  std::string text;
  // `quoted` is not read here, so a span in the wrong list gets that list's label.
  for (const Position& position : attributePositions) AppendSpan("[Attribute:", position, text);
  for (const Position& position : textPositions) AppendSpan("[Value:", position, text);
  return text;
}

}  // namespace classification
}  // namespace web_analysis
