#pragma once

#include <QString>

#include <memory>

class ShareTokenStore;

// Where notes are published and with which client token. The endpoint is a user default
// ("shareEndpoint"); the token is a credential kept in a ShareTokenStore. Built without a
// default token, so sharing reads as not configured until the user enters one.
namespace ShareConfig {

// The service's own host, its bare domain (the host without its first label) and the
// endpoint used when none is set.
inline constexpr char16_t defaultHostText[] = u"share.norvane.app";
[[nodiscard]] QString defaultHost();
[[nodiscard]] QString bareDomain();
[[nodiscard]] QString defaultEndpoint();
[[nodiscard]] QString defaultToken(); // empty in this build

// "shareEndpoint", or the default endpoint when absent or empty, through withDefaultHost().
[[nodiscard]] QString endpoint();
// The endpoint with every host that is exactly the bare domain ("://" + bare domain, then the
// end, "/", ":", "?" or "#") written as the default host.
[[nodiscard]] QString withDefaultHost(const QString &endpoint);
// The stored token, or the default token when none is stored. A token that an older
// version left in the user defaults ("shareToken") is moved into the token store first;
// one the store refuses is used for the rest of the run.
[[nodiscard]] QString token();
[[nodiscard]] bool configured();

// Stores both, the endpoint trimmed of spaces and tabs, the token also of line breaks (the
// secret store gives it back so). An empty value means the default from then on; a token
// the store refuses is used for the rest of the run. Whether the token store now holds the
// token as given (false: it refused the token or kept the old one).
[[nodiscard]] bool set(const QString &endpoint, const QString &token);

// The token store: the secret store unless another is handed in (an empty pointer returns to it).
[[nodiscard]] ShareTokenStore &tokenStore();
void setTokenStore(std::shared_ptr<ShareTokenStore> store);

// The token left in the user defaults, moved into the token store, tried once per run (and
// again after setTokenStore). The defaults entry is removed only once the store
// holds the value.
void migrateLegacyToken();

} // namespace ShareConfig
