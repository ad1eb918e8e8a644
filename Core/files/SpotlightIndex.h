#pragma once

#include "Core/files/MeetingRef.h"
#include "Core/files/SearchItem.h"

#include <QList>

class SearchIndexBackend;

// One item per meeting in the desktop's search: the title and the beginning of the note.
namespace SpotlightIndex {

[[nodiscard]] QString domain(); // "norvane.notes"

// Builds all items on the thread pool, then replaces the whole domain: there too when the index
// may be used from any thread, else on a later turn of the event loop.
void reindexAll(const QList<MeetingRef> &meetings);
// Builds one item and hands it over, replacing the item with the same identifier.
void index(const QString &id, const QString &title, const QString &folder);

[[nodiscard]] SearchItem searchableItem(const QString &id, const QString &title, const QString &folder);
// The first 300 characters of the first of "notes.md", "mynotes.md", "transcript.txt" that is
// not blank, as it stands; empty when none is.
[[nodiscard]] QString snippet(const QString &folder);

// The index the items go to: the one the composition root (or a test) set, not owned; until
// then none, and every request completes as failed.
[[nodiscard]] SearchIndexBackend &backend();
void setBackend(SearchIndexBackend *backend);

} // namespace SpotlightIndex
