/*
 * Exercises the library's note, history, owner and quick-capture code against real notes and
 * reports what happened. momentsProbe() first reads the user's own library; the "memoria" and
 * "roundtrip" values stop there, before anything is copied. The other values go through
 * useScratchArchive(), which redirects the process to a private copy, and only then call a probe
 * that writes. Meetings have to be fetched from the store after that switch, since each carries
 * its own folder path. Whichever branch is taken ends the mode through finish().
 */
#include "app/diagnostics/CommandLineModes.h"

#include "Core/base/Clock.h"
#include "Core/base/Dates.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/Storage.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MemoryLine.h"
#include "app/diagnostics/QuickPanelProbe.h"
#include "app/diagnostics/RoundTrip.h"
#include "app/quicknote/QuickCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

namespace {

// The sample first name of the quick note and the owner probe.
const QString kSampleName = QStringLiteral("Giulia");

QString readText(const QString &path)
{
    return FileIO::textOrNone(path).value_or(QString());
}

QString oneLine(QString text)
{
    // The two-character break is matched first, so a carriage return with its line feed becomes
    // one space instead of two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    return text.replace(breaks, QStringLiteral(" "));
}

// Audio and large files stay behind: the writing probes read and write notes only.
bool worthCopying(const QFileInfo &file)
{
    static const QStringList audio = {QStringLiteral("m4a"),
        QStringLiteral("wav"),
        QStringLiteral("caf"),
        QStringLiteral("mp3"),
        QStringLiteral("aac"),
        QStringLiteral("flac"),
        QStringLiteral("ogg"),
        QStringLiteral("opus"),
        QStringLiteral("webm"),
        QStringLiteral("mp4"),
        QStringLiteral("mov")};
    // A file of exactly textLimit bytes is still copied, and the lower-cased suffix makes
    // "call.M4A" count as audio.
    return file.size() <= FileIO::textLimit && !audio.contains(file.suffix().toLower());
}

// Regular files and folders only; links are never followed out of the library.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Tested before the others because isDir() and isFile() answer for the target of a link.
        if (info.isSymLink())
            continue;
        // The part after the root is kept: with from "/a/rec", the file "/a/rec/m1/notes.md" goes
        // to "/m1/notes.md" under the new root. This needs from to be an absolute path without a
        // trailing slash, or the separator would be lost.
        const QString target = to + info.absoluteFilePath().mid(from.size());
        if (info.isDir())
            QDir().mkpath(target);
        else if (info.isFile() && worthCopying(info))
            QFile::copy(info.absoluteFilePath(), target);
    }
}

} // namespace

bool CommandLineModes::useScratchArchive()
{
    // The writing probes never touch the user's notes, note history, index or reminders: they
    // work on a private copy, and the process ends with them.
    auto scratch = std::make_unique<QTemporaryDir>();
    // Nothing has been redirected yet, so a failure here leaves the process as it was.
    if (!scratch->isValid())
        return false;
    const QString data = scratch->filePath(QStringLiteral("data"));
    const QString root = data + QStringLiteral("/Norvane/Recordings");
    // Both copies come before the redirection below, while Storage still names the user's folders;
    // afterwards the source could be the copy itself.
    copyTree(Storage::recordingsDirectory(), root);
    copyTree(Storage::appSupportDirectory() + QStringLiteral("/History"), data + QStringLiteral("/Norvane/History"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    Defaults::shared().setArgument(QStringLiteral("recordingsFolder"), root);
    // Reopened after both redirections, so that the shared index is looked up under the new
    // locations.
    MeetingIndex::reopenShared();
    store().setServices({});
    // From here the store's meetings carry folders inside the copy; one fetched earlier would
    // still point at the user's notes.
    store().reload();
    // QTemporaryDir removes its folder when destroyed, so it is handed to the object instead of
    // ending with this function.
    m_scratch = std::move(scratch);
    return true;
}

QCoro::Task<> CommandLineModes::momentsProbe(QString value)
{
    const QPointer<CommandLineModes> self(this);
    MeetingStore &library = store();
    library.reload();
    line(ReportOutput::banner(QStringLiteral("SONDA MOMENTI")));
    line(QStringLiteral("archivio: ")
        + QString(Storage::recordingsDirectory()).replace(QDir::homePath(), QStringLiteral("~")));
    line(QStringLiteral("note in archivio: %1").arg(library.meetings().size()));
    library.reloadActions();
    line(QStringLiteral("\n── la riga in Home ──"));
    const Clock &clock = m_services.clock ? *m_services.clock : Clock::shared();
    const QList<CalEvent> events = m_services.events ? m_services.events() : QList<CalEvent>();
    std::optional<MemoryLine::Line> memory = MemoryLine::todayWithAPast(library, events, clock.now());
    // A fallback: the last open promise is asked for only when the calendar gave no line.
    if (!memory)
        memory = MemoryLine::lastOpenPromise(library);
    if (!memory) {
        line(QStringLiteral("(nessuna memoria: comparirebbe la frase del giorno)"));
    } else {
        line(memory->text);
        QString target = QStringLiteral("  → clic: apre la nota ") + memory->meetingID;
        if (memory->file && memory->line)
            target += QStringLiteral(", sulla riga %1 di %2").arg(*memory->line).arg(*memory->file);
        line(target);
    }

    if (value == QLatin1String("memoria")) {
        finish(0);
        co_return;
    }
    if (value == QLatin1String("roundtrip")) {
        roundTripProbe();
        co_return;
    }
    // Every branch below writes, so a failed copy ends the mode before any of them can run.
    if (!useScratchArchive()) {
        line(QStringLiteral("❌ ") + tr("Copia di prova dell'archivio non riuscita."));
        finish(1);
        co_return;
    }
    if (value == QLatin1String("history")) {
        historyProbe();
        co_return;
    }
    if (value == QLatin1String("owner")) {
        ownerProbe();
        co_return;
    }
    // The default: an empty or unknown value ends up here too.
    QCoro::Task<> capture = quickCaptureProbe();
    co_await capture;
}

void CommandLineModes::historyProbe()
{
    MeetingStore &library = store();
    if (library.meetings().isEmpty()) {
        line(QStringLiteral("archivio vuoto"));
        finish(1);
        return;
    }
    const Meeting meeting = library.meetings().first();
    const QString file = meeting.folder + QStringLiteral("/notes.md");
    const QString original = readText(file);
    line(QStringLiteral("\n── la rete sotto la nota «") + meeting.title + QStringLiteral("» ──"));
    line(
        QStringLiteral("versioni prima: %1").arg(NoteHistory::versions(meeting.id, QStringLiteral("notes.md")).size()));
    line(QStringLiteral("la nota adesso è lunga %1 caratteri").arg(ReportOutput::characters(original)));
    (void)library.saveNotes(QStringLiteral("UNA MODIFICA A MANO\n\n") + original, meeting, false);
    (void)library.saveNotes(QStringLiteral("L'AI CI HA SCRITTO SOPRA, e il lavoro di prima non c'è più."),
        meeting,
        false);

    // Two saves have replaced the text in quick succession. The probe expects the original among
    // the versions, and the text in between to be merged away.
    QList<NoteHistory::Version> versions = NoteHistory::versions(meeting.id, QStringLiteral("notes.md"));
    line(QStringLiteral("\nversioni dopo due sovrascritture: %1").arg(versions.size()));
    bool originalKept = false;
    for (const NoteHistory::Version &version : versions) {
        // A version counts as the original only if its whole text is equal; the cut to 46
        // graphemes is for display alone and does not split a character.
        const QString text = readText(version.url);
        originalKept = originalKept || text == original;
        line(QStringLiteral("  · ") + NoteHistory::label(version.reason) + QStringLiteral(" — ")
            + oneLine(TextKit::graphemePrefix(text, 46)) + QStringLiteral("…"));
    }
    line(QString());
    line((originalKept ? QStringLiteral("✅") : QStringLiteral("❌"))
        + QStringLiteral(" la nota ORIGINALE è recuperabile: ") + ReportOutput::truth(originalKept));
    line(QStringLiteral("   (la versione intermedia NON c'è, ed è giusto: dentro i 5 minuti si accorpa)"));

    const QString beforeAI = readText(file);
    // writeText() replaces the file directly, so the snapshot has to be asked for first; the other
    // order would keep the new text instead of the old.
    NoteHistory::snapshotBeforeWriting(file, meeting.id, NoteHistory::Reason::ai, false);
    (void)FileIO::writeText(file, QStringLiteral("Nota rigenerata dall'AI."));
    versions = NoteHistory::versions(meeting.id, QStringLiteral("notes.md"));
    bool aiKept = false;
    QStringList reasons;
    for (const NoteHistory::Version &version : versions) {
        // Reason and text must both match, so a version kept by the earlier saves cannot pass for
        // the one made before the AI.
        aiKept = aiKept || (version.reason == NoteHistory::Reason::ai && readText(version.url) == beforeAI);
        reasons.append(NoteHistory::rawValue(version.reason));
    }
    line(QString());
    line((aiKept ? QStringLiteral("✅") : QStringLiteral("❌"))
        + QStringLiteral(" la versione PRIMA della rigenerazione AI è recuperabile: ") + ReportOutput::truth(aiKept));
    line(QStringLiteral("   versioni totali: %1 · motivi: ").arg(versions.size()) + reasons.join(QStringLiteral(", ")));
    finish(originalKept && aiKept ? 0 : 1);
}

void CommandLineModes::roundTripProbe()
{
    int checked = 0;
    int damaged = 0;
    for (const Meeting &meeting : store().meetings()) {
        for (const QString &name : {QStringLiteral("notes.md"), QStringLiteral("mynotes.md")}) {
            const std::optional<QString> text = FileIO::textOrNone(meeting.folder + u'/' + name);
            if (!text)
                continue;
            for (const QString &original : text->split(u'\n')) {
                // Lines that give no rebuilt form are not counted; the rest must come back
                // identical character by character, so even a lost space counts as damage.
                const std::optional<QString> rebuilt = RoundTrip::rebuild(original);
                if (!rebuilt)
                    continue;
                ++checked;
                if (*rebuilt == original)
                    continue;
                ++damaged;
                line(QStringLiteral("\n❌ LA RIGA CAMBIA — ") + meeting.title + QStringLiteral(" · ") + name);
                line(QStringLiteral("   prima: ") + original);
                line(QStringLiteral("   dopo:  ") + *rebuilt);
            }
        }
    }
    line(QString());
    line(QStringLiteral("%1 righe-azione controllate · %2 rovinate dal giro").arg(checked).arg(damaged));
    finish(damaged > 0 ? 1 : 0);
}

void CommandLineModes::ownerProbe()
{
    MeetingStore &library = store();
    // The actions loaded by momentsProbe() came from the user's library, so they are read again
    // from the copy.
    library.reloadActions();
    const QList<ActionItem> actions = library.actions();
    const auto open = std::find_if(actions.cbegin(), actions.cend(), [](const ActionItem &action) {
        return !action.done && action.owners.isEmpty();
    });
    if (open == actions.cend()) {
        line(QStringLiteral("nessuna azione senza responsabile in questo archivio"));
        finish(1);
        return;
    }
    const ActionItem action = *open;
    auto meetingOf = [&library](const QString &id) -> std::optional<Meeting> {
        for (const Meeting &meeting : library.meetings()) {
            if (meeting.id == id)
                return meeting;
        }
        return std::nullopt;
    };
    const std::optional<Meeting> meeting = meetingOf(action.meetingID);
    // Reads the file again on each call, so the three printed states show what is on disk.
    auto lineNow = [&] {
        if (!meeting)
            return QStringLiteral("(riga sparita!)");
        const QStringList lines = readText(meeting->folder + u'/' + action.file()).split(u'\n');
        // The line index counts from zero: in a file of three lines, 2 is the last one and 3 gives
        // the missing-line text.
        return action.line < lines.size() ? lines.at(action.line) : QStringLiteral("(riga sparita!)");
    };
    line(QStringLiteral("\n── assegnazione del responsabile ──"));
    line(QStringLiteral("file: %1 · riga %2").arg(action.file()).arg(action.line));
    line(QStringLiteral("PRIMA:  ") + lineNow());
    line(QStringLiteral("  testo mostrato nell'elenco: «") + action.body() + QStringLiteral("»"));
    if (const std::optional<Meeting> current = meetingOf(action.meetingID))
        (void)library.setOwnerOnLine(*current, action.file(), action.line, kSampleName); // the line shows the result
    line(QStringLiteral("DOPO:   ") + lineNow());

    std::optional<ActionItem> found;
    for (const ActionItem &item : library.actions()) {
        if (item.id() == action.id()) {
            found = item;
            break;
        }
    }
    // If the id no longer matches after the edit, a second search accepts an action at the same
    // line of the same meeting.
    if (!found) {
        for (const ActionItem &item : library.actions()) {
            if (item.meetingID == action.meetingID && item.line == action.line) {
                found = item;
                break;
            }
        }
    }
    line(QStringLiteral("  responsabile riletto: ")
        + (found && !found->owners.isEmpty() ? found->owners.first() : QStringLiteral("(nessuno)")));
    line(QStringLiteral("  testo mostrato nell'elenco: «") + (found ? found->body() : QStringLiteral("?"))
        + QStringLiteral("»"));
    // Passing none takes the name off again, using the position just re-read rather than the old
    // one.
    if (found) {
        if (const std::optional<Meeting> current = meetingOf(found->meetingID))
            (void)library.setOwnerOnLine(*current, found->file(), found->line, std::nullopt);
    }
    line(QStringLiteral("TOLTO:  ") + lineNow());
    // Status 0 tells that the probe ran to its end; whether the owner was written is for the
    // reader to judge from the lines.
    finish(0);
}

QCoro::Task<> CommandLineModes::quickCaptureProbe()
{
    const QPointer<CommandLineModes> self(this);
    MeetingStore &library = store();
    line(QStringLiteral("\n── appunto rapido (fuori dalla call) ──"));
    const QuickCapture::Services capture{.store = &library, .clock = m_services.clock};
    QuickCapture::save(QStringLiteral("Mandare il preventivo a ") + kSampleName + QStringLiteral(" entro venerdì"),
        false,
        capture);
    // Saved right after the first, so the printed mynotes.md shows whether both texts landed in
    // one note.
    QuickCapture::save(QStringLiteral("Secondo appunto, per vedere se si accodano"), false, capture);
    library.reload();
    if (library.meetings().isEmpty()) {
        line(QStringLiteral("❌ nessuna nota creata"));
    } else {
        const Meeting &newest = library.meetings().first();
        line(QStringLiteral("nota: «") + newest.title + QStringLiteral("»  (id ") + newest.id + u')');
        line(QStringLiteral("mynotes.md:\n") + readText(newest.folder + QStringLiteral("/mynotes.md")));
    }

    line(QStringLiteral("\n── la barra rapida ──"));
    QuickPanelProbe *panel = m_services.panel;
    auto frontmost = [panel] {
        const QString name = panel ? panel->frontmostApplication() : QString();
        return name.isEmpty() ? QStringLiteral("?") : name;
    };
    // Hiding the application first lets another one come to the front, so the comparison can show
    // whether the panel takes that place.
    if (panel)
        panel->hideApplication();
    // The window system handles hiding and showing asynchronously, so the state is read only after
    // a pause.
    co_await QCoro::sleepFor(m_services.panelWait);
    if (!self)
        co_return;
    const QString before = frontmost();
    if (panel)
        panel->showPanel();
    co_await QCoro::sleepFor(m_services.panelWait);
    if (!self)
        co_return;
    // With no panel this is false, and the two checks below test it first, so the null pointer is
    // not followed.
    const bool visible = panel && panel->panelVisible();
    const QString after = frontmost();
    line(QStringLiteral("app in primo piano PRIMA: ") + before);
    line(QStringLiteral("app in primo piano DOPO:  ") + after + QStringLiteral("   ← deve NON essere Norvane"));
    line(QStringLiteral("pannello visibile: ") + ReportOutput::truth(visible));
    line(QStringLiteral("pannello key (riceve i tasti): ") + ReportOutput::truth(visible && panel->panelIsKey()));
    line(QStringLiteral("first responder è il campo: ") + ReportOutput::truth(visible && panel->inputHasFocus()));
    if (panel)
        panel->closePanel();
    finish(0);
}
