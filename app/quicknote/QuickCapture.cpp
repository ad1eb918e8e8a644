/*
 * Files a quick note in one of two places. While a recording runs, the note becomes a line in its
 * live notes and the store is not touched; otherwise it goes to the day's scratch meeting, as an
 * action or a personal note. The scratch meeting is recognised by its title and local date, so
 * scratchTitle() serves both to find it and to name a new one.
 */
#include "app/quicknote/QuickCapture.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/files/MomentsStore.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"

namespace QuickCapture {

QString scratchTitle(const QDateTime &now)
{
    // In the language the interface speaks until the next start, as its "Appunti del" is.
    const QString day = DateText::format(now, QStringLiteral("d MMMM"));
    return QCoreApplication::translate("QuickCapture", "Appunti del ") + day;
}

std::optional<Meeting> todayScratch(MeetingStore &store, const QDateTime &now)
{
    const QString title = scratchTitle(now);
    const QDate today = now.toLocalTime().date();
    for (const Meeting &meeting : store.meetings()) {
        // The title carries no year, so the date is compared too: a meeting titled "Appunti del 14
        // dicembre" from last year must not match. Both dates are taken in local time, so the day
        // changes at local midnight.
        if (meeting.date.toLocalTime().date() == today && meeting.title == title)
            return meeting;
    }
    std::expected<Meeting, StoreError> made = store.newDraft(title, std::nullopt, std::nullopt);
    if (!made)
        return std::nullopt; // the store has said why
    return *made;
}

void save(const QString &text, bool asAction, const Services &services)
{
    RecorderControls *recorder = services.recorder ? services.recorder : RecorderModel::shared();
    MeetingStore &store = services.store ? *services.store : MeetingStore::shared();
    const Clock &clock = services.clock ? *services.clock : Clock::shared();

    if (recorder && recorder->isRecording()) {
        QString line;
        if (asAction) {
            // Tested before the time, so an action carries no time stamp and its line starts with
            // the to-do box.
            line = QStringLiteral("- [ ] ") + text;
        } else if (const std::optional<double> seconds = recorder->secondsSinceStart()) {
            line = QStringLiteral("**") + MomentsStore::clock(*seconds) + QStringLiteral("** · ") + text;
        } else {
            // Without a start time the note is kept, only unstamped.
            line = text;
        }
        const QString notes = recorder->liveNotes();
        // The blank line makes each note its own Markdown paragraph; the first one gets none
        // before it.
        recorder->setLiveNotes(notes.isEmpty() ? line : notes + QStringLiteral("\n\n") + line);
        return;
    }

    const std::optional<Meeting> scratch = todayScratch(store, clock.now());
    if (!scratch)
        return;
    if (asAction)
        (void)store.addManualAction(text, *scratch, std::nullopt, std::nullopt, false);
    else
        (void)store.appendPersonalNote(text, *scratch);
    // Runs after either kind of write.
    store.reload();
}

} // namespace QuickCapture
