#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class Defaults;

// The meetings whose last sync had to keep two versions: of a passage of a note
// ("syncConflicts") or of an attachment ("syncAttachmentConflicts"). The engine marks them;
// the meeting page shows a banner until the user acknowledges it. Both sets are kept in the
// user defaults, so an unacknowledged banner comes back after a restart. Main thread only.
class SyncConflicts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList conflicted READ conflictedList NOTIFY conflictedChanged)
    Q_PROPERTY(QStringList attachmentConflicted READ attachmentConflictedList NOTIFY attachmentConflictedChanged)

public:
    static SyncConflicts &shared();

    // Reads both sets from the defaults once; every change writes the set back whole.
    explicit SyncConflicts(Defaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] const QSet<QString> &conflicted() const { return m_conflicted; }
    [[nodiscard]] const QSet<QString> &attachmentConflicted() const { return m_attachmentConflicted; }
    // Sorted, for views.
    [[nodiscard]] QStringList conflictedList() const;
    [[nodiscard]] QStringList attachmentConflictedList() const;

    // The engine, after a merge that kept both versions.
    void markConflict(const QString &meetingID);
    void markAttachmentConflict(const QString &meetingID);
    // The user saw the banner: only this meeting leaves the set.
    Q_INVOKABLE void clearConflict(const QString &meetingID);
    Q_INVOKABLE void clearAttachmentConflict(const QString &meetingID);

Q_SIGNALS:
    void conflictedChanged();
    void attachmentConflictedChanged();

private:
    void store(const QString &key, const QSet<QString> &set);

    Defaults &m_defaults;
    QSet<QString> m_conflicted;
    QSet<QString> m_attachmentConflicted;
};
