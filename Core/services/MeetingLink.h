#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The call link of an event and the name of its video-call service.
struct MeetingLink {
    QUrl url;
    QString service; // "Meet", "Zoom", "Teams", "Webex", "Whereby" or "Jitsi"

    // The first web link in `text` whose host is a known call service's host or one of its
    // subdomains; none when no link qualifies.
    [[nodiscard]] static std::optional<MeetingLink> find(const QString &text);
    // The service name for a host, or none.
    [[nodiscard]] static std::optional<QString> serviceForHost(const QString &host);

    friend bool operator==(const MeetingLink &, const MeetingLink &) = default;
};
