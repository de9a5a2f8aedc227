/*
 * Decides from each inner dot's two neighbours, by ASCII ranges independent of locale.
 */
#include "web_analysis/host_name.h"

#include <cstddef>

namespace web_analysis {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsLabelByte(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

bool HoldsHostName(std::string_view text) {
  // Both neighbours stay in range; dot + 1 avoids the wrap size() - 1 has on empty text.
  for (size_t dot = 1; dot + 1 < text.size(); ++dot) {
    // "*.a.b" passes at its second dot; "1.2" fails, as a digit follows.
    if (text[dot] == '.' && IsLabelByte(text[dot - 1]) && IsLetter(text[dot + 1])) return true;
  }
  return false;
}

}  // namespace web_analysis
