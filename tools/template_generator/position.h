// Position: a span of a page text that varies between pages, and the rewriting of a text at a
// list of spans (each span replaced by a placeholder or by its own string). Free functions
// without state on the caller's values; any thread may call them on values it holds.
#ifndef TOOLS_TEMPLATE_GENERATOR_POSITION_H_
#define TOOLS_TEMPLATE_GENERATOR_POSITION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace web_analysis {
namespace classification {

struct Position {
  // Byte offsets of the span: its first byte and just past its last (empty when equal).
  uint64_t start = 0;
  uint64_t end = 0;
  // The replacement is written between double quotes (attribute values).
  bool quoted = false;
};

// By start, then by end; `quoted` takes no part.
bool operator<(const Position& left, const Position& right);
bool operator==(const Position& left, const Position& right);

// Replaces the span in place by the replacement (quoted when the span says so); an end beyond
// the text replaces the rest of it. Throws std::out_of_range for a start beyond the text.
void ReplacePosition(std::string& text, const Position& position, const std::string& replacement);

// The text with the span replaced; throws std::out_of_range for an end beyond the text.
std::string ReplacedPosition(const std::string& text, const Position& position,
                             const std::string& replacement);

// Moves list[first..] by the length change that replacing `position` causes.
void ShiftPositions(const Position& position, const std::string& replacement, size_t first,
                    std::vector<Position>& list);
// Moves the records after `index` by the change of replacing list[index]; throws
// std::out_of_range for an index outside the list.
void ShiftPositions(size_t index, const std::string& replacement, std::vector<Position>& list);

// Sort the list, then replace every span, in order, by the one replacement (or by its own
// string, the i-th string for the i-th span in sorted order), shifting the later spans so that
// they point into the text as rewritten. Afterwards each record starts where its replacement
// begins. A span starting beyond the text throws std::out_of_range, the earlier replacements
// made. Unequal counts of spans and strings throw std::runtime_error before anything changes.
void ReplacePositions(std::string& text, std::vector<Position>& list,
                      const std::string& replacement);
void ReplacePositions(std::string& text, std::vector<Position>& list,
                      const std::vector<std::string>& replacements);

// ReplacePositions with one replacement on a copy of the text.
std::string ReplacedPositions(const std::string& text, std::vector<Position>& list,
                              const std::string& replacement);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_POSITION_H_
