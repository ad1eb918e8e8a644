#include "Core/store/MeetingStore.h"

#include "Core/store/DossierBuilder.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

// The store's lookups happen here on the main thread; the files, attachments above all, are read
// on the pool so a PDF never holds up the interface. The futures are made in statements of their
// own: GCC 12 destroys lambda temporaries of a co_await expression twice.
QCoro::Task<MeetingDossier> MeetingStore::dossier(const Meeting &meeting,
    const QStringList &attendees,
    bool includeTranscript,
    const std::optional<CalEvent> &event) const
{
    QFuture<MeetingDossier> built = QtConcurrent::run(&DossierBuilder::buildMeeting,
        DossierBuilder::planMeeting(*this, meeting, attendees, includeTranscript, event));
    co_return co_await built;
}

QCoro::Task<MeetingDossier> MeetingStore::dossier(const CalEvent &forEvent) const
{
    const QDateTime start = forEvent.start;
    auto plan = DossierBuilder::planEvent(*this, forEvent);
    if (auto *meetingPlan = std::get_if<DossierBuilder::MeetingPlan>(&plan)) {
        QFuture<MeetingDossier> built = QtConcurrent::run(&DossierBuilder::buildMeeting, std::move(*meetingPlan));
        MeetingDossier dossier = co_await built;
        dossier.date = start;
        co_return dossier;
    }
    QFuture<MeetingDossier> built
        = QtConcurrent::run(&DossierBuilder::buildEvent, std::move(std::get<DossierBuilder::EventPlan>(plan)));
    co_return co_await built;
}

std::optional<QString> MeetingStore::noteContext(
    const QString &folder, const std::optional<QString> &project, int transcriptChars, int personalChars)
{
    return DossierBuilder::noteContext(folder, project, transcriptChars, personalChars);
}
