// The page entities that value nodes of V2 rules name ("URL", "URL.HOST", "HTML.HEAD.TITLES",
// ...) as getters over the page's web data extractor, and the two getters of the favicon
// builtin. HTML-only entities give an empty optional on other pages; the URL entities always
// give a value (an absent part is empty). The URL parts keep their split in the memo of the
// resources given, when there are any. A call uses the page and the resources on their thread.
#ifndef ENGINE_LOGICAL_AST_PAGE_ENTITIES_H_
#define ENGINE_LOGICAL_AST_PAGE_ENTITIES_H_

#include <optional>
#include <string>
#include <vector>

#include "engine/logical_ast/node.h"

namespace logical_ast {
namespace entities {

using Text = std::optional<std::string>;
using Texts = std::optional<std::vector<std::string>>;

Text GetUrl(PagePtr page, const phishing::ISessionResources* resources);
Text GetUrlHost(PagePtr page, const phishing::ISessionResources* resources);
Text GetUrlPath(PagePtr page, const phishing::ISessionResources* resources);
Text GetUrlQuery(PagePtr page, const phishing::ISessionResources* resources);
Text GetHtml(PagePtr page, const phishing::ISessionResources* resources);
Texts GetHeadTitles(PagePtr page, const phishing::ISessionResources* resources);
Texts GetFaviconHosts(PagePtr page, const phishing::ISessionResources* resources);
Texts GetInputsAny(PagePtr page, const phishing::ISessionResources* resources);
Texts GetInputsValue(PagePtr page, const phishing::ISessionResources* resources);
Texts GetInputsPlaceholder(PagePtr page, const phishing::ISessionResources* resources);

// The getter of a text or list entity by its rule name; empty for another name.
PLRStringValue2::Getter FindTextEntity(const std::string& name);
PLRVectorStringValue2::Getter FindListEntity(const std::string& name);

// The favicon builtin's getters: the page URL's host, and the favicon hosts (HTML only).
std::string GetPageHost(PagePtr page);
Texts GetPageFaviconHosts(PagePtr page);

}  // namespace entities
}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_PAGE_ENTITIES_H_
