#pragma once

#include <QString>
#include <QUrl>

// A "mailto" link that opens a new message in the user's mail client: the address, then the
// subject and the body, each value percent-encoded so that nothing in it can end or split the query.
namespace MailtoLink {

[[nodiscard]] QUrl make(const QString &address, const QString &subject, const QString &body);

// The support address this build sends reports and answers to.
[[nodiscard]] QString supportAddress();

} // namespace MailtoLink
