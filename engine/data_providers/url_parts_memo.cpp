/*
 * Keeps the last split URL: Store copies the text and moves every part's range from the caller's
 * text onto that copy, and Find hands the parts back when the bytes are equal.
 */
#include "engine/data_providers/url_parts_memo.h"

namespace phishing {
namespace {

using tova::network::TextRange;
using tova::network::UrlParts;

// `range` of `from` as the same range of `to`, a copy of `from`.
TextRange Rebase(const TextRange& range, std::string_view from, const std::string& to) {
  // A null part has no offset to carry over and stays null.
  if (range.begin == nullptr) return range;
  const char* begin = to.data() + (range.begin - from.data());
  return TextRange(begin, begin + range.size());
}

}  // namespace

const UrlParts* UrlPartsMemo::Find(std::string_view text) const {
  return m_kept && text == m_text ? &m_parts : nullptr;
}

const UrlParts& UrlPartsMemo::Store(std::string_view text, const UrlParts& parts) {
  // Cleared first, so that a copy that throws leaves Find answering null, not old ranges over a
  // changed text.
  m_kept = false;
  m_text.assign(text.data(), text.size());
  for (TextRange UrlParts::*field :
       {&UrlParts::scheme, &UrlParts::user, &UrlParts::password, &UrlParts::host, &UrlParts::port,
        &UrlParts::path, &UrlParts::query, &UrlParts::fragment}) {
    m_parts.*field = Rebase(parts.*field, text, m_text);
  }
  m_kept = true;
  return m_parts;
}

}  // namespace phishing
