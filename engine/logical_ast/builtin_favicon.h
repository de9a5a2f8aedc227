// logical_ast::PLBuiltinFavicon2: the "BUILTIN.FAVICON" leaf of a V2 rule. True when one of the
// page's favicons comes from a host of the same name as the page's host, both compared without
// their public suffixes (the trusted-domain provider's suffix entries). Records nothing.
// Read-only after conversion; evaluated on the session's thread.
#ifndef ENGINE_LOGICAL_AST_BUILTIN_FAVICON_H_
#define ENGINE_LOGICAL_AST_BUILTIN_FAVICON_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/data_providers/data_providers.h"
#include "engine/logical_ast/node.h"

namespace logical_ast {

class PLBuiltinFavicon2 : public BoolNode {
 public:
  using PageHostGetter = std::function<std::string(PagePtr)>;
  using FaviconHostsGetter = std::function<std::optional<std::vector<std::string>>(PagePtr)>;

  PLBuiltinFavicon2(PageHostGetter pageHost, FaviconHostsGetter faviconHosts,
                    std::shared_ptr<phishing::IDataProviders> providers);

  bool Evaluate(Computer* context, const PagePtr& page,
                const phishing::analysis::MatchResults* matches) const override;

  PageHostGetter pageHost;
  FaviconHostsGetter faviconHosts;
  std::shared_ptr<phishing::IDataProviders> providers;
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_BUILTIN_FAVICON_H_
