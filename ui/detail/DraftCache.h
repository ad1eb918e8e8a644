#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class NoteDrafts;
class QJSEngine;
class QQmlEngine;

// Drafts of note files that their page could not write before it went away, keyed by meeting
// and file, kept for the life of the window and given back when the meeting is opened again.
// It also knows the open pages' drafts, so that an action on a meeting (moving it to the trash)
// can have them written first; and at quit it writes whatever is still unsaved as emergency
// copies into the application-support folder. Main thread only.
class DraftCache : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // A kept draft and the file text it was edited from (the base of a later merge).
    struct Entry {
        QString draft;
        QString baseline;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    explicit DraftCache(QObject *parent = nullptr);

    static DraftCache &shared();
    static DraftCache *create(QQmlEngine *, QJSEngine *engine);

    void keep(const QString &meetingID, const QString &file, const Entry &entry);
    // The kept draft, removed from the cache.
    [[nodiscard]] std::optional<Entry> take(const QString &meetingID, const QString &file);
    [[nodiscard]] bool holds(const QString &meetingID, const QString &file) const;
    [[nodiscard]] int count() const { return int(m_entries.size()); }

    void registerDrafts(NoteDrafts *drafts);
    void unregisterDrafts(NoteDrafts *drafts);
    // Has the open page of the meeting write its drafts; true when nothing of the meeting is
    // left unsaved (no open page counts as saved unless the cache holds one of its drafts).
    Q_INVOKABLE bool flushMeeting(const QString &meetingID);

    // Writes the draft into "<application support>/Unsaved notes/<meeting> <file>", tells the
    // user where it is, and returns the location (empty when even that failed).
    QString writeEmergencyCopy(const QString &meetingID, const QString &file, const QString &draft);
    // At quit: every kept draft goes to an emergency copy; the cache is emptied.
    void writeKeptDrafts();

    [[nodiscard]] static QString emergencyFolder();

private:
    [[nodiscard]] static QString key(const QString &meetingID, const QString &file);

    QHash<QString, Entry> m_entries;
    QList<QPointer<NoteDrafts>> m_open;
};
