/*
 * Prints what the AI would be given for one meeting, and for notes and briefs also what it
 * answers. Each dump finds its meeting, gathers the material, prints figures about it and then
 * either shows the dossier text or sends a prompt through printReply(). meetingToDump() and
 * keyToDump() report their own failure and end the mode, so a caller that gets none just returns.
 * Local figures are printed before the key is asked for, so they appear even with no AI
 * configured. After a suspension the code checks that the object still exists before using it.
 */
#include "app/diagnostics/CommandLineModes.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/AIService.h"
#include "Core/ai/NoteTemplate.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/MomentsStore.h"
#include "Core/store/MeetingDossier.h"
#include "Core/store/MeetingStore.h"

#include <QPointer>

#include <algorithm>

namespace {

// The detail directive of the note dump: the standard level, whatever the user chose.
const QString kStandardDetail = QStringLiteral(
    "\n\nLIVELLO DI DETTAGLIO: standard. Riporta TUTTI i punti rilevanti, non solo i principali. Espandi le "
    "sezioni quanto serve e non tralasciare decisioni, cifre, nomi, scadenze o azioni citati nella trascrizione. "
    "Le indicazioni di lunghezza nella struttura sono solo indicative: privilegia la completezza.");

// A file that gives no text reads as empty, so a note without mynotes.md simply lacks that part of
// the prompt.
QString readText(const QString &path)
{
    return FileIO::textOrNone(path).value_or(QString());
}

} // namespace

QCoro::Task<> CommandLineModes::dumpNote(QString value)
{
    const std::optional<Meeting> found = meetingToDump(value);
    if (!found)
        co_return;
    const Meeting meeting = *found;
    const QString transcript = readText(meeting.folder + QStringLiteral("/transcript.txt"));
    const QString personal = readText(meeting.folder + QStringLiteral("/mynotes.md"));
    const std::optional<QString> context = MeetingStore::noteContext(meeting.folder,
        meeting.folderName,
        ReportOutput::characters(transcript),
        ReportOutput::characters(personal));
    const std::optional<QString> highlights = MomentsStore::highlightBlock(meeting.folder);
    const QList<Moment> moments = MomentsStore::load(meeting.folder);

    line(ReportOutput::banner(QStringLiteral("NOTA — ") + meeting.title));
    line(QStringLiteral("trascrizione: %1 caratteri · materiale di contesto: %2")
             .arg(ReportOutput::characters(transcript))
             .arg(context ? ReportOutput::characters(*context) : 0));
    // The count covers the loaded moments, while the characters measure the block built for the
    // prompt, which may be absent.
    QString momentsLine = QStringLiteral("momenti evidenziati: %1").arg(moments.size());
    if (highlights)
        momentsLine += QStringLiteral(" (%1 caratteri nel prompt)").arg(ReportOutput::characters(*highlights));
    line(momentsLine);

    const std::optional<QString> key = keyToDump();
    if (!key)
        co_return;
    // Trimming first makes whitespace-only material count as none: it then adds neither a
    // directive to the system prompt nor a section to the user prompt.
    const QString contextText = TextKit::trimWhitespaceAndNewlines(context.value_or(QString()));
    const QString highlightText = TextKit::trimWhitespaceAndNewlines(highlights.value_or(QString()));

    QString system = NoteTemplate::generale().systemPrompt() + kStandardDetail + AIService::aiLanguageDirective()
        + profileDirective(false) + AIService::knownNamesDirective(store().knownNames(meeting.folderName))
        + AIService::dateDirective(meeting.date) + AIService::meetingContextDirective(meeting.title, meeting.folderName)
        + AIService::ownerNamingDirective() + AIService::confidencesDirective();
    // Each directive depends on the same test as its section further down, so the model is not
    // told about material it did not get.
    if (!highlightText.isEmpty())
        system += AIService::highlightsDirective();
    if (!contextText.isEmpty())
        system += AIService::attachedContextDirective();

    QString user = QStringLiteral("Ecco la trascrizione di ") + meeting.title
        + QStringLiteral(" da trasformare in note:\n\n") + transcript;
    // Blankness is only tested here; the personal notes go in untrimmed, as the user wrote them.
    if (!TextKit::isBlank(personal))
        user += QStringLiteral("\n\n---\nNote personali dell'utente (importanti, integrale):\n") + personal;
    if (!highlightText.isEmpty())
        user += QStringLiteral(
                    "\n\n---\nMomenti evidenziati dall'utente durante la call (li ha segnati LUI, in diretta):\n")
            + highlightText;
    if (!contextText.isEmpty())
        user += QStringLiteral(
                    "\n\n---\nMateriale di contesto (NON è stato detto in call: serve solo a capire i riferimenti):\n")
            + contextText;

    co_await printReply(*key, system, user, QStringLiteral("la nota"), true);
}

QCoro::Task<> CommandLineModes::dumpDossier(QString value)
{
    const QPointer<CommandLineModes> self(this);
    store().reload();
    const QString lowered = value.toLower();
    // Both words are matched in any case and taken before the search, so neither can name a note
    // here.
    if (lowered == QLatin1String("elenco") || lowered == QLatin1String("list")) {
        QList<Meeting> meetings = store().meetings();
        line(QStringLiteral("Note (%1):").arg(meetings.size()));
        // The sort works on a local copy, newest first; notes with equal dates keep the order the
        // store gave them.
        std::stable_sort(meetings.begin(), meetings.end(), [](const Meeting &a, const Meeting &b) {
            return a.date > b.date;
        });
        for (const Meeting &meeting : meetings) {
            QString row = QStringLiteral("  ") + meeting.id + QStringLiteral("  ") + meeting.title;
            if (const qsizetype attached = MeetingStore::attachments(meeting).size(); attached > 0)
                row += QStringLiteral("  [%1 allegati]").arg(attached);
            line(row);
        }
        finish(0);
        co_return;
    }
    // Part of an id is accepted too, unlike in the other dumps, which fits the list above, where
    // ids are printed.
    const std::optional<Meeting> found = findMeeting(store().meetings(), value, true);
    if (!found) {
        line(QStringLiteral("Nessuna nota trovata per «") + value + QStringLiteral("». Prova: -dossierDump elenco"));
        finish(1);
        co_return;
    }
    const Meeting meeting = *found;
    QCoro::Task<MeetingDossier> building = store().dossier(meeting, {}, true, std::nullopt);
    const MeetingDossier dossier = co_await building;
    if (!self)
        co_return;
    line(ReportOutput::banner(QStringLiteral("DOSSIER — ") + meeting.title));
    line(QStringLiteral("progetto: ") + meeting.folderName.value_or(QStringLiteral("—")));
    line(QStringLiteral("materiale: ")
        + (dossier.sources.isEmpty() ? QStringLiteral("solo il titolo") : dossier.sources.join(QStringLiteral(" · "))));
    line(QStringLiteral("sezioni:"));
    for (const MeetingDossier::Section &section : dossier.sections)
        line(QStringLiteral("  · %1 — %2 caratteri").arg(section.title).arg(ReportOutput::characters(section.body)));
    const QString text = dossier.text();
    const qsizetype size = ReportOutput::characters(text);
    line(QStringLiteral("caratteri: %1 (tetto %2)").arg(size).arg(dossierCeiling));
    // The ceiling is only compared, nothing is cut: 50000 characters pass without a warning, 50001
    // print it, and the full text follows either way.
    if (size > dossierCeiling)
        line(QStringLiteral("⚠️ oltre il tetto: la trascrizione da sola supera il budget"));
    line(ReportOutput::rule(QStringLiteral("quello che l'AI riceve")));
    line(text);
    finish(0);
}

QCoro::Task<> CommandLineModes::dumpBrief(QString value)
{
    const QPointer<CommandLineModes> self(this);
    const std::optional<Meeting> found = meetingToDump(value);
    if (!found)
        co_return;
    const Meeting meeting = *found;
    // The intent comes from a second option, which starts no mode by itself.
    const QString intent = m_options.string(QStringLiteral("intent")).value_or(QString());
    QCoro::Task<MeetingDossier> building = store().dossier(meeting, {}, false, std::nullopt);
    MeetingDossier dossier = co_await building;
    if (!self)
        co_return;
    // Prepended before text() is taken, so that the printed size and the prompt are both made from
    // the dossier with the intent in it; the sources stay unchanged.
    if (!intent.isEmpty())
        dossier.sections.prepend({.title = QStringLiteral("Di cosa l'utente vuole parlare"), .body = intent});

    line(ReportOutput::banner(QStringLiteral("BRIEF — ") + meeting.title));
    line(QStringLiteral("intenzione: ") + (intent.isEmpty() ? QStringLiteral("(nessuna)") : intent));
    const QString text = dossier.text();
    line(QStringLiteral("dossier: %1 caratteri · ").arg(ReportOutput::characters(text))
        + dossier.sources.join(QStringLiteral(" · ")));

    const std::optional<QString> key = keyToDump();
    if (!key)
        co_return;
    // An empty intent becomes none, so an option given as an empty string acts like one left out.
    const QString system = AIService::briefSystemPrompt()
        + AIService::briefIntentDirective(intent.isEmpty() ? std::nullopt : std::optional<QString>(intent))
        + AIService::aiLanguageDirective() + profileDirective(true);
    const QString user = QStringLiteral("Dossier della riunione da preparare:\n\n") + text;
    co_await printReply(*key, system, user, QStringLiteral("il brief"), false);
}

std::optional<Meeting> CommandLineModes::meetingToDump(const QString &value)
{
    store().reload();
    // Passing false leaves out partial ids: here an id has to be complete, while part of a title
    // is enough.
    std::optional<Meeting> found = findMeeting(store().meetings(), value, false);
    if (!found) {
        line(QStringLiteral("Nessuna nota per «") + value + QStringLiteral("»."));
        finish(1);
    }
    return found;
}

std::optional<QString> CommandLineModes::keyToDump()
{
    std::optional<QString> key = ai().keyForCurrentProvider();
    if (!key) {
        line(QStringLiteral("AI non configurata."));
        finish(1);
    }
    return key;
}

// The strings are taken by value because the coroutine frame has to keep them until the reply
// arrives; references could outlive the caller's locals.
QCoro::Task<> CommandLineModes::printReply(
    QString key, QString system, QString user, QString rule, bool marksTruncation)
{
    const QPointer<CommandLineModes> self(this);
    // Held in the frame, since the call started on it is still running while this coroutine is
    // suspended.
    AIService client = service();
    QCoro::Task<AIService::Result> call = client.reply(ai().provider(), ai().model(), key, system, user);
    const AIService::Result reply = co_await call;
    if (!self)
        co_return;
    if (!reply) {
        line(QStringLiteral("❌ ") + reply.error().message());
        finish(1);
        co_return;
    }
    // Only the note dump asks for the truncation mark, so a brief cut short prints the plain rule.
    line(ReportOutput::rule(rule)
        + (marksTruncation && reply->truncated ? QStringLiteral(" ⚠️ TRONCATA") : QString()));
    line(reply->text);
    finish(0);
}
