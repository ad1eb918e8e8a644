/*
 * Holds the page's meeting record and emits meetingChanged only when a different one is set.
 */
#include "ui/detail/MeetingPageContext.h"

#include "Core/recorder/RecorderModel.h"

MeetingPageContext::MeetingPageContext(RecorderModel *recorder, QObject *parent)
    : QObject(parent)
    , m_recorder(recorder)
{
}

bool MeetingPageContext::setMeeting(const std::optional<Meeting> &meeting)
{
    if (meeting == m_meeting)
        return false;
    m_meeting = meeting;
    // Emitted after the assignment, so directly connected slots read the new record.
    Q_EMIT meetingChanged();
    return true;
}

RecorderModel *MeetingPageContext::recorder() const
{
    return m_recorder;
}
