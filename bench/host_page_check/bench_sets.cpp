/*
 * Builds the databases and pages that the host-side page benchmarks run against. The realistic set
 * starts as one JSON description (templates, rules, providers, hash records) that goes to
 * BuildDatabaseSet, while sample set A is read ready-made from three files. One Generator is
 * passed by reference through the description's helpers, so the generated text depends on the
 * order of the draws. Rules reach providers and templates by name only, so the names made here
 * have to agree with those in the rule trees. Both sets live in function-local statics and are
 * built on the first call.
 */
#include "bench/host_page_check/bench_sets.h"

#include <json/value.h>
#include <json/writer.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

#include "bench/syllables.h"
#include "testing/engine/engine_fixture.h"

namespace host_bench {
namespace {

using phishing::testing::Item;

// The sample page whose content RepeatedPage repeats: an article that gumbo and the pre-scan
// both see as flat.
constexpr char kSamplePage[] = "article.html";

// Words of the substrings: English as pages write it, so that the page texts walk deep into
// the substring store before they miss.
constexpr const char* kWords[] = {
    "account",  "access",    "action",   "address", "alert",     "all",      "and",      "apply",
    "bank",     "below",     "billing",  "blocked", "button",    "card",     "change",   "check",
    "click",    "close",     "code",     "confirm", "contact",   "continue", "credit",   "customer",
    "data",     "date",      "debit",    "details", "device",    "email",    "enter",    "error",
    "expired",  "file",      "for",      "form",    "free",      "from",     "help",     "here",
    "identity", "immediate", "in",       "info",    "invoice",   "is",       "key",      "limited",
    "link",     "list",      "log",      "login",   "mail",      "member",   "message",  "mobile",
    "new",      "notice",    "now",      "number",  "of",        "on",       "online",   "order",
    "page",     "paid",      "password", "payment", "personal",  "phone",    "please",   "portal",
    "privacy",  "profile",   "receive",  "recent",  "record",    "refund",   "required", "reset",
    "restore",  "review",    "safe",     "secure",  "security",  "send",     "service",  "session",
    "sign",     "state",     "status",   "support", "suspended", "system",   "team",     "the",
    "this",     "to",        "token",    "unusual", "update",    "user",     "validate", "verify",
    "wallet",   "web",       "will",     "with",    "within",    "you",      "your",     "zone"};

// Phrases that real pages may hold: the few hits that keep the set from being all CLEAN.
constexpr const char* kCommonPhrases[] = {"click here to",         "enter your password",
                                          "security alert",        "verify your account",
                                          "your account has been", "update your payment"};

// Unlike assert, this also acts in builds with NDEBUG, so a half-built set never gets as far as
// being timed.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "benchmark set setup failed: %s\n", what);
  std::abort();
}

// One random stream behind all generated text. The C++ standard fixes the output of std::mt19937,
// and plain modulo avoids the std distributions, whose results differ between libraries. An added
// or dropped draw changes the text drawn after it.
class Generator {
 public:
  std::string Word() { return kWords[m_random() % std::size(kWords)]; }
  // The first word is drawn before the loop, so there is no leading space, and a count of 0 still
  // gives one word.
  std::string Phrase(int words) {
    std::string phrase = Word();
    for (int i = 1; i < words; ++i) phrase += " " + Word();
    return phrase;
  }
  std::string Name(int syllables) { return mardel_bench::Syllables(m_random, syllables); }
  // Takes 64 draws, one per digit; 64 hex digits spell 256 bits.
  std::string Hex64() {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (char& c : hex) c = kDigits[m_random() % 16];
    return hex;
  }
  // Gives 0 to bound - 1. The bound must not be 0, since that would be a modulo by zero.
  uint32_t Draw(uint32_t bound) { return m_random() % bound; }

 private:
  // The fixed seed starts each new Generator on the same stream, so repeated runs of one build
  // measure the same data.
  std::mt19937 m_random{20240601};
};

// Fields are chosen by index, so their shares are exact: n = 15 gets organizations and phishkit, n
// = 105 all three, and n = 1 none, which returns a null value. Only the phishkit name draws from
// the generator.
Json::Value Fields(Generator& generator, size_t n) {
  Json::Value fields;
  if (n % 3 == 0) fields["organizations"].append("Bank " + std::to_string(n % 97));
  if (n % 5 == 0) fields["phishkit"] = "kit-" + generator.Name(2);
  if (n % 7 == 0) fields["attack_type"] = "credential theft";
  return fields;
}

// `count` items of one check under `provider`; every 50th silent, some with extra fields.
void AddItems(Json::Value& provider, int check, size_t count, Generator& generator,
              std::string (*make)(Generator&, size_t)) {
  // The index restarts at 0 for each batch, so the first item of a batch is silent and has all the
  // extra fields. A batch of 250 has five silent items: 0, 50, 100, 150 and 200.
  for (size_t i = 0; i < count; ++i) {
    provider["items"].append(Item(make(generator, i), check, i % 50 == 0, Fields(generator, i)));
  }
}

// The explicit array type makes a provider without items hold an empty array instead of a missing
// member.
Json::Value Provider(const std::string& name) {
  Json::Value provider;
  provider["name"] = name;
  provider["items"] = Json::Value(Json::arrayValue);
  return provider;
}

std::string TrustedDomain(Generator& g, size_t i) {
  static const char* kSuffixes[] = {".com", ".net", ".org", ".de", ".co.uk", ".example"};
  return g.Name(2 + static_cast<int>(i % 3)) + kSuffixes[i % std::size(kSuffixes)];
}
// The index has no effect here; it stays in the signature because AddItems takes one function
// pointer type for all the makers.
std::string TrustedUrl(Generator& g, size_t) {
  return "https://" + g.Name(3) + ".com/" + g.Name(2) + "/" + g.Word();
}
std::string IncludedPhrase(Generator& g, size_t) {
  // Draw(2) is 0 or 1, so a phrase has three or four words.
  return g.Phrase(3 + static_cast<int>(g.Draw(2)));
}
std::string EqualText(Generator& g, size_t) { return g.Phrase(4); }
// Patterns as databases write them: literals with classes, counted repeats and alternatives.
std::string PagePattern(Generator& g, size_t i) {
  // Rotating by index gives 250 patterns of each form in a batch of 1,000. Case 0 could yield
  // (?i)bank\s+login[0-9]{2,4}, which needs two digits straight after the second word.
  switch (i % 4) {
    case 0:
      return "(?i)" + g.Word() + "\\s+" + g.Word() + "[0-9]{2,4}";
    case 1:
      return g.Word() + "-" + g.Name(2) + "\\.(php|html?)\\?id=[0-9]+";
    case 2:
      return "(?i)\\b" + g.Word() + "\\W+" + g.Name(2) + "\\b";
    default:
      return "[a-z]{3,8}" + g.Name(2) + "(_|-)" + g.Word();
  }
}
std::string HtmlKit(Generator& g, size_t i) {
  return i % 2 == 0 ? "action=\"" + g.Name(3) + ".php\""
                    : "/" + g.Name(2) + "/" + g.Name(3) + ".js";
}
// The even form leaves its quote open, so the text ends at the name and fits whatever follows it
// in a script.
std::string JavaScriptKit(Generator& g, size_t i) {
  return i % 2 == 0 ? "window.location='" + g.Name(3) : "var " + g.Name(3) + "Token";
}
std::string UrlPart(Generator& g, size_t) { return "/" + g.Name(2) + "/" + g.Word(); }
// The separator is optional, but the last path segment must start with at least six hex digits:
// /12ab falls short, /12ab34 fits.
std::string UrlPattern(Generator& g, size_t) {
  return "(?i)/" + g.Name(2) + "[-_]?" + g.Word() + "/[0-9a-f]{6,}";
}
std::string TitleBrand(Generator& g, size_t i) {
  return g.Name(2 + static_cast<int>(i % 2)) + (i % 3 == 0 ? " online banking" : " sign in");
}

// 100,000 items in all.
Json::Value RealisticProviders(Generator& g) {
  // The counts add up as 45,500 trusted and skipped items, 35,000 substrings, 8,000 HTML kits and
  // 2 x 5,750 in the last loop. Changing one of them needs a matching change elsewhere to keep the
  // total.
  Json::Value providers(Json::arrayValue);
  Json::Value trusted = Provider("trusted_domains");
  AddItems(trusted, 3, 40000, g, &TrustedDomain);
  // Moving hands over the tree instead of deep-copying 40,000 items; the local is not used again.
  providers.append(std::move(trusted));
  Json::Value urls = Provider("urls");
  AddItems(urls, 0, 4000, g, &TrustedUrl);
  providers.append(std::move(urls));
  Json::Value skip = Provider("skip_trusted_domains");
  AddItems(skip, 0, 1500, g, &TrustedDomain);
  providers.append(std::move(skip));

  Json::Value substrings = Provider("substrings");
  // The six common phrases take their places out of the 30,000, so 29,994 are generated.
  AddItems(substrings, 2, 30000 - std::size(kCommonPhrases), g, &IncludedPhrase);
  for (const char* phrase : kCommonPhrases) substrings["items"].append(Item(phrase, 2, false));
  AddItems(substrings, 0, 4000, g, &EqualText);
  AddItems(substrings, 1, 1000, g, &PagePattern);
  providers.append(std::move(substrings));

  // The suffixes 0 to 3 are the values of n % 4 with which RuleTree names these providers.
  for (int k = 0; k < 4; ++k) {
    Json::Value html = Provider("html_kits_" + std::to_string(k));
    AddItems(html, 2, 2000, g, &HtmlKit);
    providers.append(std::move(html));
  }
  // Two copies of each, for the n % 2 suffix in RuleTree. A copy mixes kinds of checks because the
  // rule trees ask url_parts for include and regex-default, and title_brands for include and
  // equal.
  for (int k = 0; k < 2; ++k) {
    Json::Value javascript = Provider("script_kits_" + std::to_string(k));
    AddItems(javascript, 2, 2000, g, &JavaScriptKit);
    providers.append(std::move(javascript));
    Json::Value url = Provider("url_parts_" + std::to_string(k));
    AddItems(url, 2, 1000, g, &UrlPart);
    AddItems(url, 1, 250, g, &UrlPattern);
    providers.append(std::move(url));
    Json::Value titles = Provider("title_brands_" + std::to_string(k));
    AddItems(titles, 2, 1500, g, &TitleBrand);
    AddItems(titles, 0, 1000, g, &TitleBrand);
    providers.append(std::move(titles));
  }
  return providers;
}

// Properties of a node sit under "self" and operands under "subnodes", which leaf nodes do not
// have.
Json::Value Node(const char* type) {
  Json::Value node;
  node["self"]["type"] = type;
  return node;
}

// Subnodes keep the order of the list. Elements of an initializer_list are const, so a nested tree
// is deep-copied at each level, which is cheap for trees of a few nodes.
Json::Value Operator(const char* type, std::initializer_list<Json::Value> subnodes) {
  Json::Value node = Node(type);
  for (const Json::Value& subnode : subnodes) node["subnodes"].append(subnode);
  return node;
}

Json::Value Builtin(const char* match) {
  Json::Value node = Node("FeatureBuiltin");
  node["self"]["name"] = match;
  return node;
}

// A custom feature over one input item; features of one provider and input share a
// calculation id, so a page looks them up once.
Json::Value Custom(const std::string& provider, const char* input,
                   std::initializer_list<const char*> checks) {
  Json::Value node = Node("FeatureCustom");
  node["self"]["nameFeature"] = provider + "_in_" + input;
  node["self"]["nameParameters"] = provider;
  node["self"]["inputItemNames"].append(input);
  for (const char* check : checks) node["self"]["checks"].append(check);
  // The checks are not part of the id: url_parts_0 over "url" has the id url_parts_0/url whether a
  // rule asks for include alone or for regex-default too.
  node["self"]["calculationId"] = provider + "/" + input;
  return node;
}

Json::Value Value(const char* input) {
  Json::Value node = Node("PLRValue");
  node["self"]["input"] = input;
  return node;
}

// The input is a child node here, whereas Custom names its input in a property.
Json::Value Regex(const std::string& pattern, const char* input) {
  Json::Value regex = Node("OperatorRegex");
  regex["self"]["regex"] = pattern;
  regex["subnodes"].append(Value(input));
  return regex;
}

// The rule trees rotate over five shapes; none fires on the URL alone.
Json::Value RuleTree(size_t n, Generator& g) {
  // These pick the provider copy. As 4 and 5 share no factor, the first shape (n = 0, 5, 10, 15)
  // goes through html_kits_0 to html_kits_3 in turn.
  const std::string k = std::to_string(n % 4);
  const std::string j = std::to_string(n % 2);
  switch (n % 5) {
    case 0:
      return Operator("OperatorAnd", {Custom("html_kits_" + k, "html", {"include"}),
                                      Builtin("matchUntrustedDomain")});
    case 1:
      // The negated URL feature holds for a URL without any listed part, so the script feature is
      // what keeps this tree from firing on the URL alone.
      return Operator("OperatorAnd",
                      {Custom("script_kits_" + j, "javascript", {"include"}),
                       Operator("OperatorNot", {Custom("url_parts_" + j, "url", {"include"})})});
    case 2:
      // The rule number inside the pattern makes it differ in each of the 80 rules of this shape,
      // so equal patterns cannot be shared among them.
      return Operator(
          "OperatorOr",
          {Custom("title_brands_" + j, "header_titles", {"include", "equal"}),
           Operator("OperatorStrin",
                    {Regex("(?i)/" + g.Name(2) + "-" + std::to_string(n) + "-([a-z]+)[0-9]{2,4}",
                           "URL.PATH"),
                     Value("HTML.HEAD.TITLES")})});
    case 3:
      return Operator("OperatorAnd",
                      {Builtin("matchHasSubstringsNormalized"),
                       Operator("OperatorNot",
                                {Custom("url_parts_" + j, "url", {"include", "regex-default"})})});
    default:
      // This pattern is the same in all rules of this shape. On the host of kPageUrl it matches
      // "secure-" and captures "secure".
      return Operator("OperatorAnd",
                      {Operator("OperatorICaseStrin",
                                {Regex("^([a-z]+)-", "URL.HOST"), Value("HTML.BODY.INPUTS.ANY")}),
                       Custom("title_brands_" + j, "header_titles", {"include"})});
  }
}

Json::Value RealisticRuleV2(size_t n, Generator& g) {
  Json::Value rule;
  rule["n"] = "realistic-v2-" + std::to_string(n);
  rule["v"] = 1;
  rule["w"] = 0;
  // Multiples of 8 are also multiples of 4, so a rule with "c" has "s" at 1 as well.
  rule["s"] = n % 4 == 0 ? 1 : 0;
  if (n % 8 == 0) rule["c"] = 0.5;
  rule["o"].append("Bank " + std::to_string(n % 97));
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  // The tree goes in as one JSON string, not as nested JSON, so a reader has to parse "m" again to
  // reach the nodes.
  rule["m"] = Json::writeString(writer, RuleTree(n, g));
  return rule;
}

Json::Value RealisticRuleV1(size_t n, const std::vector<std::string>& templates) {
  // Holds pointers only: to literals or, in the default case, into a string of `templates`, which
  // the caller keeps alive beyond the appends below.
  std::vector<const char*> matches;
  int color = 0;
  // A starting value that cases 0, 1 and 5 override: n = 14 keeps its 1, while n = 70 ends with 0.
  int volume = n % 7 == 0 ? 1 : 0;
  switch (n % 10) {
    case 0:
      matches = {"matchTrustedDomain"};
      color = 1;
      volume = 0;
      break;
    case 1:
      matches = {"matchTrustedUrl"};
      color = 1;
      volume = 0;
      break;
    case 2:
    case 3:
    case 4:
      matches = {"matchHasSubstringsNormalized", "matchUntrustedDomain"};
      break;
    case 5:
      matches = {"matchHasSubstringsNormalized"};
      volume = 1;
      break;
    case 6:
    case 7:
      matches = {"matchHtmlByHash", "matchUntrustedDomain"};
      break;
    case 8:
      matches = {"matchHtmlNormalizedByHash"};
      break;
    default:
      // The modulo needs at least one template. With 30 of them and n ending in 9, the index goes
      // through 9, 19 and 29.
      matches = {templates[n % templates.size()].c_str(), "matchUntrustedDomain"};
      break;
  }
  Json::Value rule =
      phishing::testing::RuleV1("realistic-v1-" + std::to_string(n), matches[0], color, volume);
  // The first match went in through RuleV1, so each case above must supply at least one.
  for (size_t m = 1; m < matches.size(); ++m) rule["m"].append(matches[m]);
  if (n % 3 == 0) rule["o"].append("Bank " + std::to_string(n % 97));
  return rule;
}

Json::Value RealisticDescription() {
  Generator g;
  Json::Value description;
  // operator[] creates the member, so this reference writes straight into the description. Its
  // last use comes before the other members are added.
  Json::Value& rules = description["rules"];
  rules["db_version"] = 8;
  // A constant instead of the current time keeps the description equal from run to run.
  rules["db_timestamp"] = 1700000000;
  rules["db_commit"] = "realistic-100k";
  std::vector<std::string> templateNames;
  for (size_t t = 0; t < 30; ++t) {
    Json::Value entry;
    entry["n"] = "template_" + std::to_string(t);
    entry["t"] = g.Hex64();
    entry["c"] = g.Hex64();
    rules["templates"].append(entry);
    // The V1 rules refer to templates by these names, so this loop must run before theirs.
    templateNames.push_back(entry["n"].asString());
  }
  // V1 rules draw nothing, so their number can change without altering generated text. Some V2
  // rules do draw, so changing theirs alters the providers and hashes that follow.
  for (size_t n = 0; n < 600; ++n) rules["rules"].append(RealisticRuleV1(n, templateNames));
  for (size_t n = 0; n < 400; ++n) rules["rules_v2"].append(RealisticRuleV2(n, g));
  description["providers"] = RealisticProviders(g);
  // The two digests of a record are drawn independently, not computed from any page.
  for (size_t i = 0; i < 1000; ++i) {
    Json::Value record;
    record["html"] = g.Hex64();
    record["normalized"] = g.Hex64();
    record["silent"] = i % 10 == 0;
    description["hashes"].append(record);
  }
  return description;
}

}  // namespace

std::string ReadFileOrDie(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The check covers opening: an empty file passes and gives an empty string.
  Require(static_cast<bool>(in), path.c_str());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const database_builder::DatabaseSet& SampleSetA() {
  static const database_builder::DatabaseSet set = [] {
    const std::string directory = std::string(MARDEL_SAMPLE_SETS_DIR) + "/set_a/";
    // The braces fill the set by position, so the order rule, hash, data matters.
    return database_builder::DatabaseSet{
        ReadFileOrDie(directory + database_builder::kRuleFileName),
        ReadFileOrDie(directory + database_builder::kHashFileName),
        ReadFileOrDie(directory + database_builder::kDataFileName)};
  }();
  return set;
}

// The first call pays for generating and building the whole set, so make it before timing starts.
const database_builder::DatabaseSet& RealisticSet() {
  static const database_builder::DatabaseSet set =
      database_builder::BuildDatabaseSet(RealisticDescription());
  return set;
}

std::string RepeatedPage(size_t bytes) {
  static const std::string source =
      ReadFileOrDie(std::string(MARDEL_SAMPLES_SOURCE_DIR) + "/pages/" + kSamplePage);
  // The search leaves out the closing bracket because the tag may carry attributes. With no body
  // tag the content starts at 0; an unclosed tag ends there too, as npos + 1 wraps to 0.
  const size_t open = source.find("<body");
  const size_t contentBegin = open == std::string::npos ? 0 : source.find('>', open) + 1;
  // Searching from the end skips an earlier "</body>" in script text. The fallback below also
  // keeps the length in substr from wrapping around.
  size_t contentEnd = source.rfind("</body>");
  if (contentEnd == std::string::npos || contentEnd < contentBegin) contentEnd = source.size();
  const std::string content = source.substr(contentBegin, contentEnd - contentBegin);
  // Empty content would keep the loop below from ever ending.
  Require(!content.empty(), "sample page content");
  std::string page = source.substr(0, contentBegin);
  while (page.size() < bytes) page += content;
  // Only whole copies are added, so the page can overshoot: a 1,000-byte head and 3,000 bytes of
  // content reach 10,000 for a request of 8,000, plus 14 for these tags. A request no longer than
  // the head gets no content.
  page += "</body></html>";
  return page;
}

}  // namespace host_bench
