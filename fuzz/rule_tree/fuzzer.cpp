// Any bytes as a rule node tree built in code: each node takes a class (one of the thirteen, or
// a kind number outside the table), its members from short tables of good and bad values, and
// up to three subnodes, down to the depth the rule-file reader allows. The tree goes through
// Convert, deoptimised or not; only std::runtime_error and std::bad_alloc may leave it. A tree
// that converts to a boolean node is then checked as a V2 rule against one page, where any
// std::exception may leave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/analysis/analyser_rules_v2.h"
#include "engine/analysis/convert.h"
#include "engine/compiler/node.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "testing/web_analysis/extractor_builder.h"

namespace {

using namespace phishing::compiler;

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

std::shared_ptr<phishing::IDataProviders> Providers() {
  auto map = std::make_shared<phishing::DataProviderMap>();
  auto lists =
      phishing::EmplaceDataProvider<phishing::data_providers::Strings>(*map, {"lists", "equal"});
  phishing::IDataProvider::Item item;
  item.value = "http://www.paypal.com.evil.example/login?a=b";
  lists->Add(item);
  return std::make_shared<phishing::DataProvidersImpl>(map);
}

void Check(const phishing::RuleInfoV2& rule, bool detailed) {
  static const auto page = web_testing::MakeExtractor(
      "http://www.paypal.com.evil.example/login?a=b",
      "<html><head><title>PayPal</title><link rel=icon href=//paypal.com/f.ico></head>"
      "<body><input value=user placeholder=name></body></html>",
      "text/html");
  phishing::analysis::AnalyserRulesV2 analyser(std::make_shared<phishing::SessionResources>(),
                                               nullptr);
  phishing::analysis::MatchResults matches;
  matches["matchTrustedDomain"].positive = true;
  try {
    analyser.CheckRule(rule, matches, nullptr, page, detailed);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto providers = Providers();
  Bytes bytes(data, size);
  const bool deoptimize = bytes.Next() % 2;
  const std::unique_ptr<Node> tree = MakeNode(bytes, 0);
  phishing::RuleInfoV2 rule;
  rule.name = "rule";
  try {
    rule.tree = phishing::analysis::Convert(tree, providers, deoptimize, nullptr);
  } catch (const std::runtime_error&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (...) {
    std::abort();
  }
  Check(rule, deoptimize);
  return 0;
}
