/*
 * Turns the compiler's rule tree into the tree that is evaluated on pages, leaving the source tree
 * unchanged. Converter::Convert picks a builder by the node's kind number, and the builders call
 * it again for their operands. ShareName gives equal values in different rules one common name
 * object, through a table that all conversions use under a mutex. With `deoptimize` set, other And
 * and Or classes are chosen and calculation ids are left off. A faulty node throws, and the nodes
 * built so far are freed by their owning pointers.
 */
#include "engine/analysis/convert.h"

#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/builtin_favicon.h"
#include "engine/logical_ast/feature_builtin.h"
#include "engine/logical_ast/feature_custom.h"
#include "engine/logical_ast/operators.h"
#include "engine/logical_ast/page_entities.h"
#include "engine/logical_ast/pl_expression.h"
#include "engine/logical_ast/regex_captures.h"
#include "engine/logical_ast/string_operators.h"
#include "utils/regex/regex.h"

namespace phishing {
namespace analysis {
namespace {

using NodePtr = std::unique_ptr<logical_ast::Node>;
using Texts = std::vector<std::string>;

constexpr char kFaviconBuiltin[] = "BUILTIN.FAVICON";
// The entity whose value is the whole page text: not kept for the rest of the page's check.
constexpr char kHtmlEntity[] = "HTML";

// The one name object (IStringValue::sharedAs) of `name` while some node holds it: the value
// nodes of every rule converted with the same name share their value. Any thread.
logical_ast::SharedName ShareName(std::string name) {
  // Freed when the module is unloaded: the nodes hold no reference into the table.
  static std::mutex mutex;
  static std::unordered_map<std::string, std::weak_ptr<const std::string>> names;
  static size_t sweepAt = 64;  // names of unloaded rules are dropped once the table doubles
  // Guards both the table and `sweepAt`, since conversions may run on several threads.
  std::lock_guard<std::mutex> lock(mutex);
  // The lookup stores its own copy of the text as the key, so `name` can be moved into the shared
  // string below.
  std::weak_ptr<const std::string>& entry = names[name];
  // What is shared is the object, not just the text: once its last holder is gone, the next call
  // makes a new object under the same key.
  if (logical_ast::SharedName held = entry.lock()) return held;
  auto made = std::make_shared<const std::string>(std::move(name));
  entry = made;
  // `made` still holds the new name, so the sweep cannot drop it. If 40 of 64 entries are alive,
  // the next sweep waits for 2 * 40 + 64 = 144 entries, which spreads the cost of the walks over
  // many calls.
  if (names.size() >= sweepAt) {
    for (auto it = names.begin(); it != names.end();) {
      it = it->second.expired() ? names.erase(it) : std::next(it);
    }
    sweepAt = 2 * names.size() + 64;
  }
  return made;
}

const logical_ast::SharedName& SharedNameOf(const logical_ast::Node& node) {
  // A static empty pointer lets the function return a reference for nodes that have no shared
  // name. Otherwise the reference points into the node and is good only while that node lives.
  static const logical_ast::SharedName kNone;
  if (const logical_ast::IStringValue* text = node.AsText()) return text->sharedAs;
  if (const logical_ast::IVectorStringValue* list = node.AsTexts()) return list->sharedAs;
  return kNone;
}

// The members of a node of the given class; the kind number names the class.
template <class Compiled>
const Compiled& As(const compiler::Node& node) {
  // Casting to a reference makes a kind number that does not fit the object's class throw
  // std::bad_cast instead of giving a null pointer.
  return dynamic_cast<const Compiled&>(node);
}

class Converter {
 public:
  Converter(std::shared_ptr<IDataProviders> providers, bool deoptimize,
            std::shared_ptr<ml::ITracer2> tracer)
      : m_providers(std::move(providers)), m_deoptimize(deoptimize), m_tracer(std::move(tracer)) {}

  NodePtr Convert(const std::unique_ptr<compiler::Node>& node) const {
    // Operands come through here as well, so a null subnode at any depth is reported in the same
    // way as a null root.
    if (!node) throw std::runtime_error("Rule node is empty");
    switch (node->kind) {
      case compiler::OperatorAnd::kKind:
        return m_deoptimize ? Binary<logical_ast::deoptimized::OperatorAnd>(*node)
                            : Binary<logical_ast::OperatorAnd>(*node);
      case compiler::FeatureBuiltin::kKind:
        return std::make_unique<logical_ast::FeatureBuiltin>(
            As<compiler::FeatureBuiltin>(*node).name);
      case compiler::OperatorOr::kKind:
        return m_deoptimize ? Binary<logical_ast::deoptimized::OperatorOr>(*node)
                            : Binary<logical_ast::OperatorOr>(*node);
      case compiler::FeatureCustom::kKind:
        return CustomFeature(As<compiler::FeatureCustom>(*node));
      case compiler::OperatorNot::kKind:
        return std::make_unique<logical_ast::OperatorNot>(Operand(*node));
      case compiler::PLRValue::kKind:
        return Entity(As<compiler::PLRValue>(*node).input);
      case compiler::OperatorPlExpression::kKind:
        return PlExpression(As<compiler::OperatorPlExpression>(*node));
      case compiler::PLBuiltin::kKind:
        return Builtin(As<compiler::PLBuiltin>(*node).input);
      case compiler::OperatorStreq::kKind:
        return Binary<logical_ast::OperatorStreq>(*node);
      case compiler::OperatorStrin::kKind:
        return Binary<logical_ast::OperatorStrin>(*node);
      case compiler::OperatorRegex::kKind:
        return RegexValue(As<compiler::OperatorRegex>(*node));
      case compiler::OperatorICaseStreq::kKind:
        return Binary<logical_ast::OperatorICaseStreq>(*node);
      case compiler::OperatorICaseStrin::kKind:
        return Binary<logical_ast::OperatorICaseStrin>(*node);
      default:
        throw std::runtime_error("Unsupported node type: " + std::to_string(node->kind));
    }
  }

 private:
  static void RequireSubnodes(const compiler::Node& node, size_t count) {
    // The count must match exactly: a surplus operand is an error, not ignored. Leaf kinds do not
    // call this check.
    if (node.subnodes.size() != count) {
      throw std::runtime_error("Incorrect subnodes count: " + std::to_string(node.subnodes.size()));
    }
  }

  // Subnode 1 is converted first: of two faulty operands, its error is the one reported.
  template <class Operator>
  NodePtr Binary(const compiler::Node& node) const {
    RequireSubnodes(node, 2);
    // Two separate statements fix the order. As two arguments of one call, the operands could be
    // converted in either order.
    NodePtr right = Convert(node.subnodes[1]);
    NodePtr left = Convert(node.subnodes[0]);
    return std::make_unique<Operator>(std::move(left), std::move(right));
  }

  NodePtr Operand(const compiler::Node& node) const {
    RequireSubnodes(node, 1);
    return Convert(node.subnodes[0]);
  }

  NodePtr PlExpression(const compiler::OperatorPlExpression& node) const {
    auto expression =
        std::make_unique<logical_ast::OperatorPlExpression>(Operand(node), m_tracer, node.name);
    // Without an id, the expression has no key under which its result could be shared with other
    // rules.
    if (!m_deoptimize && !node.calculationId.empty()) {
      expression->calculationId = node.calculationId;
    }
    return expression;
  }

  NodePtr CustomFeature(const compiler::FeatureCustom& node) const {
    Texts checks;
    for (const compiler::DataCheckType check : node.checks) {
      checks.emplace_back(compiler::DataCheckTypeToString(check));
    }
    const bool list = node.list != 0;
    // An optimized list feature gets 1 here and true below; a deoptimized list gets 0 and true. A
    // feature that is no list gets 0, and true only when deoptimized.
    const uint32_t firstMatchOnly = list && !m_deoptimize ? 1 : 0;
    const bool computeItemKeys = list || m_deoptimize;
    // A list named "A" with parameters "B" is called "A.B"; otherwise the feature name stands
    // alone.
    const std::string name = list ? node.nameFeature + "." + node.nameParameters : node.nameFeature;
    auto feature = std::make_unique<logical_ast::FeatureCustom>(
        name, checks, node.nameParameters, node.inputItemNames, node.inputItemRegex, m_providers,
        firstMatchOnly, computeItemKeys, std::shared_ptr<ml::ITracer2>(m_tracer));
    // Features of one identifier share an object standing for it.
    if (!m_deoptimize && !node.calculationId.empty()) {
      // The prefix keeps an id apart from an entity of the same text, as both kinds of name live
      // in one table.
      feature->SetCalculationId(node.calculationId, ShareName("calculation " + node.calculationId));
    }
    return feature;
  }

  // Shared as the pattern (its length first) over the operand, when the operand is shared.
  NodePtr RegexValue(const compiler::OperatorRegex& node) const {
    // Converted before the pattern is compiled, so a faulty operand is reported first.
    NodePtr operand = Operand(node);
    logical_ast::SharedName sharedAs;
    if (const logical_ast::SharedName& over = SharedNameOf(*operand)) {
      // The length shows where the pattern ends. Without it, pattern "a" over "b over c" and
      // pattern "a over b" over "c" would give the same name; with it they start with "regex 1"
      // and "regex 8". An operand without a shared name, such as the page text, leaves this value
      // unshared too.
      sharedAs = ShareName("regex " + std::to_string(node.regex.size()) + " " + node.regex +
                           " over " + *over);
    }
    utils::regex::pcre2::Regex pattern = utils::regex::pcre2::CompileRulePattern(node.regex, true);
    // Copies of the getters share the operand and the pattern.
    auto captures = std::make_shared<const logical_ast::RegexCaptures>(
        std::move(operand), std::move(pattern), node.regex);
    // The captures object owns the operand through a unique_ptr and cannot be copied, so the
    // getters hold it by shared_ptr. They do not capture `this`, because the Converter is gone
    // once the conversion ends.
    auto value = std::make_unique<logical_ast::PLRVectorStringValue2>(
        [captures](const logical_ast::PagePtr& page, const ISessionResources* resources) {
          return (*captures)(nullptr, page, resources);
        });
    // The same evaluation for callers that have a Computer; the getter above passes null in its
    // place.
    value->getterIn = [captures](logical_ast::Computer* context, const logical_ast::PagePtr& page,
                                 const ISessionResources* resources) {
      return (*captures)(context, page, resources);
    };
    value->sharedAs = std::move(sharedAs);
    return value;
  }

  // Shared as the entity's name, but for the page text.
  static NodePtr Entity(const std::string& input) {
    // Text entities are tried before list entities, so a name known to both would become a text
    // value.
    if (auto text = logical_ast::entities::FindTextEntity(input)) {
      auto value = std::make_unique<logical_ast::PLRStringValue2>(std::move(text));
      if (input != kHtmlEntity) value->sharedAs = ShareName(input);
      return value;
    }
    if (auto list = logical_ast::entities::FindListEntity(input)) {
      auto value = std::make_unique<logical_ast::PLRVectorStringValue2>(std::move(list));
      value->sharedAs = ShareName(input);
      return value;
    }
    // An unknown entity is reported during conversion, before any page is checked.
    throw std::runtime_error("PLRValue: unknown entity: " + input);
  }

  NodePtr Builtin(const std::string& input) const {
    // The name must match exactly, including its upper case.
    if (input != kFaviconBuiltin) throw std::runtime_error("PLBuiltin: unknown entity: " + input);
    return std::make_unique<logical_ast::PLBuiltinFavicon2>(
        logical_ast::entities::GetPageHost, logical_ast::entities::GetPageFaviconHosts,
        m_providers);
  }

  std::shared_ptr<IDataProviders> m_providers;
  bool m_deoptimize;
  std::shared_ptr<ml::ITracer2> m_tracer;
};

}  // namespace

std::unique_ptr<logical_ast::Node> ConvertSelf(const std::unique_ptr<compiler::Node>& node,
                                               std::shared_ptr<IDataProviders> providers,
                                               bool deoptimize,
                                               std::shared_ptr<ml::ITracer2> tracer) {
  // The Converter is a temporary that lives only for this call, and the caller owns the returned
  // tree.
  return Converter(std::move(providers), deoptimize, std::move(tracer)).Convert(node);
}

std::unique_ptr<logical_ast::Node> Convert(const std::unique_ptr<compiler::Node>& node,
                                           std::shared_ptr<IDataProviders> providers,
                                           bool deoptimize,
                                           std::shared_ptr<ml::ITracer2>&& tracer) {
  return ConvertSelf(node, std::move(providers), deoptimize, std::move(tracer));
}

std::unique_ptr<logical_ast::Node> Convert(const std::unique_ptr<compiler::Node>& node,
                                           std::shared_ptr<IDataProviders> providers,
                                           std::shared_ptr<ml::ITracer2>&& tracer) {
  // Without the flag, the optimized form is built.
  return Convert(node, std::move(providers), false, std::move(tracer));
}

}  // namespace analysis
}  // namespace phishing
