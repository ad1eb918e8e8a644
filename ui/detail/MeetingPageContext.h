#pragma once

#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MeetingDetailViewModel;
class RecorderModel;

// What the concerns of one meeting page read alike: the meeting as the store lists it (its
// "meta.json"), its folder, and the recorder. The page alone changes it; each concern is given
// it read-only and follows meetingChanged.
class MeetingPageContext : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit MeetingPageContext(RecorderModel *recorder, QObject *parent = nullptr);

    // The record last found for the page's meeting; it stays once the meeting leaves the list,
    // so that the drafts still know where they belonged.
    const std::optional<Meeting> &meeting() const { return m_meeting; }
    QString meetingID() const { return m_meeting ? m_meeting->id : QString(); }
    QString folder() const { return m_meeting ? m_meeting->folder : QString(); }
    RecorderModel *recorder() const;

Q_SIGNALS:
    void meetingChanged();

private:
    friend class MeetingDetailViewModel;
    // False when the record is the one already held.
    bool setMeeting(const std::optional<Meeting> &meeting);

    std::optional<Meeting> m_meeting;
    QPointer<RecorderModel> m_recorder;
};
