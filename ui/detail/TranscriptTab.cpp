/*
 * Decides which form of a meeting's transcript is shown and drives the two jobs that change it: AI
 * formatting and transcription. The state comes from three sources: the prose read by load(), the
 * flags handed to setFiles(), and what refresh() derives from the folder; the getters then compute
 * their answers from these fields on demand. The formatter is shared, so its signals may concern
 * another meeting, and the code compares meeting IDs before acting on them. A transcription runs
 * as a coroutine that can outlive the tab and reports back through transcribed().
 */
#include "ui/detail/TranscriptTab.h"

#include "Core/ai/formatter/TranscriptFormatter.h"
#include "Core/base/FileIO.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingAudio.h"
#include "Core/store/MeetingStore.h"
#include "ui/detail/MeetingPageContext.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>

TranscriptTab::TranscriptTab(
    const MeetingPageContext &context, MeetingStore *store, TranscriptFormatter *formatter, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_store(store)
    , m_formatter(formatter)
{
    // The starting ID is recorded so that a run already under way when the tab is made is still
    // recognised when it ends. onFormatterChanged is connected before the loop because Qt calls
    // slots in connection order: the new prose is in place before the forwarded changed() makes
    // bindings read it.
    if (m_formatter) {
        m_formatterMeeting = m_formatter->activeMeetingID();
        connect(m_formatter, &TranscriptFormatter::activeMeetingIDChanged, this, &TranscriptTab::onFormatterChanged);
        for (auto signal : {&TranscriptFormatter::activeMeetingIDChanged,
                 &TranscriptFormatter::progressChanged,
                 &TranscriptFormatter::lastErrorChanged})
            connect(m_formatter, signal, this, &TranscriptTab::changed);
    }
    connect(&m_context, &MeetingPageContext::meetingChanged, this, &TranscriptTab::refresh);
}

QString TranscriptTab::path(const QString &file) const
{
    return m_context.meeting() ? m_context.folder() + u'/' + file : QString();
}

void TranscriptTab::load()
{
    // Without a meeting the prose is emptied, so text of an earlier meeting cannot linger.
    m_formatted
        = m_context.meeting() ? FileIO::readText(path(QStringLiteral("transcript-formatted.txt"))).text : QString();
    Q_EMIT changed();
}

void TranscriptTab::setFiles(const Files &files)
{
    m_files = files;
    refresh();
}

void TranscriptTab::refresh()
{
    // Decoded again only when the file changed: the page derives its state at every change
    // of the store or the recorder, and a long meeting's segments take a while to read.
    qint64 size = -1;
    // Size and time stay at -1 when there is no meeting or no file. These are also the initial
    // member values, so a missing file is a state of its own that counts zero segments without
    // calling the loader.
    qint64 time = -1;
    struct stat info {
    };
    if (m_context.meeting()
        && ::stat(QFile::encodeName(path(QStringLiteral("transcript.json"))).constData(), &info) == 0) {
        size = info.st_size;
        // Nanoseconds, widened to 64 bits before multiplying: 2 s and 5 ns become 2'000'000'005.
        // Two writes within the same second can thus still be told apart.
        time = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }
    if (size != m_segmentsSize || time != m_segmentsTime) {
        m_segmentsSize = size;
        m_segmentsTime = time;
        m_segmentCount = size < 0 ? 0 : TranscriptSegmentsStore::load(m_context.folder()).size();
    }
    // Worked out at each refresh, outside the check above, because where the audio is held can
    // change while transcript.json stays the same.
    m_audioHeldElsewhere = m_context.meeting() && MeetingStore::audioHeldElsewhere(*m_context.meeting());
    Q_EMIT changed();
}

void TranscriptTab::setShowFormatted(bool on)
{
    if (on == m_showFormatted)
        return;
    m_showFormatted = on;
    Q_EMIT changed();
    Q_EMIT formatChanged();
    Q_EMIT shownTextChanged();
}

// The order of the tests is the precedence. Without a transcript nothing shows, even if prose
// exists; chosen prose then wins over the player; the player needs both audio and segments. With
// audio, 12 segments and no prose the result is synced, and once prose is read in it becomes
// formatted, as m_showFormatted starts out true.
TranscriptTab::TranscriptView TranscriptTab::transcriptView() const
{
    if (!m_files.hasTranscript)
        return TranscriptView::none;
    if (showsFormattedText())
        return TranscriptView::formatted;
    return m_files.hasAudio && hasSegments() ? TranscriptView::synced : TranscriptView::plain;
}

bool TranscriptTab::offersFormat() const
{
    return m_context.recorder() && m_context.recorder()->apiKeyConfigured();
}

bool TranscriptTab::formatEnabled() const
{
    // One run in the whole application at a time.
    return m_formatter && !m_formatter->activeMeetingID();
}

bool TranscriptTab::formattingThis() const
{
    return m_formatter && m_context.meeting() && m_formatter->activeMeetingID() == m_context.meetingID();
}

QString TranscriptTab::formatLabel() const
{
    // The formatter is dereferenced only when formattingThis() holds, which implies it is not
    // null.
    const bool formatting = formattingThis();
    return formatButtonLabel(formatting,
        formatting ? m_formatter->done() : 0,
        formatting ? m_formatter->total() : 0,
        !m_formatted.isEmpty());
}

QString TranscriptTab::formatButtonLabel(bool formatting, int done, int total, bool hasFormatted)
{
    if (formatting) {
        if (total < 2)
            return tr("Formatto…");
        // Shows the part being worked on, not the parts finished: 2 done of 7 reads 3/7. When all
        // 7 are done, min(8, 7) keeps it at 7/7. A total of 0 or 1 has no useful count and takes
        // the plain label above.
        return tr("Formatto… %1/%2").arg(std::min(done + 1, total)).arg(total);
    }
    return hasFormatted ? tr("Riformatta") : tr("Formatta con AI");
}

QString TranscriptTab::formatHint() const
{
    if (formattingThis())
        return tr("Puoi navigare nell'app: la formattazione continua e verrà salvata da sola.");
    if (offersFormat() && m_formatter && m_formatter->activeMeetingID())
        return tr("Un'altra nota è in formattazione: attendere la fine.");
    return {};
}

TranscriptTab::AboveCard TranscriptTab::aboveCard() const
{
    if (m_files.hasAudio)
        return AboveCard::playerBar;
    return m_audioHeldElsewhere ? AboveCard::heldElsewhere : AboveCard::nothing;
}

QString TranscriptTab::playerAudioPath() const
{
    if (!m_context.meeting())
        return {};
    // The fallback path is built without checking that the file exists, so a non-empty result does
    // not prove there is audio.
    return MeetingAudio::playable(m_context.folder()).value_or(path(QStringLiteral("mixed_16k.wav")));
}

QString TranscriptTab::meetingFolder() const
{
    return m_context.folder();
}

bool TranscriptTab::transcribeEnabled() const
{
    // A note being written holds up no transcription: only the capture and the transcriber do.
    return !m_recovering && !(m_context.recorder() && m_context.recorder()->captureBusy());
}

bool TranscriptTab::cancelFormat()
{
    // The formatter may be busy with another meeting, whose run must not be cancelled from this
    // page.
    return formattingThis() && m_formatter && m_formatter->cancel();
}

// The old error is cleared and announced before the run starts, so it does not stand beside a new
// attempt. After format() returns, the active ID tells the outcome: if it is this meeting, the run
// goes on and onFormatterChanged picks up its end; otherwise the reason is read from lastError.
void TranscriptTab::formatTranscript()
{
    m_formatError.reset();
    Q_EMIT changed();
    Q_EMIT formatChanged();
    const std::optional<Meeting> &meeting = m_context.meeting();
    if (!meeting || !m_formatter || !m_store)
        return;
    m_formatter->format(*meeting, m_store);
    if (m_formatter->activeMeetingID() == meeting->id)
        return; // under way: the toolbar shows its progress
    m_formatError = m_formatter->lastError(meeting->id);
    Q_EMIT changed();
    Q_EMIT formatChanged();
}

// A run of the shared formatter ended: the prose of this meeting's run is read in.
void TranscriptTab::onFormatterChanged()
{
    // The previous ID must be saved before it is overwritten, as the end of a run shows only in
    // the pair. For a page on meeting A, going from A to none means its run ended and the code
    // goes on; from none to A is a start and returns.
    const std::optional<QString> old = m_formatterMeeting;
    m_formatterMeeting = m_formatter->activeMeetingID();
    if (!m_context.meeting() || old != m_context.meetingID() || m_formatterMeeting)
        return;
    const QString text = FileIO::readText(path(QStringLiteral("transcript-formatted.txt"))).text;
    m_formatError = m_formatter->lastError(m_context.meetingID());
    // An empty or unread file leaves the earlier prose in place. With an error the new text is
    // kept, but the view is not switched to it.
    if (!text.isEmpty()) {
        m_formatted = text;
        if (!m_formatError)
            m_showFormatted = true;
    }
    Q_EMIT changed();
    Q_EMIT formatChanged();
    Q_EMIT shownTextChanged();
}

bool TranscriptTab::runTranscribe()
{
    if (m_recovering || !m_context.meeting() || !m_context.recorder())
        return false;
    // Set before the coroutine starts, since a QCoro task runs at once up to its first suspension.
    // If it finished straight away, setting the flag afterwards would leave it on for good.
    setRecovering(true);
    (void)recoverInBackground(QPointer(this), m_context.recorder(), m_context.folder());
    return true;
}

// Static, with parameters held by value in the coroutine frame: the page may close during the
// transcription, and no member may be touched until the tab pointer is checked again after the
// wait.
QCoro::Task<> TranscriptTab::recoverInBackground(
    QPointer<TranscriptTab> tab, QPointer<RecorderModel> recorder, QString folder)
{
    if (recorder)
        co_await recorder->recover(folder);
    if (!tab)
        co_return;
    // The flag is cleared first, so whoever handles transcribed() already finds the tab idle. This
    // point is also reached when the recorder was gone, so the signal does not mean success.
    tab->setRecovering(false);
    Q_EMIT tab->transcribed();
}

void TranscriptTab::setRecovering(bool on)
{
    if (on == m_recovering)
        return;
    m_recovering = on;
    Q_EMIT changed();
}
