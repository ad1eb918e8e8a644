/*
 * Remembers which meetings still have a conflict to show, in two independent sets, one for notes
 * and one for attachments. The constructor loads both from the defaults, and from then on reads
 * are answered from memory. Every mark or clear goes the same way: leave if nothing would change,
 * alter the set, write it whole to the defaults, then emit the signal.
 */
#include "Core/sync/SyncConflicts.h"

#include "Core/base/Defaults.h"

#include <algorithm>

namespace {

const QString kConflicts = QStringLiteral("syncConflicts");
const QString kAttachmentConflicts = QStringLiteral("syncAttachmentConflicts");

// A value of another type, or elements that are not texts, read as no conflicts.
QSet<QString> read(const Defaults &defaults, const QString &key)
{
    // A missing key gives an empty set, and an ID stored twice counts once.
    const QStringList list = defaults.stringArray(key).value_or(QStringList());
    return QSet<QString>(list.cbegin(), list.cend());
}

// QSet has no stable order, so sorting makes equal sets give equal lists, for the views as well as
// for the stored value.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    std::ranges::sort(list);
    return list;
}

} // namespace

// Built on the first call, over the shared defaults. The object keeps a reference to them, so they
// must outlive it.
SyncConflicts &SyncConflicts::shared()
{
    static SyncConflicts conflicts(Defaults::shared());
    return conflicts;
}

SyncConflicts::SyncConflicts(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_conflicted(read(defaults, kConflicts))
    , m_attachmentConflicted(read(defaults, kAttachmentConflicts))
{
}

QStringList SyncConflicts::conflictedList() const
{
    return sorted(m_conflicted);
}

QStringList SyncConflicts::attachmentConflictedList() const
{
    return sorted(m_attachmentConflicted);
}

void SyncConflicts::store(const QString &key, const QSet<QString> &set)
{
    QVariantList list;
    for (const QString &id : sorted(set))
        list.append(id);
    (void)m_defaults.set(key, list);
}

// An empty ID or one already marked returns before the write, so the signal means a real change.
// The set is stored before the signal, so a slot finds memory and defaults already updated.
void SyncConflicts::markConflict(const QString &meetingID)
{
    if (meetingID.isEmpty() || m_conflicted.contains(meetingID))
        return;
    m_conflicted.insert(meetingID);
    store(kConflicts, m_conflicted);
    Q_EMIT conflictedChanged();
}

void SyncConflicts::markAttachmentConflict(const QString &meetingID)
{
    if (meetingID.isEmpty() || m_attachmentConflicted.contains(meetingID))
        return;
    m_attachmentConflicted.insert(meetingID);
    store(kAttachmentConflicts, m_attachmentConflicted);
    Q_EMIT attachmentConflictedChanged();
}

// QSet::remove returns false for an ID that was not there, which spares a write and a signal.
void SyncConflicts::clearConflict(const QString &meetingID)
{
    if (!m_conflicted.remove(meetingID))
        return;
    store(kConflicts, m_conflicted);
    Q_EMIT conflictedChanged();
}

void SyncConflicts::clearAttachmentConflict(const QString &meetingID)
{
    if (!m_attachmentConflicted.remove(meetingID))
        return;
    store(kAttachmentConflicts, m_attachmentConflicted);
    Q_EMIT attachmentConflictedChanged();
}
