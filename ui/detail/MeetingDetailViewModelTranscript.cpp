/*
 * Derives what the transcript tab shows and runs its two long jobs, formatting and transcribing
 * again. Changes of the meeting, the transcript or the derived state pass through
 * refreshTranscriptTab(), which updates the segment count and the audio state before it signals;
 * the formatter's progress signals the tab directly. The getters then choose view, label and hint
 * from that state. A recovery runs in the background and may outlive the page, so it reports back
 * only if the page is still there.
 */
#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/ai/formatter/TranscriptFormatter.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingAudio.h"
#include "Core/store/MeetingStore.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>

// To be called once, since a second call would double every connection. The refresh emits only
// transcriptTabChanged, which is not among the signals that start it, so it cannot set itself off.
void MeetingDetailViewModel::connectTranscriptTab()
{
    for (auto signal : {&MeetingDetailViewModel::derivedChanged,
             &MeetingDetailViewModel::meetingChanged,
             &MeetingDetailViewModel::transcriptChanged})
        connect(this, signal, this, &MeetingDetailViewModel::refreshTranscriptTab);
    if (m_formatter) {
        for (auto signal : {&TranscriptFormatter::activeMeetingIDChanged,
                 &TranscriptFormatter::progressChanged,
                 &TranscriptFormatter::lastErrorChanged})
            connect(m_formatter, signal, this, &MeetingDetailViewModel::transcriptTabChanged);
    }
}

void MeetingDetailViewModel::refreshTranscriptTab()
{
    // Decoded again only when the file changed: the page derives its state at every change
    // of the store or the recorder, and a long meeting's segments take a while to read.
    qint64 size = -1;
    // Both stay at -1 when there is no meeting or no file, which no existing file's size can
    // equal, so a file that vanishes counts as a change.
    qint64 time = -1;
    struct stat info {
    };
    if (meeting() && ::stat(QFile::encodeName(path(QStringLiteral("transcript.json"))).constData(), &info) == 0) {
        size = info.st_size;
        // In nanoseconds, so that two writes of equal size within one second can be told apart: 2
        // s and 5 ns give 2000000005.
        time = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }
    if (size != m_segmentsSize || time != m_segmentsTime) {
        m_segmentsSize = size;
        m_segmentsTime = time;
        // A size of 0 or more means that the file was found through meeting(), so the meeting is
        // there to be read.
        m_segmentCount = size < 0 ? 0 : TranscriptSegmentsStore::load(meeting()->folder).size();
    }
    m_audioHeldElsewhere = meeting() && MeetingStore::audioHeldElsewhere(*meeting());
    Q_EMIT transcriptTabChanged();
}

MeetingDetailViewModel::TranscriptView MeetingDetailViewModel::transcriptView() const
{
    if (m_rawTranscript.isEmpty())
        return TranscriptView::none;
    if (m_showFormatted && !m_formattedTranscript.isEmpty())
        return TranscriptView::formatted;
    // Following the audio takes both the audio and the timed segments; without either, the text is
    // shown plain.
    return m_hasAudio && hasSegments() ? TranscriptView::synced : TranscriptView::plain;
}

bool MeetingDetailViewModel::offersFormat() const
{
    return m_recorder && m_recorder->apiKeyConfigured();
}

bool MeetingDetailViewModel::formatEnabled() const
{
    // One run in the whole application at a time.
    return m_formatter && !m_formatter->activeMeetingID();
}

bool MeetingDetailViewModel::formattingThis() const
{
    return m_formatter && meeting() && m_formatter->activeMeetingID() == meeting()->id;
}

QString MeetingDetailViewModel::formatLabel() const
{
    const bool formatting = formattingThis();
    // The counts belong to whichever meeting is being formatted, so they are read only when it is
    // this one.
    return formatButtonLabel(formatting,
        formatting ? m_formatter->done() : 0,
        formatting ? m_formatter->total() : 0,
        !m_formattedTranscript.isEmpty());
}

QString MeetingDetailViewModel::formatButtonLabel(bool formatting, int done, int total, bool hasFormatted)
{
    if (formatting) {
        if (total < 2)
            return tr("Formatto…");
        // Shows the part under way, not those finished: 0 done of 3 reads 1/3, and 3 done of 3
        // stays at 3/3 instead of 4/3.
        return tr("Formatto… %1/%2").arg(std::min(done + 1, total)).arg(total);
    }
    return hasFormatted ? tr("Riformatta") : tr("Formatta con AI");
}

QString MeetingDetailViewModel::formatHint() const
{
    if (formattingThis())
        return tr("Puoi navigare nell'app: la formattazione continua e verrà salvata da sola.");
    if (offersFormat() && m_formatter && m_formatter->activeMeetingID())
        return tr("Un'altra nota è in formattazione: attendere la fine.");
    return {};
}

MeetingDetailViewModel::AboveCard MeetingDetailViewModel::aboveCard() const
{
    if (m_hasAudio)
        return AboveCard::playerBar;
    return m_audioHeldElsewhere ? AboveCard::heldElsewhere : AboveCard::nothing;
}

QString MeetingDetailViewModel::playerAudioPath() const
{
    if (!meeting())
        return {};
    // The default path is returned without checking that the file exists.
    return MeetingAudio::playable(meeting()->folder).value_or(path(QStringLiteral("mixed_16k.wav")));
}

bool MeetingDetailViewModel::cancelFormat()
{
    return formattingThis() && m_formatter && m_formatter->cancel();
}

void MeetingDetailViewModel::formatTranscript()
{
    m_formatError.reset();
    Q_EMIT transcriptChanged();
    if (!meeting() || !m_formatter || !m_store)
        return;
    m_formatter->format(*meeting(), m_store);
    // If format() has not made this meeting the active one, the run did not start or is already
    // over, and any reason is in lastError().
    if (m_formatter->activeMeetingID() == meeting()->id)
        return; // under way: the toolbar shows its progress
    m_formatError = m_formatter->lastError(meeting()->id);
    Q_EMIT transcriptChanged();
}

bool MeetingDetailViewModel::runTranscribe()
{
    if (m_recovering || !meeting() || !m_recorder)
        return false;
    // Raised before the task starts, so a second call is refused until recoverInBackground()
    // lowers it.
    setRecovering(true);
    (void)recoverInBackground(QPointer(this), m_recorder, meeting()->folder);
    return true;
}

QCoro::Task<> MeetingDetailViewModel::recoverInBackground(
    QPointer<MeetingDetailViewModel> page, QPointer<RecorderModel> recorder, QString folder)
{
    if (recorder)
        co_await recorder->recover(folder);
    if (!page)
        co_return;
    // Reached also when the recorder was already gone, so the page is not left marked as
    // recovering.
    page->setRecovering(false);
    page->refreshDerived();
}

void MeetingDetailViewModel::setRecovering(bool on)
{
    if (on == m_recovering)
        return;
    m_recovering = on;
    Q_EMIT transcriptTabChanged();
}
