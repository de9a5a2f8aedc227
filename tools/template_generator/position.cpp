/*
 * Rewrites a text at a list of spans whose offsets refer to the text before the rewrite. The list
 * forms sort the spans, then alternate between replacing one and shifting the later ones by the
 * change in length, so each span fits the text by the time its turn comes. Text and list therefore
 * change together, and the list ends up describing the rewritten text.
 */
#include "tools/template_generator/position.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "utils/message_builder.h"

namespace web_analysis {
namespace classification {
namespace {

std::string WrittenForm(const Position& position, const std::string& replacement) {
  if (!position.quoted) return replacement;
  std::string written;
  written.reserve(replacement.size() + 2);
  written += '"';
  written += replacement;
  written += '"';
  return written;
}

// Length of the written form minus the length of the span, as an unsigned difference: adding it
// to an offset moves the offset by the signed change.
uint64_t LengthChange(const Position& position, const std::string& replacement) {
  const uint64_t written = replacement.size() + (position.quoted ? 2 : 0);
  // The difference may wrap and still works, since unsigned addition wraps back. A quoted span
  // 10..20 replaced by three characters gives 5 - 10, and adding that to an offset of 30 yields
  // 25.
  return written - (position.end - position.start);
}

void Shift(uint64_t change, size_t first, std::vector<Position>& list) {
  for (size_t i = first; i < list.size(); ++i) {
    list[i].start += change;
    list[i].end += change;
  }
}

// The replacement of every span in sorted order, each with `replacementOf(i)`.
template <typename ReplacementOf>
void ReplaceSorted(std::string& text, std::vector<Position>& list, ReplacementOf replacementOf) {
  // Shifting reaches only records later in the list, so these must also lie later in the text,
  // without overlap. In "abcdef" with spans 1..2 and 4..5 and the replacement "XYZ", the first
  // step gives "aXYZcdef" and moves the second span to 6..7, still the "e".
  std::sort(list.begin(), list.end());
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& replacement = replacementOf(i);
    ReplacePosition(text, list[i], replacement);
    ShiftPositions(list[i], replacement, i + 1, list);
  }
}

}  // namespace

bool operator<(const Position& left, const Position& right) {
  return std::tie(left.start, left.end) < std::tie(right.start, right.end);
}

// Unlike the ordering, equality includes `quoted`: two spans with the same offsets but different
// quoting are unequal, though neither is less.
bool operator==(const Position& left, const Position& right) {
  return left.start == right.start && left.end == right.end && left.quoted == right.quoted;
}

void ReplacePosition(std::string& text, const Position& position, const std::string& replacement) {
  // std::string::replace throws std::out_of_range for a start beyond the text and clamps the
  // length to the rest of it.
  text.replace(position.start, position.end - position.start, WrittenForm(position, replacement));
}

std::string ReplacedPosition(const std::string& text, const Position& position,
                             const std::string& replacement) {
  std::string rest = text.substr(position.end);  // throws for an end beyond the text
  std::string replaced = text.substr(0, std::min<uint64_t>(position.start, text.size()));
  replaced += WrittenForm(position, replacement);
  replaced += rest;
  return replaced;
}

void ShiftPositions(const Position& position, const std::string& replacement, size_t first,
                    std::vector<Position>& list) {
  // The change is computed before any record moves, so `position` may itself be an element of
  // `list`, as it is in ReplaceSorted.
  Shift(LengthChange(position, replacement), first, list);
}

void ShiftPositions(size_t index, const std::string& replacement, std::vector<Position>& list) {
  Shift(LengthChange(list.at(index), replacement), index + 1, list);
}

void ReplacePositions(std::string& text, std::vector<Position>& list,
                      const std::string& replacement) {
  ReplaceSorted(text, list, [&](size_t) -> const std::string& { return replacement; });
}

void ReplacePositions(std::string& text, std::vector<Position>& list,
                      const std::vector<std::string>& replacements) {
  // Checked before the sort, and ReplaceSorted relies on it: replacements[i] has no bounds check.
  if (replacements.size() != list.size()) {
    throw std::runtime_error(MessageBuilder()
                                 .Append("Different count of positions and strings: ")
                                 .AppendNumber(static_cast<uint64_t>(list.size()))
                                 .Append(", ")
                                 .AppendNumber(static_cast<uint64_t>(replacements.size()))
                                 .TakeText());
  }
  ReplaceSorted(text, list, [&](size_t i) -> const std::string& { return replacements[i]; });
}

std::string ReplacedPositions(const std::string& text, std::vector<Position>& list,
                              const std::string& replacement) {
  // Only the text is copied. The caller's list is still sorted and shifted, so afterwards its
  // offsets fit the returned text, not `text`.
  std::string copy = text;
  ReplacePositions(copy, list, replacement);
  return copy;
}

}  // namespace classification
}  // namespace web_analysis
