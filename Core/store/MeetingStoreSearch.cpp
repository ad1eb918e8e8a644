// Note saving, the store's search and the input it hands to the full-text index.
#include "Core/store/MeetingStore.h"

bool MeetingStore::saveNotes(const QString &, const Meeting &, bool)
{
    return false;
}

void MeetingStore::appendPersonalNote(const QString &, const Meeting &) { }

QList<MeetingStore::SearchResult> MeetingStore::searchResults(const QString &) const
{
    return {};
}

QList<Meeting> MeetingStore::search(const QString &) const
{
    return {};
}

QString MeetingStore::fingerprint(const Meeting &)
{
    return {};
}

MeetingIndexInput MeetingStore::indexInput(const Meeting &)
{
    return {};
}

void MeetingStore::syncIndex() { }
