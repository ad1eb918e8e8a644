/*
 * Builds mailto links and tells which address they go to. supportAddress() prefers the test
 * override to the address compiled in, and hasSupportAddress() passes the result through
 * takesMail().
 */
#include "maintenance/MailtoLink.h"

namespace MailtoLink {

namespace {

std::optional<QString> &testAddress()
{
    static std::optional<QString> address;
    return address;
}

// Everything but the unreserved characters is encoded: "&", "=", "#", "+" and "%" included.
QString encoded(const QString &value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

} // namespace

QUrl make(const QString &address, const QString &subject, const QString &body)
{
    // Encoding makes "a@b" into "a%40b", so the "@" is put back for the address alone. A typed "%"
    // has become "%25" and cannot be mistaken for it.
    const QString link = QStringLiteral("mailto:")
        + encoded(address).replace(QStringLiteral("%40"), QStringLiteral("@")) + QStringLiteral("?subject=")
        + encoded(subject) + QStringLiteral("&body=") + encoded(body);
    return QUrl(link, QUrl::StrictMode);
}

bool fitsOneArgument(const QUrl &link)
{
    // 32 pages of 4 KiB, the kernel's bound for one argument, less a margin for the handler.
    constexpr qsizetype limit = 32 * 4096 - 4096;
    // The limit is 131072 - 4096 = 126976 bytes, measured on the encoded form.
    return link.toEncoded().size() < limit;
}

QString supportAddress()
{
    return testAddress().value_or(QStringLiteral(NORVANE_SUPPORT_EMAIL));
}

bool takesMail(const QString &address)
{
    const qsizetype at = address.indexOf(u'@');
    // Rejects a missing "@" (-1), an empty name (0) and a second "@".
    if (at <= 0 || at != address.lastIndexOf(u'@'))
        return false;
    const QString host = address.mid(at + 1).toLower();
    return host.contains(u'.') && !host.startsWith(u'.') && !host.endsWith(u'.') && host != QLatin1String("invalid")
        && !host.endsWith(QLatin1String(".invalid"));
}

bool hasSupportAddress()
{
    return takesMail(supportAddress());
}

void setSupportAddressForTests(std::optional<QString> address)
{
    testAddress() = std::move(address);
}

} // namespace MailtoLink
