#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MeetingStore;
struct Meeting;

// The line actions of one note file of a meeting: each goes through the store's line
// editor for that file and line, then edited() tells the host to read the file back.
class NoteLineActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingId WRITE setMeetingId NOTIFY changed)
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY changed)

public:
    explicit NoteLineActions(QObject *parent = nullptr);

    // By default the shared store.
    void setStore(MeetingStore *store);

    QString meetingId() const { return m_meetingId; }
    void setMeetingId(const QString &id);
    // "notes.md" or "mynotes.md"; any other name is refused.
    QString file() const { return m_file; }
    void setFile(const QString &file);

    // False when nothing was written: the meeting is not in the store, the file is not one of
    // its notes, or the store could not write the line (it has told the user why).
    Q_INVOKABLE bool toggle(int line);
    // `date`: a date, or null to remove the due date.
    Q_INVOKABLE bool setDue(int line, const QVariant &date, bool hasTime);
    // `name`: a name, or null (or empty) to remove the owner.
    Q_INVOKABLE bool setOwner(int line, const QVariant &name);
    Q_INVOKABLE bool remove(int line);

Q_SIGNALS:
    void changed();
    void edited(const QString &file);

private:
    [[nodiscard]] std::optional<Meeting> target(int line) const;
    MeetingStore &store() const;

    QPointer<MeetingStore> m_store;
    QString m_meetingId;
    QString m_file;
};
