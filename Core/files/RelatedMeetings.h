#pragma once

#include "Core/files/MeetingRef.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Earlier meetings whose titles resemble a given title, most related first.
namespace RelatedMeetings {

struct Query {
    QString title;
    std::optional<QString> excludingEventId;
    std::optional<QString> excludingMeetingId;
    int limit = 0;
};

// `meetings` in the store's order (newest first); `projects` the store's project names;
// `hasPlayableAudio` tells whether a meeting folder holds audio that plays.
// The result holds positions in `meetings`.
[[nodiscard]] QList<qsizetype> select(const Query &query,
    const QList<MeetingRef> &meetings,
    const QStringList &projects,
    const std::function<bool(const QString &folder)> &hasPlayableAudio);

} // namespace RelatedMeetings
