/*
 * Gathers the texts about a meeting or calendar event into titled sections within a length budget.
 * Planning comes first and is the part that queries the store; building then works from the plan
 * and reads the files. A meeting's own texts are measured and cut first, and what they leave is
 * spent in turn on project context, attachments and previous calls, each helper lowering the same
 * budget by reference. noteContext() is a separate, smaller path that returns one plain string.
 * Lengths are counted in graphemes, not in QString units.
 */
#include "Core/store/DossierBuilder.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/documents/AttachmentFolder.h"
#include "Core/files/documents/AttachmentText.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/ProjectFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using TextKit::graphemeCount;

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(MeetingDossier)
};

// A file that cannot be read gives the same empty text as a blank one, so the callers simply leave
// its section out.
QString trimmedFile(const QString &path)
{
    const FileIO::TextRead read = FileIO::readText(path);
    return read.ok() ? TextKit::trimWhitespaceAndNewlines(read.text) : QString();
}

// A stored synthesis that is blank after trimming counts as none, which avoids a heading with
// nothing under it.
std::optional<QString> synthesisText(const QString &project)
{
    const ProjectFiles::Syntheses syntheses = ProjectFiles::readSyntheses();
    const auto found = syntheses.constFind(project);
    if (found == syntheses.constEnd())
        return std::nullopt;
    QString text = TextKit::trimWhitespaceAndNewlines(found->text);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The synthesis goes in whole or not at all, and only if strictly shorter than the budget: with
// 500 left, 499 graphemes fit and 500 do not. The known names are added either way.
void addProjectContext(
    MeetingDossier &dossier, const std::optional<QString> &project, const QStringList &knownNames, int &budget)
{
    if (!project || project->isEmpty())
        return;
    if (const auto synthesis = synthesisText(*project)) {
        const int length = graphemeCount(*synthesis);
        if (length < budget) {
            budget -= length;
            dossier.sections.append({u"Il progetto «"_qs + *project + u"» in sintesi"_qs, *synthesis});
            dossier.sources.append(Texts::tr("la sintesi del progetto"));
        }
    }
    if (!knownNames.isEmpty()) {
        const QString joined = knownNames.join(u", "_qs);
        budget -= graphemeCount(joined); // may go below zero: the names always go in
        dossier.sections.append({u"Nomi e termini di questo progetto (grafia corretta)"_qs, joined});
    }
}

QString bulletList(const QStringList &names)
{
    QStringList lines;
    for (const QString &name : names)
        lines.append(u"- "_qs + name);
    return lines.join(u'\n');
}

// The attachments section, not yet added: it goes in after the personal notes.
std::optional<MeetingDossier::Section> collectAttachments(const Meeting &meeting, MeetingDossier &dossier, int &budget)
{
    const QStringList files = AttachmentFolder::list(meeting.folder);
    if (files.isEmpty())
        return std::nullopt;
    // Attachments have their own ceiling within the shared budget. Both are lowered by the same
    // amounts below, so room never exceeds budget; it starts negative if the known names overdrew
    // the budget.
    int room = std::min(budget, MeetingDossier::attachmentsRoom);
    QString body;
    int included = 0;
    QStringList unreadable;
    QStringList leftOut;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        const std::optional<QString> text = AttachmentText::text(file);
        if (!text) {
            unreadable.append(name);
        } else if (room > MeetingDossier::attachmentMinimumRoom) {
            // The sizes compared are QString units of the same text, which is enough to tell that
            // something was cut. The notice is added after cutting to room, so room can end below
            // zero; later readable files are then listed by name as left out.
            QString taken = TextKit::graphemePrefix(*text, room);
            if (taken.size() < text->size())
                taken += u"\n[…il resto di questo documento non è incluso: se la risposta dipende da questa parte, "
                         u"dillo invece di dedurla]"_qs;
            const int length = graphemeCount(taken);
            room -= length;
            budget -= length;
            // Counts just the files whose text went in, so the sources do not claim documents that
            // are merely named.
            ++included;
            body += u"### Allegato: "_qs + name + u'\n' + taken + u"\n\n"_qs;
        } else {
            leftOut.append(name);
        }
    }
    if (!unreadable.isEmpty()) {
        body += u"### Allegati di cui non so leggere il testo (immagini o formati non testuali)\n"_qs
            + bulletList(unreadable) + u'\n';
    }
    if (!leftOut.isEmpty()) {
        body += u"### Allegati non inclusi qui per mancanza di spazio (il testo esiste)\n"_qs + bulletList(leftOut)
            + u"\nSe la domanda riguarda uno di questi documenti, dillo: non li hai davanti.\n"_qs;
    }
    if (included == 1)
        dossier.sources.append(Texts::tr("1 allegato"));
    else if (included > 1)
        dossier.sources.append(Texts::tr("%n allegati", nullptr, included));
    if (body.isEmpty())
        return std::nullopt;
    return MeetingDossier::Section{u"Allegati di questa riunione"_qs, body};
}

void addPreviousCalls(MeetingDossier &dossier, const QList<Meeting> &related, int &budget)
{
    if (budget <= MeetingDossier::previousCallsMinimumBudget || related.isEmpty())
        return;
    // An equal share per meeting, capped: a budget of 6,000 over three meetings gives 2,000 each,
    // or the cap if that is lower. The early return for an empty list also keeps this from
    // dividing by zero.
    const int share = std::min(budget / int(related.size()), MeetingDossier::previousCallShare);
    QStringList blocks;
    for (const Meeting &meeting : related) {
        QString text;
        const FileIO::TextRead notes = FileIO::readText(meeting.folder + u"/notes.md"_qs);
        // An empty note falls through to the transcript. With neither, the meeting still appears
        // with its title and date, so the count given in the sources matches the blocks.
        if (notes.ok() && !notes.text.isEmpty()) {
            text = notes.text;
        } else if (const FileIO::TextRead transcript = FileIO::readText(meeting.folder + u"/transcript.txt"_qs);
                   transcript.ok()) {
            text = transcript.text;
        }
        blocks.append(u"### "_qs + meeting.title + u" — "_qs + MeetingStore::dateFormatter(meeting.date) + u'\n'
            + TextKit::graphemePrefix(text, share));
    }
    const QString joined = blocks.join(u"\n\n"_qs);
    // The headings come on top of the shares, so this can take the budget below zero; both
    // builders call this helper last and do not read the budget afterwards.
    budget -= graphemeCount(joined);
    dossier.sections.append({u"Riunioni precedenti collegate"_qs, joined});
    dossier.sources.append(related.size() == 1 ? Texts::tr("1 riunione precedente")
                                               : Texts::tr("%n riunioni precedenti", nullptr, int(related.size())));
}

} // namespace

namespace DossierBuilder {

// Takes from the store what buildMeeting() needs, so that building can run from the plan without a
// store. Names are looked up only for a meeting that has a project.
MeetingPlan planMeeting(const MeetingStore &store,
    const Meeting &meeting,
    const QStringList &attendees,
    bool includeTranscript,
    const std::optional<CalEvent> &event)
{
    MeetingPlan plan{meeting, attendees, includeTranscript, event, {}, {}};
    if (meeting.folderName && !meeting.folderName->isEmpty())
        plan.knownNames = store.knownNames(meeting.folderName);
    plan.related = store.relatedMeetings(meeting.title, std::nullopt, meeting.id, MeetingDossier::previousCallsLimit);
    return plan;
}

// An event that already has a recording is planned as that meeting, using the first one the store
// returns and no transcript. Otherwise the result is an EventPlan, and callers must handle both
// alternatives.
std::variant<MeetingPlan, EventPlan> planEvent(const MeetingStore &store, const CalEvent &event)
{
    const QList<Meeting> recorded = store.meetings(event.id);
    if (!recorded.isEmpty())
        return planMeeting(store, recorded.first(), event.attendees, false, event);
    EventPlan plan{event, std::nullopt, {}, {}};
    plan.related = store.relatedMeetings(event.title, event.id, std::nullopt, MeetingDossier::previousCallsLimit);
    // With no recording there is no meeting to take a project from, so it is derived from the
    // related ones and may stay empty.
    plan.project = MeetingDossier::commonFolder(plan.related);
    if (plan.project)
        plan.knownNames = store.knownNames(plan.project);
    return plan;
}

MeetingDossier buildMeeting(const MeetingPlan &plan)
{
    const Meeting &meeting = plan.meeting;
    MeetingDossier dossier;
    dossier.title = meeting.title;
    dossier.date = meeting.date;
    dossier.project = meeting.folderName;
    dossier.attendees = plan.attendees;
    dossier.mode = MeetingDossier::modeFor(plan.event, meeting);

    QString personal = trimmedFile(meeting.folder + u"/mynotes.md"_qs);
    QString aiNote = trimmedFile(meeting.folder + u"/notes.md"_qs);
    QString transcript = plan.includeTranscript ? trimmedFile(meeting.folder + u"/transcript.txt"_qs) : QString();

    const int limit = MeetingDossier::ownTextsBudget;
    int personalLength = graphemeCount(personal);
    int aiLength = graphemeCount(aiNote);
    int transcriptLength = graphemeCount(transcript);
    bool personalClipped = false;
    auto total = [&] { return personalLength + aiLength + transcriptLength; };
    // Texts give way in a fixed order: the AI note is dropped whole, then the transcript is
    // clipped, then the personal notes. Say the limit were 100 with notes 30, AI note 20 and
    // transcript 90: 140 drops the AI note, 120 is still too much, and the transcript is clipped
    // to 70 or to its floor if that is higher.
    if (total() > limit) {
        aiNote.clear();
        aiLength = 0;
    }
    if (total() > limit) {
        // The floor keeps part of the transcript even when long personal notes would take the
        // whole limit; the next step then shortens the notes instead.
        transcript = MeetingDossier::clipped(transcript,
            std::max(MeetingDossier::transcriptFloor, limit - personalLength),
            u"della trascrizione"_qs);
        const int clippedLength = graphemeCount(transcript);
        // A changed length is the sign that text was cut; the flag later selects the "partial"
        // heading and source label.
        dossier.transcriptClipped = clippedLength != transcriptLength;
        transcriptLength = clippedLength;
    }
    // Reaching this branch means the first step already ran, so aiLength is 0 here.
    if (total() > limit) {
        personal = MeetingDossier::clipped(personal,
            std::max(0, limit - transcriptLength - aiLength),
            u"dei tuoi appunti"_qs);
        const int clippedLength = graphemeCount(personal);
        personalClipped = clippedLength != personalLength;
        personalLength = clippedLength;
    }
    int budget = std::max(0, limit - total());

    // The order of these calls decides who gets the remaining budget first. It is not quite the
    // order of the sections: attachments are charged before previous calls but added after the
    // personal notes.
    addProjectContext(dossier, meeting.folderName, plan.knownNames, budget);
    const std::optional<MeetingDossier::Section> attachments = collectAttachments(meeting, dossier, budget);
    addPreviousCalls(dossier, plan.related, budget);

    if (!personal.isEmpty()) {
        dossier.sections.append({personalClipped ? u"I tuoi appunti su questa riunione (parziali: inizio e fine)"_qs
                                                 : u"I tuoi appunti su questa riunione"_qs,
            personal});
        dossier.sources.append(personalClipped ? Texts::tr("i tuoi appunti (in parte)") : Texts::tr("i tuoi appunti"));
    }
    if (attachments)
        dossier.sections.append(*attachments);
    if (!aiNote.isEmpty())
        dossier.sections.append({u"Nota generata dall'AI per questa riunione"_qs, aiNote});
    if (!transcript.isEmpty()) {
        dossier.sections.append(
            {dossier.transcriptClipped ? u"Trascrizione di questa riunione (parziale: inizio e fine)"_qs
                                       : u"Trascrizione di questa riunione"_qs,
                transcript});
        // Set only when transcript text really went in, not merely because the plan asked for it.
        dossier.hasTranscript = true;
        dossier.sources.append(
            dossier.transcriptClipped ? Texts::tr("la trascrizione (in parte)") : Texts::tr("la trascrizione"));
    }
    return dossier;
}

// An event without a recording has no texts of its own, so the full budget goes to project context
// and previous calls.
MeetingDossier buildEvent(const EventPlan &plan)
{
    MeetingDossier dossier;
    dossier.title = plan.event.title;
    dossier.date = plan.event.start;
    dossier.project = plan.project;
    dossier.attendees = plan.event.attendees;
    dossier.mode = MeetingDossier::modeFor(plan.event, std::nullopt);
    int budget = MeetingDossier::ownTextsBudget;
    addProjectContext(dossier, plan.project, plan.knownNames, budget);
    addPreviousCalls(dossier, plan.related, budget);
    return dossier;
}

std::optional<QString> noteContext(
    const QString &folder, const std::optional<QString> &project, int transcriptChars, int personalChars)
{
    // What the transcript and personal notes leave of 50,000: 40,000 and 5,000 leave 5,000, while
    // 45,000 and 4,500 leave 500, which is refused as too little. The next step caps the rest, so
    // 10,000 and 2,000 leave 38,000 but give 12,000.
    const int room = 50'000 - transcriptChars - personalChars;
    if (room <= 500)
        return std::nullopt;
    int budget = std::min(room, 12'000);
    QString out;
    if (project && !project->isEmpty()) {
        if (const auto synthesis = synthesisText(*project)) {
            const int length = graphemeCount(*synthesis);
            if (length < budget) {
                budget -= length;
                out += u"## Il progetto «"_qs + *project + u"» in sintesi\n"_qs + *synthesis + u"\n\n"_qs;
            }
        }
    }
    for (const QString &file : AttachmentFolder::list(folder)) {
        // Stops at the first file that finds too little room, and later files are not mentioned. A
        // cut document's notice is charged as well, so the budget can be negative here.
        if (budget < 601)
            break;
        const std::optional<QString> text = AttachmentText::text(file);
        // Unlike the dossier's attachments section, files without readable text are skipped
        // silently.
        if (!text)
            continue;
        QString taken = TextKit::graphemePrefix(*text, budget);
        if (taken.size() < text->size())
            taken += u"\n[…il resto di questo documento non è incluso]"_qs;
        budget -= graphemeCount(taken);
        out += u"## Documento allegato: "_qs + QFileInfo(file).fileName() + u'\n' + taken + u"\n\n"_qs;
    }
    out = TextKit::trimWhitespaceAndNewlines(out);
    // Nothing was added, so the caller gets no context rather than an empty string.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace DossierBuilder
