#include "Core/files/MeetingIndex.h"

MeetingIndex &MeetingIndex::shared()
{
    static MeetingIndex index;
    return index;
}

void MeetingIndex::sync(QList<MeetingIndexInput>) { }

void MeetingIndex::update(MeetingIndexInput) { }

std::optional<QList<MeetingIndex::Hit>> MeetingIndex::search(const QString &, int)
{
    return std::nullopt;
}

std::optional<QList<MeetingIndex::Hit>> MeetingIndex::searchAny(const QString &, int)
{
    return std::nullopt;
}

std::optional<QString> MeetingIndex::ftsQuery(const QString &)
{
    return std::nullopt;
}

std::optional<QString> MeetingIndex::ftsQueryAny(const QString &)
{
    return std::nullopt;
}
