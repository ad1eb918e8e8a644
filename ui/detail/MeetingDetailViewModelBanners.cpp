/*
 * Tells whether the page's meeting is in either of two conflict sets and takes it out on
 * acknowledgement. While m_conflicts is null the queries answer false and the acknowledgements do
 * nothing, so connectConflicts has to run first.
 */
#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/sync/SyncConflicts.h"

void MeetingDetailViewModel::connectConflicts()
{
    m_conflicts = m_services.conflicts ? m_services.conflicts : &SyncConflicts::shared();
    connect(m_conflicts, &SyncConflicts::conflictedChanged, this, &MeetingDetailViewModel::conflictsChanged);
    connect(m_conflicts, &SyncConflicts::attachmentConflictedChanged, this, &MeetingDetailViewModel::conflictsChanged);
    // The answers depend on the meeting's id too, so another meeting needs the signal even when
    // neither set changed.
    connect(this, &MeetingDetailViewModel::meetingChanged, this, &MeetingDetailViewModel::conflictsChanged);
}

bool MeetingDetailViewModel::showsConflict() const
{
    return m_conflicts && m_meeting && m_conflicts->conflicted().contains(m_meeting->id);
}

bool MeetingDetailViewModel::showsAttachmentConflict() const
{
    return m_conflicts && m_meeting && m_conflicts->attachmentConflicted().contains(m_meeting->id);
}

void MeetingDetailViewModel::acknowledgeConflict()
{
    if (m_conflicts && m_meeting)
        m_conflicts->clearConflict(m_meeting->id);
}

void MeetingDetailViewModel::acknowledgeAttachmentConflict()
{
    if (m_conflicts && m_meeting)
        m_conflicts->clearAttachmentConflict(m_meeting->id);
}
