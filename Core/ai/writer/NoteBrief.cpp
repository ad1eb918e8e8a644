/*
 * Collects what the note prompt needs in two steps. `gather` copies the store's knowledge into
 * plain facts; `make` then joins those facts with the files of the meeting folder, without
 * touching a store object, so it can run on another thread.
 */
#include "Core/ai/writer/NoteBrief.h"

#include "Core/base/TextKit.h"
#include "Core/files/MomentsStore.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/store/MeetingStore.h"

#include <QFileInfo>

NoteBrief::StoreFacts NoteBrief::gather(const MeetingStore &store, const std::optional<QString> &folder)
{
    StoreFacts facts;
    if (!folder)
        return facts;
    facts.project = MeetingStore::folderName(*folder);
    // The last path component is the meeting's id. The path must not end in a slash, for which
    // QFileInfo gives an empty name.
    const QString id = QFileInfo(*folder).fileName();
    for (const Meeting &meeting : store.meetings()) {
        if (meeting.id == id) {
            facts.meeting = meeting;
            break;
        }
    }
    facts.knownNames = store.knownNames(facts.project);
    return facts;
}

NoteBrief NoteBrief::make(const std::optional<QString> &folder,
    const QString &fallbackTranscript,
    const std::optional<QString> &personalNotes,
    const StoreFacts &facts,
    const QDateTime &now)
{
    NoteBrief brief;
    // Without a folder these two values are all the brief holds.
    brief.script = fallbackTranscript;
    brief.meetingDate = now;
    if (!folder)
        return brief;

    const QList<TranscriptSegment> segments = TranscriptSegmentsStore::load(*folder);
    const std::optional<QString> labeled = TranscriptSegmentsStore::labeledTranscript(segments);
    const std::optional<QString> timed = TranscriptSegmentsStore::timestampedTranscript(segments);
    // Timed text wins over labeled text, and that over the fallback. The flags are set separately,
    // so both can be true while the script is the timed one.
    brief.script = timed ? *timed : labeled ? *labeled : fallbackTranscript;
    brief.timestamped = timed.has_value();
    brief.speakerLabeled = labeled.has_value();
    brief.knownNames = facts.knownNames;
    brief.meetingDate = facts.meeting ? facts.meeting->date : now;
    brief.noteTitle = facts.meeting ? std::optional(facts.meeting->title) : MeetingStore::title(*folder);
    brief.highlights = MomentsStore::highlightBlock(*folder);
    // Comes after the script is chosen, because its length is one of the arguments.
    brief.attachedContext = MeetingStore::noteContext(*folder,
        facts.project,
        TextKit::graphemeCount(brief.script),
        personalNotes ? TextKit::graphemeCount(*personalNotes) : 0);
    brief.projectName = facts.project;
    return brief;
}
