#pragma once

#include "Core/store/Meeting.h"
#include "ui/theme/MeetingCards.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MeetingStore;

// What the meeting card shows for one meeting: title, date, the note's opening line and the
// markers. The record comes from the store's list through MeetingCards, which reads the rest
// from the meeting's files off the main thread and tells this card when its meeting changed.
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
    // What is read of the files has come (until then the card keeps room for the opening line).
    Q_PROPERTY(bool detailsKnown READ detailsKnown NOTIFY changed)

public:
    explicit MeetingCardModel(QObject *parent = nullptr);
    ~MeetingCardModel() override;

    // The store the id is looked up in; by default the shared one.
    void setStore(MeetingStore *store);
    // Shows a meeting record directly (lists that hold it already).
    void setMeeting(const Meeting &meeting);

    QString meetingId() const { return m_id; }
    void setMeetingId(const QString &id);

    QString title() const;
    QString dateText() const;
    QString incipitText() const { return m_details.incipit.value_or(QString()); }
    QString durationText() const { return m_details.duration; }
    bool hasBrief() const { return m_details.brief; }
    bool hasAttachments() const { return m_details.attachments; }
    bool published() const;
    QString folderName() const;
    bool detailsKnown() const { return m_known; }

    // The first line of the AI note that reads like content, at most 160 characters.
    [[nodiscard]] static std::optional<QString> incipit(const Meeting &meeting);
    [[nodiscard]] static std::optional<QString> incipitOf(const QString &note);

Q_SIGNALS:
    void changed();

private:
    MeetingStore *store() const;
    MeetingCards &cards() const;
    // Watches the id in the store's cards (and no other).
    void follow(const QString &id);
    void refresh();

    QPointer<MeetingStore> m_store;
    QPointer<MeetingCards> m_cards; // the cards the id is watched in
    QString m_id;
    std::optional<Meeting> m_given; // a record handed in, shown as it is
    std::optional<Meeting> m_meeting;
    MeetingCards::Details m_details;
    bool m_known = false;
};
