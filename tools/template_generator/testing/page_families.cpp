/*
 * Splices the arguments into two fixed page skeletons, so two pages of one family differ only at
 * the spliced places and can be lined up node by node. MakePageFamilies then fills a file list
 * and, for family pages, two maps by URL, from which a test can look up the page and family it
 * should find. Noise entries go into the file list alone, so a URL without a map entry belongs to
 * no family.
 */
#include "tools/template_generator/testing/page_families.h"

namespace template_generator_testing {

// The host lands in two quoted attributes, the user in a third and the name in a text. Arguments
// go in unescaped, so a quote in user or a "<" in name would change the structure the family
// relies on.
std::string SignInPage(const std::string& host, const std::string& user, const std::string& name) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Sign in</title></head>\n<body>\n"
         "<form action=\"https://" +
         host +
         "/login\" method=\"post\">\n"
         "<input type=\"text\" name=\"user\" value=\"" +
         user +
         "\">\n"
         "<p class=\"note\">Welcome back, " +
         name +
         "</p>\n"
         "<a href=\"https://" +
         host + "/help\">Help</a>\n</form>\n</body></html>\n";
}

// The number follows the fixed "Invoice " within one heading text, so "1001" makes that text
// "Invoice 1001". The image source is single-quoted and alt has no quotes, unlike the double
// quotes of the sign-in page.
std::string InvoicePage(const std::string& host, const std::string& number,
                        const std::string& amount) {
  return "<html><head><title>Invoice</title></head><body><div id=\"main\">\n"
         "<h1>Invoice " +
         number +
         "</h1>\n"
         "<table><tr><td>Amount</td><td>" +
         amount +
         "</td></tr></table>\n"
         "<img src='https://" +
         host +
         "/logo.png' alt=logo>\n"
         "<span>Pay today</span></div></body></html>";
}

PageFamilies MakePageFamilies() {
  PageFamilies families;
  // The URL is the key of both maps, so each call needs its own; a repeated one would overwrite
  // the earlier page and family.
  auto add = [&](const std::string& stem, const std::string& url, const std::string& page,
                 int family) {
    CorpusPage file;
    file.stem = stem;
    file.url = url;
    file.page = page;
    families.files.push_back(file);
    families.pageByUrl[url] = page;
    families.familyByUrl[url] = family;
  };
  add("a1", "https://login.alpha.com/signin", SignInPage("login.alpha.com", "anna", "Anna"), 0);
  add("a2", "http://beta.net/account", SignInPage("beta.net", "bob@example", "Bob"), 0);
  add("a3", "https://www.gamma.org/s", SignInPage("www.gamma.org", "carl", "Carl Crane"), 0);
  add("b1", "https://pay.alpha.com/invoice/1", InvoicePage("pay.alpha.com", "1001", "10 EUR"), 1);
  add("b2", "https://beta.net/i", InvoicePage("cdn.beta.net", "2002", "20 USD"), 1);
  add("b3", "http://bills.gamma.org", InvoicePage("gamma.org", "3003", "30 GBP"), 1);

  // Its URL is a1's plus a closing slash, and its page is of the other family, so reading it would
  // show as an invoice under a sign-in URL.
  CorpusPage duplicate;  // listed after a1, so a1 wins; its page is never read
  duplicate.stem = "a1x";
  duplicate.url = "https://login.alpha.com/signin/";
  duplicate.page = InvoicePage("login.alpha.com", "9", "9");
  families.files.push_back(duplicate);
  CorpusPage longExtension;  // not a URL file
  longExtension.stem = "c1";
  longExtension.url = "https://delta.com/c";
  longExtension.page = SignInPage("delta.com", "dora", "Dora");
  longExtension.urlExtension = ".url";
  families.files.push_back(longExtension);
  CorpusPage withoutPage;
  withoutPage.stem = "c2";
  withoutPage.url = "https://epsilon.com/c";
  withoutPage.noPageFile = true;
  families.files.push_back(withoutPage);
  CorpusPage blank;
  blank.stem = "c3";
  blank.url = "https://zeta.com/c";
  // Only white space, yet a page file is written, unlike for c2.
  blank.page = " \n\t\n";
  families.files.push_back(blank);
  return families;
}

}  // namespace template_generator_testing
