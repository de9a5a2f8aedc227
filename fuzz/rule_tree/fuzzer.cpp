// Any bytes as a rule node tree built in code: each node takes a class (one of the thirteen, or
// a kind number outside the table), its members from short tables of good and bad values, and
// up to three subnodes, down to the depth the rule-file reader allows. A calculation identifier,
// when a node gets one, names the node's content, so that equal subtrees share it as a database
// would have them share it. The tree goes through Convert optimised and deoptimised (audit mode);
// only std::runtime_error and std::bad_alloc may leave it, the same for both. A tree that
// converts is then checked twice as a V2 rule against one page, each form by an analyser of its
// own, the deoptimised one in detailed mode; only the documented errors may leave CheckRule
// (std::runtime_error, std::bad_cast for a value root, the URL split's UrlSyntaxError). Both
// forms answer alike: an optimised check that fails makes the deoptimised one fail too (it
// evaluates every operand the optimised one does, and more), and two checks that end give the
// same state; each form's second check, answered from its cache, repeats its first.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/analysis/analyser_rules_v2.h"
#include "engine/analysis/convert.h"
#include "engine/compiler/node.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "fuzz/check.h"
#include "testing/web_analysis/extractor_builder.h"
#include "tova/network/url_syntax_error.h"

namespace {

using namespace phishing::compiler;
using fuzz::Require;

// The rule-file reader's nesting limit of 1000 allows 500 tree levels.
constexpr int kMaxDepth = 500;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Next() { return m_position < m_size ? m_data[m_position++] : 0; }
  bool Empty() const { return m_position >= m_size; }
  template <size_t N>
  const char* Pick(const char* const (&table)[N]) {
    return table[Next() % N];
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
};

class OddNode : public Node {
 public:
  explicit OddNode(uint32_t kind) : Node(kind) {}
  Json::Value GetSelf() const override { return Json::Value(); }
};

const char* const kEntities[] = {"URL",
                                 "URL.HOST",
                                 "URL.PATH",
                                 "URL.QUERY",
                                 "HTML",
                                 "HTML.HEAD.TITLES",
                                 "HTML.HEAD.FAVICONS.HOST",
                                 "HTML.BODY.INPUTS.ANY",
                                 "HTML.BODY.INPUTS.VALUE",
                                 "HTML.BODY.INPUTS.PLACEHOLDER",
                                 "url.path",
                                 "",
                                 "BUILTIN.FAVICON"};
const char* const kBuiltins[] = {"BUILTIN.FAVICON", "BUILTIN.FAVICON ", "", "URL"};
const char* const kMatches[] = {"matchTrustedDomain", "matchUntrustedDomain", "unknown", ""};
const char* const kPatterns[] = {"(?i).*(paypal).*", "(a)(b)?", "(", ".*", "", "(x", "[a-"};
const char* const kItems[] = {"url", "html", "header_titles", "URL", "comments", "tagFilters"};
const char* const kIds[] = {"", "id", "other"};
const uint8_t kChecks[] = {0, 1, 2, 3, 4, 5, 200};

std::unique_ptr<Node> MakeNode(Bytes& bytes, int depth);

std::unique_ptr<Node> MakeCustom(Bytes& bytes) {
  auto node = std::make_unique<FeatureCustom>();
  node->nameFeature = bytes.Pick(kMatches);
  node->nameParameters = "lists";
  for (int i = bytes.Next() % 3; i >= 0; --i) {
    node->checks.push_back(static_cast<DataCheckType>(kChecks[bytes.Next() % sizeof(kChecks)]));
  }
  for (int i = bytes.Next() % 3; i > 0; --i) node->inputItemNames.push_back(bytes.Pick(kItems));
  node->inputItemRegex = bytes.Next() % 2 ? bytes.Pick(kPatterns) : "";
  node->calculationId = bytes.Pick(kIds);
  node->list = bytes.Next() % 2;
  return node;
}

std::unique_ptr<Node> MakeOne(Bytes& bytes) {
  switch (bytes.Next() % 15) {
    case 0:
      return std::make_unique<OperatorAnd>();
    case 1: {
      auto node = std::make_unique<FeatureBuiltin>();
      node->name = bytes.Pick(kMatches);
      return node;
    }
    case 2:
      return std::make_unique<OperatorOr>();
    case 3:
      return MakeCustom(bytes);
    case 4:
      return std::make_unique<OperatorNot>();
    case 5: {
      auto node = std::make_unique<PLRValue>();
      node->input = bytes.Pick(kEntities);
      return node;
    }
    case 6: {
      auto node = std::make_unique<OperatorPlExpression>();
      node->name = "e";
      node->calculationId = bytes.Pick(kIds);
      return node;
    }
    case 7: {
      auto node = std::make_unique<PLBuiltin>();
      node->input = bytes.Pick(kBuiltins);
      return node;
    }
    case 8:
      return std::make_unique<OperatorStreq>();
    case 9:
      return std::make_unique<OperatorStrin>();
    case 10: {
      auto node = std::make_unique<OperatorRegex>();
      node->regex = bytes.Pick(kPatterns);
      return node;
    }
    case 11:
      return std::make_unique<OperatorICaseStreq>();
    case 12:
      return std::make_unique<OperatorICaseStrin>();
    case 13:
      return std::make_unique<OddNode>(bytes.Next() % 4 * 4);  // 0, 4, 8, 12
    default:
      return std::make_unique<OddNode>(37u + bytes.Next());
  }
}

std::unique_ptr<Node> MakeNode(Bytes& bytes, int depth) {
  std::unique_ptr<Node> node = MakeOne(bytes);
  if (depth >= kMaxDepth) return node;
  for (int i = bytes.Next() % 4; i > 0 && !bytes.Empty(); --i) {
    node->subnodes.push_back(MakeNode(bytes, depth + 1));
  }
  return node;
}

// The members MakeNode sets, calculation identifiers left out.
std::string Members(const Node& node) {
  std::string text = std::to_string(node.kind);
  const auto add = [&text](const std::string& member) { text += "|" + member; };
  if (const auto* custom = dynamic_cast<const FeatureCustom*>(&node)) {
    add(custom->nameFeature);
    for (DataCheckType check : custom->checks) add(std::to_string(static_cast<int>(check)));
    for (const std::string& item : custom->inputItemNames) add(item);
    add(custom->inputItemRegex);
    add(std::to_string(custom->list));
  } else if (const auto* builtin = dynamic_cast<const FeatureBuiltin*>(&node)) {
    add(builtin->name);
  } else if (const auto* value = dynamic_cast<const PLRValue*>(&node)) {
    add(value->input);
  } else if (const auto* function = dynamic_cast<const PLBuiltin*>(&node)) {
    add(function->input);
  } else if (const auto* regex = dynamic_cast<const OperatorRegex*>(&node)) {
    add(regex->regex);
  }
  return text;
}

// A digest of the node's members and subtree; sets each calculation identifier that MakeNode
// drew to that identifier followed by the digest.
size_t NameContent(Node& node) {
  size_t digest = std::hash<std::string>()(Members(node));
  for (const auto& subnode : node.subnodes) digest = digest * 31 + NameContent(*subnode);
  std::string* id = nullptr;
  if (auto* custom = dynamic_cast<FeatureCustom*>(&node)) {
    id = &custom->calculationId;
  } else if (auto* expression = dynamic_cast<OperatorPlExpression*>(&node)) {
    id = &expression->calculationId;
  }
  if (id != nullptr && !id->empty()) *id += ":" + std::to_string(digest);
  return digest;
}

std::shared_ptr<phishing::IDataProviders> Providers() {
  auto map = std::make_shared<phishing::DataProviderMap>();
  auto lists =
      phishing::EmplaceDataProvider<phishing::data_providers::Strings>(*map, {"lists", "equal"});
  phishing::IDataProvider::Item item;
  item.value = "http://www.paypal.com.evil.example/login?a=b";
  lists->Add(item);
  return std::make_shared<phishing::DataProvidersImpl>(map);
}

// The converted rule, or the conversion's error text.
struct Converted {
  phishing::RuleInfoV2 rule;
  std::optional<std::string> error;
};

Converted Convert(const std::unique_ptr<Node>& tree, bool deoptimize) {
  static const auto providers = Providers();
  Converted converted;
  converted.rule.name = "rule";
  try {
    converted.rule.tree = phishing::analysis::Convert(tree, providers, deoptimize, nullptr);
  } catch (const std::runtime_error& e) {
    converted.error = e.what();
  } catch (const std::bad_alloc&) {
    converted.error = "std::bad_alloc";
  }
  return converted;
}

// The rule's state (1 triggered, 0 not), or nothing when the check failed.
using Outcome = std::optional<uint32_t>;

Outcome CheckRule(phishing::analysis::AnalyserRulesV2& analyser, const phishing::RuleInfoV2& rule,
                  bool detailed) {
  static const auto page = web_testing::MakeExtractor(
      "http://www.paypal.com.evil.example/login?a=b",
      "<html><head><title>PayPal</title><link rel=icon href=//paypal.com/f.ico></head>"
      "<body><input value=user placeholder=name></body></html>",
      "text/html");
  phishing::analysis::MatchResults matches;
  matches["matchTrustedDomain"].positive = true;
  try {
    return analyser.CheckRule(rule, matches, nullptr, page, detailed).state;
  } catch (const std::runtime_error&) {
  } catch (const std::bad_cast&) {
  } catch (const tova::network::UrlSyntaxError&) {
  }
  return std::nullopt;
}

// The first and the second check of the rule by one analyser.
std::pair<Outcome, Outcome> CheckTwice(const phishing::RuleInfoV2& rule, bool detailed) {
  phishing::analysis::AnalyserRulesV2 analyser(std::make_shared<phishing::SessionResources>(),
                                               nullptr);
  const Outcome first = CheckRule(analyser, rule, detailed);
  return {first, CheckRule(analyser, rule, detailed)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  bytes.Next();  // once the choice of one form, now skipped: both are converted
  const std::unique_ptr<Node> tree = MakeNode(bytes, 0);
  NameContent(*tree);
  const Converted optimized = Convert(tree, false);
  const Converted deoptimized = Convert(tree, true);
  Require(optimized.error == deoptimized.error);
  if (optimized.error) return 0;

  const auto [first, second] = CheckTwice(optimized.rule, false);
  const auto [audit, auditAgain] = CheckTwice(deoptimized.rule, true);
  Require(first == second && audit == auditAgain);
  Require(first ? !audit || audit == first : !audit);
  return 0;
}
