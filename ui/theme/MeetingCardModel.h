#pragma once

#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MeetingStore;

// What the meeting card shows for one meeting: title, date, the note's opening line and the
// markers. Everything is read again from disk whenever the store publishes.
class MeetingCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingId WRITE setMeetingId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString incipit READ incipitText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(bool hasBrief READ hasBrief NOTIFY changed)
    Q_PROPERTY(bool hasAttachments READ hasAttachments NOTIFY changed)
    Q_PROPERTY(bool published READ published NOTIFY changed)
    Q_PROPERTY(QString folderName READ folderName NOTIFY changed)

public:
    explicit MeetingCardModel(QObject *parent = nullptr);

    // The store the id is looked up in; by default the shared one.
    void setStore(MeetingStore *store);
    // Shows a meeting record directly (lists that hold it already).
    void setMeeting(const Meeting &meeting);

    QString meetingId() const { return m_meeting ? m_meeting->id : m_id; }
    void setMeetingId(const QString &id);

    QString title() const;
    QString dateText() const;
    QString incipitText() const { return m_incipit.value_or(QString()); }
    QString durationText() const { return m_duration; }
    bool hasBrief() const { return m_brief; }
    bool hasAttachments() const { return m_attachments; }
    bool published() const;
    QString folderName() const;

    // The first line of the AI note that reads like content, at most 160 characters.
    [[nodiscard]] static std::optional<QString> incipit(const Meeting &meeting);
    [[nodiscard]] static std::optional<QString> incipitOf(const QString &note);

Q_SIGNALS:
    void changed();

private:
    MeetingStore *store() const;
    void refresh();

    QPointer<MeetingStore> m_store;
    QString m_id;
    std::optional<Meeting> m_meeting;
    std::optional<QString> m_incipit;
    QString m_duration;
    bool m_brief = false;
    bool m_attachments = false;
    QMetaObject::Connection m_storeConnection;
};
