/*
 * Tells whether the meeting in the page's context is in one of the two conflict sets of
 * SyncConflicts, and takes it out on acknowledgement. Nothing is cached: each query asks the sets
 * again, and changed() follows both sets and the meeting.
 */
#include "ui/detail/ConflictBanners.h"

#include "Core/sync/SyncConflicts.h"
#include "ui/detail/MeetingPageContext.h"

ConflictBanners::ConflictBanners(const MeetingPageContext &context, SyncConflicts *conflicts, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_conflicts(conflicts)
{
    // Without a SyncConflicts object both banners stay hidden and acknowledging does nothing.
    if (m_conflicts) {
        connect(m_conflicts, &SyncConflicts::conflictedChanged, this, &ConflictBanners::changed);
        connect(m_conflicts, &SyncConflicts::attachmentConflictedChanged, this, &ConflictBanners::changed);
    }
    // Another meeting can change both answers while the sets stay the same.
    connect(&m_context, &MeetingPageContext::meetingChanged, this, &ConflictBanners::changed);
}

bool ConflictBanners::showsConflict() const
{
    return m_conflicts && m_context.meeting() && m_conflicts->conflicted().contains(m_context.meetingID());
}

bool ConflictBanners::showsAttachmentConflict() const
{
    return m_conflicts && m_context.meeting() && m_conflicts->attachmentConflicted().contains(m_context.meetingID());
}

void ConflictBanners::acknowledgeConflict()
{
    if (m_conflicts && m_context.meeting())
        m_conflicts->clearConflict(m_context.meetingID());
}

void ConflictBanners::acknowledgeAttachmentConflict()
{
    if (m_conflicts && m_context.meeting())
        m_conflicts->clearAttachmentConflict(m_context.meetingID());
}
