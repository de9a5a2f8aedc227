#include "engine/logical_ast/regex_captures.h"

#include <iterator>
#include <stdexcept>

#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/operand.h"

namespace logical_ast {

std::optional<std::vector<std::string>> RegexCaptures::operator()(
    Computer* context, const PagePtr& page, const phishing::ISessionResources* resources) const {
  using Texts = std::vector<std::string>;
  const Operand operand(m_operand.get());
  if (!operand.IsValue()) throw std::runtime_error("Unsupported regex operand");
  utils::regex::pcre2::IRegexContext* regexContext =
      resources != nullptr ? resources->GetRegexContext() : nullptr;
  std::optional<Texts> own;
  const Texts* values = operand.Get(context, page, resources, own);
  if (values == nullptr) return std::nullopt;
  if (operand.text != nullptr) return m_pattern.Captures(values->front(), regexContext);
  Texts captures;
  for (const std::string& value : *values) {
    Texts found = m_pattern.Captures(value, regexContext);
    captures.insert(captures.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
  }
  return captures;
}

}  // namespace logical_ast
