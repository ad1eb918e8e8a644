#include "maintenance/MailtoLink.h"

namespace MailtoLink {

namespace {

// Everything but the unreserved characters is encoded: "&", "=", "#", "+" and "%" included.
QString encoded(const QString &value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

} // namespace

QUrl make(const QString &address, const QString &subject, const QString &body)
{
    const QString link = QStringLiteral("mailto:")
        + encoded(address).replace(QStringLiteral("%40"), QStringLiteral("@")) + QStringLiteral("?subject=")
        + encoded(subject) + QStringLiteral("&body=") + encoded(body);
    return QUrl(link, QUrl::StrictMode);
}

bool fitsOneArgument(const QUrl &link)
{
    // 32 pages of 4 KiB, the kernel's bound for one argument, less a margin for the handler.
    constexpr qsizetype limit = 32 * 4096 - 4096;
    return link.toEncoded().size() < limit;
}

QString supportAddress()
{
    return QStringLiteral(NORVANE_SUPPORT_EMAIL);
}

} // namespace MailtoLink
