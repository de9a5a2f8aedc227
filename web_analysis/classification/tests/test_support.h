// Helpers shared by the page-structure tests: those of the document tests (repeated markup, the
// text of an error), a run on a thread with a small stack, which a walk recursing once per
// level of a deep page overflows, and random pages for differential tests.
#ifndef WEB_ANALYSIS_CLASSIFICATION_TESTS_TEST_SUPPORT_H_
#define WEB_ANALYSIS_CLASSIFICATION_TESTS_TEST_SUPPORT_H_

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "gumbo_query/tests/test_support.h"

namespace web_analysis {
namespace testing_support {

using GumboQuery::testing_support::ErrorOf;
using GumboQuery::testing_support::Repeat;

inline void RunOnStack(size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) throw std::runtime_error("pthread_attr_init");
  if (pthread_attr_setstacksize(&attr, stack_bytes) != 0) {
    pthread_attr_destroy(&attr);
    throw std::runtime_error("pthread_attr_setstacksize");
  }
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  pthread_t thread;
  int created = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attr);
  if (created != 0) throw std::runtime_error("pthread_create");
  pthread_join(thread, nullptr);
}

// Pages drawn from the shapes the structure items care about: attributes with and without values,
// in any order, repeated, upper-case, "wfd-" ones, values and texts with blank lines and
// indentation, comments, CDATA in SVG, unknown and custom tags, html attributes, templates,
// tables that make gumbo move and insert nodes, and entities.
inline std::string RandomPage(std::mt19937& random) {
  static const char* const kTags[] = {
      "div",   "p",        "span",  "a",        "table", "td",     "tr",
      "li",    "ul",       "b",     "i",        "form",  "input",  "img",
      "br",    "x-widget", "blink", "template", "svg",   "select", "option",
      "title", "script",   "style", "textarea", "html",  "body",   "head"};
  static const char* const kNames[] = {"id",       "class",  "href",  "HREF",
                                       "disabled", "wfd-id", "wfd-",  "wfd",
                                       "data-x",   "style",  "value", "a-long-attribute-name"};
  static const char* const kTexts[] = {
      "Sign in", "  two\n\n   lines  \n", "\t\r\n", "&amp; &lt;x", "a\rb",
      " ",       "Verify your account",   "\n\n",   "caf\xc3\xa9"};
  std::string page = random() % 4 == 0 ? "<!DOCTYPE html>" : "";
  const int pieces = 1 + static_cast<int>(random() % 60);
  for (int i = 0; i < pieces; ++i) {
    switch (random() % 6) {
      case 0:
      case 1: {
        page += "<";
        page += kTags[random() % std::size(kTags)];
        const int attributes = static_cast<int>(random() % 4);
        for (int a = 0; a < attributes; ++a) {
          page += " ";
          page += kNames[random() % std::size(kNames)];
          switch (random() % 4) {
            case 0:
              break;  // no value
            case 1:
              page += "=\"\"";
              break;
            case 2:
              page += "=v" + std::to_string(random() % 3);
              break;
            default:
              page += "=\" x \n\n  y \"";
              break;
          }
        }
        page += ">";
        break;
      }
      case 2:
        page += "</";
        page += kTags[random() % std::size(kTags)];
        page += ">";
        break;
      case 3:
      case 4:
        page += kTexts[random() % std::size(kTexts)];
        break;
      default:
        page += random() % 2 == 0 ? "<!-- note -->" : "<svg><![CDATA[ raw \n\n data ]]></svg>";
        break;
    }
  }
  return page;
}

}  // namespace testing_support
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_CLASSIFICATION_TESTS_TEST_SUPPORT_H_
