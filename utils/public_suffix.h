// Public-suffix questions about a host name, answered from a domain data provider whose
// entries carry "PSL", "PSL*" (wildcard) or "PSL!" (exception) as the first value of their
// extra field 0. Stateless; results are views into the given host. Any thread.
#ifndef UTILS_PUBLIC_SUFFIX_H_
#define UTILS_PUBLIC_SUFFIX_H_

#include <memory>
#include <string_view>

namespace phishing {
class IDataProvider;
}

namespace utils {

enum class PublicSuffixRule { None = 0, Normal = 1, Wildcard = 2, Exception = 3 };

using DataProviderPtr = std::shared_ptr<phishing::IDataProvider>;

// The rule stored for exactly `name`.
PublicSuffixRule GetPublicSuffixRule(const DataProviderPtr& provider, std::string_view name);
// The text after the first "."; empty when there is none.
std::string_view StripFirstLabel(std::string_view name);
// The public suffix plus one label (or an exception rule's name); empty when there is none.
std::string_view GetRegistrableDomain(const DataProviderPtr& provider, std::string_view host);
// The host up to where its public suffix begins, the "." before it included.
std::string_view StripPublicSuffix(const DataProviderPtr& provider, std::string_view host);
// True when the host (one leading "." ignored) is itself a public suffix.
bool IsPublicSuffix(const DataProviderPtr& provider, std::string_view host);

}  // namespace utils

#endif  // UTILS_PUBLIC_SUFFIX_H_
