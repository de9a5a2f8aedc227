// Positions texts for messages: "[Attribute:S:E]" for a quoted span, "[Value:S:E]" for a plain
// one. Free functions without state; any thread may call them.
#ifndef TOOLS_TEMPLATE_GENERATOR_POSITIONS_TEXT_H_
#define TOOLS_TEMPLATE_GENERATOR_POSITIONS_TEXT_H_

#include <string>
#include <vector>

#include "tools/template_generator/position.h"

namespace web_analysis {
namespace classification {

// Each span by its own `quoted` flag, in list order; "" for an empty list.
std::string PositionsToText(const std::vector<Position>& positions);

// Every attribute span as "[Attribute:", then every text span as "[Value:"; "none" when both
// lists are empty.
std::string PositionsToText(const std::vector<Position>& attributePositions,
                            const std::vector<Position>& textPositions);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_POSITIONS_TEXT_H_
