/*
 * Gives the attachment index and the audio index the same set of operations over the current
 * SyncStore, which holds the entries; nothing is kept here. The two namespaces differ in the store
 * calls they pass on, while the templates above them carry the shared work of sorting, replacing a
 * whole index and dropping one meeting. Bulk changes run inside a SyncStore::Batch, and single
 * ones go straight to the store. all() hands out the store's own hash by reference, while entry()
 * and entries() return copies.
 */
#include "Core/sync/SyncAttachmentIndex.h"

#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncStore.h"

#include <QStringList>

namespace {

template <typename Entry> QMap<QString, Entry> sorted(const QHash<QString, Entry> &all)
{
    // QHash has no stable order, so the entries pass through a QMap to come out sorted by record
    // name.
    QMap<QString, Entry> index;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        index.insert(it.key(), it.value());
    return index;
}

// The store's index becomes `index`: what differs is written, in one transaction.
template <typename Entry, typename Set, typename Remove>
void replace(const QHash<QString, Entry> &current, const QMap<QString, Entry> &index, Set set, Remove remove)
{
    // The names are collected first and removed later, because remove changes the store whose hash
    // is being walked here, and that would invalidate the iterator.
    QStringList gone;
    for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
        if (!index.contains(it.key()))
            gone.append(it.key());
    }
    // The batch lives until the function returns, so the removals and the writes below fall into
    // the same one.
    const SyncStore::Batch batch;
    for (const QString &name : std::as_const(gone))
        remove(name);
    for (auto it = index.constBegin(); it != index.constEnd(); ++it)
        set(it.key(), it.value());
}

template <typename Entry, typename Remove>
void forgetMeeting(const QHash<QString, Entry> &current, const QString &meeting, Remove remove)
{
    QStringList gone;
    for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
        if (it->meeting == meeting)
            gone.append(it.key());
    }
    // With no entry for this meeting, no batch is opened.
    if (gone.isEmpty())
        return;
    const SyncStore::Batch batch;
    for (const QString &name : std::as_const(gone))
        remove(name);
}

} // namespace

namespace SyncAttachmentIndex {

QString Entry::fingerprint() const
{
    return SyncFiles::fingerprint(size, mtime);
}

const QHash<QString, Entry> &all()
{
    return SyncStore::current().attachments();
}

std::optional<Entry> entry(const QString &recordName)
{
    const QHash<QString, Entry> &index = all();
    const auto it = index.constFind(recordName);
    // The entry is copied out, so the caller's value stays good after the store's hash changes.
    return it == index.constEnd() ? std::nullopt : std::optional<Entry>(*it);
}

void set(const QString &recordName, const Entry &entry)
{
    SyncStore::current().setAttachment(recordName, entry);
}

bool remove(const QString &recordName)
{
    return SyncStore::current().removeAttachment(recordName);
}

Index entries()
{
    return sorted(all());
}

void write(const Index &index)
{
    SyncStore &store = SyncStore::current();
    // The lambdas capture the one store fetched above, so reading and writing go to the same store
    // throughout.
    replace(
        store.attachments(),
        index,
        [&](const QString &name, const Entry &entry) { store.setAttachment(name, entry); },
        [&](const QString &name) { store.removeAttachment(name); });
}

void forget(const QString &meeting)
{
    SyncStore &store = SyncStore::current();
    forgetMeeting(store.attachments(), meeting, [&](const QString &name) { store.removeAttachment(name); });
}

void forgetAll()
{
    SyncStore::current().forgetAttachments();
}

} // namespace SyncAttachmentIndex

namespace SyncAudioIndex {

QString Entry::fingerprint() const
{
    return SyncFiles::fingerprint(size, mtime);
}

const QHash<QString, Entry> &all()
{
    return SyncStore::current().audio();
}

std::optional<Entry> entry(const QString &recordName)
{
    const QHash<QString, Entry> &index = all();
    const auto it = index.constFind(recordName);
    return it == index.constEnd() ? std::nullopt : std::optional<Entry>(*it);
}

void set(const QString &recordName, const Entry &entry)
{
    SyncStore::current().setAudio(recordName, entry);
}

bool remove(const QString &recordName)
{
    return SyncStore::current().removeAudio(recordName);
}

Index entries()
{
    return sorted(all());
}

void write(const Index &index)
{
    SyncStore &store = SyncStore::current();
    replace(
        store.audio(),
        index,
        [&](const QString &name, const Entry &entry) { store.setAudio(name, entry); },
        [&](const QString &name) { store.removeAudio(name); });
}

void forget(const QString &meeting)
{
    SyncStore &store = SyncStore::current();
    forgetMeeting(store.audio(), meeting, [&](const QString &name) { store.removeAudio(name); });
}

void forgetAll()
{
    SyncStore::current().forgetAudio();
}

} // namespace SyncAudioIndex
