/*
 * Holds the state behind the share popover and answers what it can offer. Opening it reads the
 * transcript choice from the meeting again, changing that choice stores it under the meeting's id,
 * and confirming the withdrawal hands over to unpublish().
 */
#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/services/ShareConfig.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/NoteSharing.h"

void MeetingDetailViewModel::setShowShare(bool on)
{
    if (on && meeting())
        m_shareIncludeTranscript = NoteSharing::includesTranscript(*meeting());
    // Closing a closed popover is silent; opening an open one still signals, since the choice was
    // just read again.
    if (on == m_showShare && !on)
        return;
    m_showShare = on;
    Q_EMIT sharePopoverChanged();
}

void MeetingDetailViewModel::setShareIncludeTranscript(bool on)
{
    if (on == m_shareIncludeTranscript)
        return;
    m_shareIncludeTranscript = on;
    // Only the choice is kept: the page online changes at the next update.
    if (meeting())
        (void)Defaults::shared().set(SettingsKeys::shareTranscript.name(meeting()->id), on);
    Q_EMIT sharePopoverChanged();
}

void MeetingDetailViewModel::setConfirmDisableShare(bool on)
{
    if (on == m_confirmDisableShare)
        return;
    m_confirmDisableShare = on;
    Q_EMIT sharePopoverChanged();
}

bool MeetingDetailViewModel::offersShareTranscript() const
{
    return meeting() && NoteSharing::transcriptForShare(*meeting(), m_store).has_value();
}

bool MeetingDetailViewModel::shareTranscriptUnknown() const
{
    // Only a published meeting can be in doubt: it has an id, yet publishedTranscript() gives no
    // answer for it.
    return meeting() && meeting()->publishedId && !NoteSharing::publishedTranscript(*meeting()).has_value();
}

void MeetingDetailViewModel::confirmUnpublish()
{
    setConfirmDisableShare(false);
    (void)unpublish();
}

bool MeetingDetailViewModel::shareConfigured() const
{
    return ShareConfig::configured();
}
