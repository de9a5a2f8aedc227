// phishing::IItem: one text that a custom feature looks up in a data provider, made from the
// page by an input-item strategy. items::String owns its text; items::StringRef points into a
// value cached by the page's web data extractor and is valid only while that extractor lives,
// so items are used within the one evaluation that made them, on its thread.
#ifndef ENGINE_LOGICAL_AST_INPUT_ITEM_H_
#define ENGINE_LOGICAL_AST_INPUT_ITEM_H_

#include <string>
#include <string_view>
#include <utility>

namespace phishing {

class IItem {
 public:
  virtual ~IItem() = default;
  virtual std::string_view GetValue() const = 0;
};

namespace items {

class String : public IItem {
 public:
  explicit String(std::string value) : m_value(std::move(value)) {}
  std::string_view GetValue() const override { return m_value; }

 private:
  std::string m_value;
};

class StringRef : public IItem {
 public:
  explicit StringRef(std::string_view value) : m_value(value) {}
  std::string_view GetValue() const override { return m_value; }

 private:
  std::string_view m_value;
};

}  // namespace items
}  // namespace phishing

#endif  // ENGINE_LOGICAL_AST_INPUT_ITEM_H_
