#pragma once

#include "Core/store/MeetingDossier.h"

#include <QString>
#include <QStringList>

#include <optional>

class MeetingStore;

// Builds dossiers and the note context in two steps: what the store knows is gathered on the main
// thread (`plan…`), the files are read on any other (`build…`), since an attachment's text can take
// seconds to extract.
namespace DossierBuilder {

// The store's part of a meeting's dossier.
struct MeetingPlan {
    Meeting meeting;
    QStringList attendees;
    bool includeTranscript = false;
    std::optional<CalEvent> event;
    QStringList knownNames; // of the meeting's project
    QList<Meeting> related; // earlier meetings with a similar title
};

// The store's part of an event's dossier that no meeting holds yet.
struct EventPlan {
    CalEvent event;
    std::optional<QString> project; // the related meetings' one project
    QStringList knownNames;
    QList<Meeting> related;
};

[[nodiscard]] MeetingPlan planMeeting(const MeetingStore &store,
    const Meeting &meeting,
    const QStringList &attendees,
    bool includeTranscript,
    const std::optional<CalEvent> &event);
// A meeting plan when the store holds a meeting for the event, else an event plan.
[[nodiscard]] std::variant<MeetingPlan, EventPlan> planEvent(const MeetingStore &store, const CalEvent &event);

[[nodiscard]] MeetingDossier buildMeeting(const MeetingPlan &plan);
[[nodiscard]] MeetingDossier buildEvent(const EventPlan &plan);

// The context block of a note prompt: the project's synthesis and the attached documents, within
// what the transcript and the personal notes leave of the prompt's budget; none when nothing fits.
[[nodiscard]] std::optional<QString> noteContext(
    const QString &folder, const std::optional<QString> &project, int transcriptChars, int personalChars);

} // namespace DossierBuilder
