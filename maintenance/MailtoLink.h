#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A "mailto" link that opens a new message in the user's mail client: the address, then the
// subject and the body, each value percent-encoded so that nothing in it can end or split the query.
namespace MailtoLink {

[[nodiscard]] QUrl make(const QString &address, const QString &subject, const QString &body);

// Whether the link, handed to the mail client as one command-line argument (xdg-open and the
// client it starts), stays under the system's limit for one argument (MAX_ARG_STRLEN, 128 KiB)
// with room for what a handler adds; a longer one fails with "Argument list too long".
[[nodiscard]] bool fitsOneArgument(const QUrl &link);

// The support address this build sends reports and answers to.
[[nodiscard]] QString supportAddress();
// Whether an address can take mail: a name, "@" and a host outside the reserved ".invalid"
// names a build without a support address is given.
[[nodiscard]] bool takesMail(const QString &address);
// Whether this build has a support address that takes mail: without one, nothing offers to
// write to it.
[[nodiscard]] bool hasSupportAddress();
// Tests: the address a build with one would have; none goes back to this build's own.
void setSupportAddressForTests(std::optional<QString> address);

} // namespace MailtoLink
