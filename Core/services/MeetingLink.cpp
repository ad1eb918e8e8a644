#include "Core/services/MeetingLink.h"

#include "Core/services/LinkDetector.h"

#include <array>
#include <utility>

namespace {

// Tried in this order. A host matches a row when it is the row's domain or ends with "."
// and the domain, never by a substring elsewhere in it (zoom.us.example.net is not Zoom).
constexpr std::array<std::pair<QStringView, QStringView>, 7> kServices = {{
    {u"meet.google.com", u"Meet"},
    {u"zoom.us", u"Zoom"},
    {u"teams.microsoft.com", u"Teams"},
    {u"teams.live.com", u"Teams"},
    {u"webex.com", u"Webex"},
    {u"whereby.com", u"Whereby"},
    {u"meet.jit.si", u"Jitsi"},
}};

} // namespace

std::optional<QString> MeetingLink::serviceForHost(const QString &rawHost)
{
    QString host = rawHost.toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    for (const auto &[domain, service] : kServices) {
        if (host == domain)
            return service.toString();
        if (host.size() > domain.size() && host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == u'.')
            return service.toString();
    }
    return std::nullopt;
}

std::optional<MeetingLink> MeetingLink::find(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QUrl &url : LinkDetector::links(text)) {
        const QString host = url.host();
        if (host.isEmpty())
            continue;
        if (std::optional<QString> service = serviceForHost(host))
            return MeetingLink{url, *service};
    }
    return std::nullopt;
}
