#include "web_analysis/url_emails.h"

#include <array>
#include <boost/regex.hpp>

namespace web_analysis {
namespace {

// The RFC 822 address grammar as one Perl-syntax pattern, assembled from its productions.
std::string BuildEmailPattern() {
  const std::string fws = R"re((?:(?:\r\n)?[ \t]))re";
  const std::string atom =
      R"re([^()<>@,;:\\".\[\] \000-\031]+(?:(?:(?:\r\n)?[ \t])+|\Z|(?=[\["()<>@,;:\\".\[\]])))re";
  const std::string quoted = R"re("(?:[^\"\r\\]|\\.|(?:(?:\r\n)?[ \t]))*"(?:(?:\r\n)?[ \t])*)re";
  const std::string dliteral = R"re(\[([^\[\]\r\\]|\\.)*\](?:(?:\r\n)?[ \t])*)re";
  const std::string word = "(?:" + atom + "|" + quoted + ")";
  const std::string subdomain = "(?:" + atom + "|" + dliteral + ")";
  const std::string localpart = word + R"re((?:\.)re" + fws + "*" + word + ")*";
  const std::string domain = subdomain + R"re((?:\.)re" + fws + "*" + subdomain + ")*";
  const std::string addrspec = localpart + "@" + fws + "*" + domain;
  const std::string phrase = word + "*";
  const std::string route = "(?:@" + domain + "(?:,@" + fws + "*" + domain + ")*:" + fws + "*)";
  const std::string routeaddr =
      R"re(\<)re" + fws + "*" + route + "?" + addrspec + R"re(\>)re" + fws + "*";
  const std::string mailbox = "(?:" + addrspec + "|" + phrase + routeaddr + ")";
  const std::string group =
      phrase + ":" + fws + "*(?:" + mailbox + R"re((?:,\s*)re" + mailbox + R"re()*)?;\s*)re";
  const std::string address = "(?:" + mailbox + "|" + group + ")";
  return fws + "*" + address;
}

const boost::regex& EmailPattern() {
  static const boost::regex pattern(EmailPatternText());
  return pattern;
}

const std::array<bool, 256>& EmailCharacters() {
  static const std::array<bool, 256> table = [] {
    static const char kVisible[] =
        "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
        "abcdefghijklmnopqrstuvwxyz{|}~";
    std::array<bool, 256> t{};
    for (const char* c = kVisible; *c != '\0'; ++c) t[static_cast<unsigned char>(*c)] = true;
    return t;
  }();
  return table;
}

bool Qualifies(const std::string& text) { return IsEmailCharset(text) && IsEmailAddress(text); }

}  // namespace

const std::string& EmailPatternText() {
  static const std::string text = BuildEmailPattern();
  return text;
}

bool IsEmailCharset(const std::string& text) {
  const std::array<bool, 256>& table = EmailCharacters();
  for (const char c : text) {
    if (!table[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

bool IsEmailAddress(const std::string& text) { return boost::regex_match(text, EmailPattern()); }

bool CollectEmailsFromPair(const std::pair<std::string, std::string>& parameter,
                           std::set<std::string>& emails) {
  bool found = false;
  for (const std::string* text : {&parameter.first, &parameter.second}) {
    if (Qualifies(*text)) {
      emails.insert(*text);
      found = true;
    }
  }
  return found;
}

bool FindEmailsInUrl(const Network::Uri& url, std::set<std::string>& emails) {
  bool found = false;
  for (const auto* parameters : {&url.GetQuery(), &url.GetFragment()}) {
    for (const auto& parameter : *parameters) found |= CollectEmailsFromPair(parameter, emails);
  }
  return found;
}

}  // namespace web_analysis
