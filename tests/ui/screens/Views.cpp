/*
 * Builds the ordered list of screens to picture: each row pairs a QML source and a size with an
 * optional fixture and properties. The fixtures write meeting folders, set preferences or put fake
 * recorders, clocks and a loopback server behind the application's shared objects, and those that
 * write meetings reload the shared store afterwards. As they leave their work in place, the list
 * runs from views that want an empty library to those that replace shared objects or move the
 * notes folder. The worlds of fakes are function statics, because the shared objects keep pointing
 * into them.
 */
#include "tests/ui/screens/ScreenView.h"

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
#include "Core/recorder/AppExclusions.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/store/DeletedTodo.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncConflicts.h"
#include "app/quicknote/QuickNotePanel.h"
#include "maintenance/MailtoLink.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ManualTimers.h"
#include "tests/ui/notes/gallery/NotesFixtures.h"
#include "tests/ui/screens/AcrossScreens.h"
#include "tests/ui/screens/FailureScreens.h"
#include "tests/ui/screens/LiveRecorderScript.h"
#include "tests/ui/screens/MaintenanceScreens.h"
#include "tests/ui/screens/SidebarScreens.h"
#include "tests/ui/screens/StorageScreens.h"
#include "tests/ui/screens/SyncScreens.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// A statically linked QML module registers its types through a plugin class that nothing else
// refers to. The macro makes that reference, so the linker keeps the plugin and the engine can
// find the module.
Q_IMPORT_QML_PLUGIN(Norvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_QuickNotePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)

namespace {

// A build with a support address that takes mail (this one's is on ".invalid").
void withSupportAddress()
{
    MailtoLink::setSupportAddressForTests(QStringLiteral("supporto@example.org"));
}

// Three meetings in the archive: a published one of a project with brief and attachments,
// a private one with a long title, and one whose note has no opening line.
void fixtureMeetings()
{
    // Asked on each call and not kept, because pagesLibrary() and the storage fixtures change the
    // folder preference. The relative ids below are resolved against this root.
    const QDir root(Storage::recordingsDirectory());
    // The meta text goes to disk as given, so each caller must pass a complete JSON object.
    auto meeting = [&](const QString &id, const QString &meta, const QString &notes) {
        // The folder comes first, so the two files have somewhere to go. mkpath also succeeds on a
        // folder that is already there, so several views can run this fixture one after the other.
        root.mkpath(id);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")), meta);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")), notes);
    };
    // 245 seconds is 4 minutes and 5 seconds. The note has a heading and a quotation before its
    // first list item, so an excerpt has to get past both and then cope with bold markers, a long
    // line and an emoji that takes two UTF-16 units.
    meeting(QStringLiteral("2026-03-03_10-00-00"),
        QStringLiteral(
            R"({"title":"Riunione budget Q2","folder":"Acme","duration":245,"publishedURL":"https://x.example/p#k"})"),
        QStringLiteral(
            "# Riunione budget Q2\n\n> citazione\n- **Decisione** presa sul budget del secondo trimestre, con "
            "il taglio delle trasferte e un nuovo fornitore per il magazzino di Verona 🚚\n"));
    (void)FileIO::writeText(root.filePath(QStringLiteral("2026-03-03_10-00-00/mynotes.md")),
        QStringLiteral("## Brief pre-meeting\n"));
    // The meeting folder exists by now, so this only adds the subfolder. The attachment holds a
    // single letter: its name and its presence are what the page needs, it is no real PDF.
    root.mkpath(QStringLiteral("2026-03-03_10-00-00/attachments"));
    (void)FileIO::writeText(root.filePath(QStringLiteral("2026-03-03_10-00-00/attachments/offerta.pdf")),
        QStringLiteral("x"));
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, so this duration needs the hours too.
    // Without a folder key the meeting belongs to no project. The note's first line is a very
    // short list item; the sentence with some content is on the second.
    meeting(QStringLiteral("2026-03-02_15-30-00"),
        QStringLiteral(
            R"({"title":"Sincronizzazione settimanale del team prodotto con i responsabili di tutte le aree","duration":3725})"),
        QStringLiteral("1) Ok\nAnna presenta la roadmap e chiede chi segue la migrazione dei clienti.\n"));
    // The bare case: no duration in the meta file and nothing in the note but its heading.
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral(R"({"title":"Debrief con Nicolò","folder":"Beta"})"),
        QStringLiteral("# Solo un titolo\n"));
    // Once, after all the files are written, so that the shared store picks up the three folders
    // together.
    MeetingStore::shared().reload();
}

// A meeting with a long AI note, personal notes and a transcript; a prepared note without one.
void fixtureMeetingPages()
{
    // The five folders written here differ mainly in which files they hold: notes, personal notes,
    // transcript, moments or audio. Adding or leaving out one of these files changes the state of
    // the meeting that a page shows.
    const QDir root(Storage::recordingsDirectory());
    const QString page = QStringLiteral("2026-03-04_11-00-00");
    root.mkpath(page);
    // The loop and the actions are appended to this one string, which is written only when it is
    // complete.
    QString note = QStringLiteral("# Revisione trimestrale con il fornitore di Verona\n\n## Sintesi\n");
    // Counts from 1, so the items read Punto 1 to Punto 40 and make this the long note of the set.
    for (int i = 1; i <= 40; ++i)
        note += QStringLiteral("- Punto %1: consegne del magazzino, tempi e costi del trasporto rivisti con Anna\n")
                    .arg(i);
    // One open action with a day and month, and one ticked action without a date, so both states
    // of the checkbox appear.
    note += QStringLiteral(
        "\n## Azioni\n- [ ] Mandare il verbale a Marco 📅 12/03\n- [x] Chiedere l'offerta aggiornata\n");
    (void)FileIO::writeText(root.filePath(page + QStringLiteral("/meta.json")),
        QStringLiteral(
            R"({"title":"Revisione trimestrale con il fornitore di Verona","folder":"Acme","duration":3725,"publishedURL":"https://x.example/p#k"})"));
    (void)FileIO::writeText(root.filePath(page + QStringLiteral("/notes.md")), note);
    (void)FileIO::writeText(root.filePath(page + QStringLiteral("/mynotes.md")),
        QStringLiteral("Chiedere dei ritardi di febbraio.\n"));
    (void)FileIO::writeText(root.filePath(page + QStringLiteral("/transcript.txt")),
        QStringLiteral("Anna presenta i numeri del trimestre.\n"));
    // No notes.md and no transcript: a title and personal notes alone make this a meeting prepared
    // beforehand.
    const QString draft = QStringLiteral("2026-03-05_15-00-00");
    root.mkpath(draft);
    (void)FileIO::writeText(root.filePath(draft + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Colloquio con Nicolò"})"));
    (void)FileIO::writeText(root.filePath(draft + QStringLiteral("/mynotes.md")),
        QStringLiteral("## Di cosa parlerò\n\nIl piano ferie.\n"));
    // The reverse of the draft: a transcript and one moment at 95 seconds (1:35), but no note of
    // either kind. The last write of this group goes back to the long meeting and gives it two
    // moments, 1:35 and 30:30 (1830 seconds), both inside its 3725 seconds.
    const QString brief = QStringLiteral("2026-03-06_09-00-00");
    root.mkpath(brief);
    (void)FileIO::writeText(root.filePath(brief + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Prova"})"));
    (void)FileIO::writeText(root.filePath(brief + QStringLiteral("/transcript.txt")),
        QStringLiteral("Pronto, mi senti?\n"));
    (void)FileIO::writeText(root.filePath(brief + QStringLiteral("/moments.json")), QStringLiteral(R"([{"at":95}])"));
    (void)FileIO::writeText(root.filePath(page + QStringLiteral("/moments.json")),
        QStringLiteral(R"([{"at":95},{"at":1830}])"));
    // A recording whose transcription never ran: the audio and nothing else.
    const QString untranscribed = QStringLiteral("2026-03-08_09-00-00");
    // The audio written here is 44 bytes, the letters RIFF and 40 zeros: as long as a plain WAV
    // header, with no samples after it. The 1500 seconds (25 minutes) therefore come from the meta
    // file alone.
    root.mkpath(untranscribed);
    (void)FileIO::writeText(root.filePath(untranscribed + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Riunione di reparto","duration":1500})"));
    (void)FileIO::writeData(root.filePath(untranscribed + QStringLiteral("/mixed_16k.wav")),
        QByteArray("RIFF") + QByteArray(40, '\0'));
    // Published, then its note edited: the shared copy is out of date.
    const QString shared = QStringLiteral("2026-03-07_10-00-00");
    // The publishing fields go together: id, address and key describe the shared copy, while the
    // hash is a literal and not computed from the notes written below. The two raw literals are
    // joined into one JSON object, so the comma that ends the first must stay.
    root.mkpath(shared);
    (void)FileIO::writeText(root.filePath(shared + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Piano di lancio","duration":1510,"publishedId":"p1",)"
                       R"("publishedURL":"https://x.example/p/p1#k","publishedKey":"k","publishedHash":"0"})"));
    (void)FileIO::writeText(root.filePath(shared + QStringLiteral("/notes.md")),
        QStringLiteral("# Piano di lancio\n\n- Data di uscita confermata al 14 aprile\n- Marco prepara la demo\n"));
    (void)FileIO::writeText(root.filePath(shared + QStringLiteral("/transcript.txt")),
        QStringLiteral("Marco: la demo è quasi pronta.\n"));
    // fixtureTranscripts() and fixtureAttachments() start from this function, add folders of their
    // own and then reload once more.
    MeetingStore::shared().reload();
}

// Two recorded meetings for the transcript tab: timed segments with speakers and moments; a
// formatted transcript beside the raw one.
void fixtureTranscripts()
{
    // Brings the whole set of meeting pages, so the library is that one plus the two meetings
    // below.
    fixtureMeetingPages();
    const QDir root(Storage::recordingsDirectory());
    // The row share-popover-new names this id as its meeting, so the two have to change together.
    const QString synced = QStringLiteral("2026-03-09_10-00-00");
    root.mkpath(synced);
    (void)FileIO::writeText(root.filePath(synced + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Budget del secondo trimestre","duration":1260})"));
    (void)FileIO::writeData(root.filePath(synced + QStringLiteral("/mixed_16k.wav")), QByteArray("RIFF"));
    // Six sentences without double quotes or backslashes: the loop below pastes them unescaped
    // into JSON.
    const QStringList lines{QStringLiteral("Buongiorno a tutti, partiamo dal budget del trimestre."),
        QStringLiteral("Sì, ho portato i numeri aggiornati a ieri sera."),
        QStringLiteral("Le spese di trasporto sono salite del dodici per cento rispetto a gennaio."),
        QStringLiteral("Quindi dobbiamo rivedere il budget della logistica?"),
        QStringLiteral("Direi di sì, almeno per i mesi estivi."),
        QStringLiteral("Va bene, lo segno come azione per Marco.")};
    // The JSON and the plain text grow side by side from the same sentences, so the timed segments
    // and the raw transcript agree line by line. Both strings are used again for the second
    // meeting.
    QString json = QStringLiteral("[");
    QString text;
    // Twenty-four segments go through the six sentences four times. They start at 0, 12, 24 and so
    // on up to 276 and last ten seconds each, which leaves two seconds between one and the next
    // and ends the last at 286.
    for (int i = 0; i < 24; ++i) {
        // Every third segment belongs to the other speaker: 2, 5, 8 and so on, eight of the
        // twenty-four. As six is a multiple of three, a sentence keeps its speaker each time it
        // comes round.
        const QString speaker = i % 3 == 2 ? QStringLiteral("other") : QStringLiteral("me");
        // The remainder keeps the index inside the list: segment 7 takes the sentence at index 1.
        const QString line = lines[i % lines.size()];
        // Each arg() fills the lowest-numbered marker still there, so the order of the calls is
        // the order of the fields. The comma goes in front of every segment but the first, which
        // keeps the array valid. Text and speaker are passed in one call, so a percent sign in a
        // sentence could not be taken for a marker. Segment 3, for example, gets a comma, start
        // 36, end 46 and the speaker me.
        json += QStringLiteral(R"(%1{"start":%2,"end":%3,"text":"%4","speaker":"%5"})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i * 12)
                    .arg(i * 12 + 10)
                    .arg(line, speaker);
        text += line + u'\n';
    }
    // Closes the array before either meeting is written. The moments given to this meeting, at 40
    // and 150 seconds, fall inside segment 3 (36 to 46) and segment 12 (144 to 154).
    json += u']';
    (void)FileIO::writeText(root.filePath(synced + QStringLiteral("/transcript.json")), json);
    (void)FileIO::writeText(root.filePath(synced + QStringLiteral("/transcript.txt")), text);
    (void)FileIO::writeText(root.filePath(synced + QStringLiteral("/notes.md")), QStringLiteral("# Trimestre\n"));
    (void)FileIO::writeText(root.filePath(synced + QStringLiteral("/moments.json")),
        QStringLiteral(R"([{"at":40},{"at":150}])"));
    // Reuses the transcript and the segments of the meeting above. What sets this one apart is a
    // third file with the formatted text; it gets no note and no moments.
    const QString formatted = QStringLiteral("2026-03-10_10-00-00");
    root.mkpath(formatted);
    (void)FileIO::writeText(root.filePath(formatted + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Intervista a Giulia","duration":900})"));
    (void)FileIO::writeData(root.filePath(formatted + QStringLiteral("/mixed_16k.wav")), QByteArray("RIFF"));
    (void)FileIO::writeText(root.filePath(formatted + QStringLiteral("/transcript.txt")), text);
    (void)FileIO::writeText(root.filePath(formatted + QStringLiteral("/transcript.json")), json);
    (void)FileIO::writeText(root.filePath(formatted + QStringLiteral("/transcript-formatted.txt")),
        QStringLiteral("Buongiorno a tutti. Partiamo dal budget del trimestre: ho portato i numeri aggiornati a "
                       "ieri sera.\n\nLe spese di trasporto sono salite del dodici per cento rispetto a gennaio, "
                       "quindi rivediamo il budget della logistica almeno per i mesi estivi."));
    // Needed although fixtureMeetingPages() has reloaded already: that happened before these two
    // folders were written.
    MeetingStore::shared().reload();
}

// A meeting with twelve attachments whose last sync kept two versions of a passage and of a file.
void fixtureAttachments()
{
    // The meeting with attachments is added to the usual pages and does not replace them.
    fixtureMeetingPages();
    const QDir root(Storage::recordingsDirectory());
    const QString id = QStringLiteral("2026-03-11_10-00-00");
    // One call makes both levels, the meeting folder and the attachments folder in it.
    root.mkpath(id + QStringLiteral("/attachments"));
    (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Kick-off del progetto Delta","duration":2400})"));
    (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")),
        QStringLiteral("# Kick-off\n- Date fissate\n"));
    (void)FileIO::writeText(root.filePath(id + QStringLiteral("/transcript.txt")), QStringLiteral("Partiamo.\n"));
    // Twelve names with ten different extensions, pdf being there three times, and a few with
    // spaces. The names are all that tells the attachments apart, as each file gets the same
    // one-letter content.
    const QStringList files{QStringLiteral("Presentazione.pdf"),
        QStringLiteral("Budget 2026.xlsx"),
        QStringLiteral("Foto lavagna.jpg"),
        QStringLiteral("Contratto.docx"),
        QStringLiteral("Registrazione.m4a"),
        QStringLiteral("Demo.mov"),
        QStringLiteral("Archivio.zip"),
        QStringLiteral("Note.txt"),
        QStringLiteral("Schema.png"),
        QStringLiteral("Verbale.pdf"),
        QStringLiteral("Offerta.pdf"),
        QStringLiteral("Piano.key")};
    for (const QString &file : files)
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/attachments/") + file), QStringLiteral("x"));
    // Two separate marks on the same meeting, one for the passage in the text and one for the
    // file. Both are kept by the shared object under the meeting's id, so the id has to be that of
    // the folder written above.
    SyncConflicts::shared().markConflict(id);
    SyncConflicts::shared().markAttachmentConflict(id);
    MeetingStore::shared().reload();
}

// The statistics page's library: a week in April with several projects, owners and decisions,
// the clock pinned inside the period each view shows (they come last: the clock stays).
void analyticsAt(const QDateTime &now)
{
    // Static, because the shared clock is set to its address and is used after this function has
    // returned. A later call moves this same clock.
    static ManualClock clock;
    // All the statistics views share one library, so it is written by the first call only.
    static bool written = false;
    // The callers pass local times, while the manual clock is given UTC. In a zone two hours
    // ahead, 11:00 becomes 09:00 UTC, which is the same instant.
    clock.set(now.toUTC());
    Clock::setShared(&clock);
    // Has to come after the clock is set: from the second call on, moving the clock is all this
    // function does.
    if (written)
        return;
    written = true;
    const QDir root(Storage::recordingsDirectory());
    // Takes minutes and writes seconds: 45 becomes 2700. The title is the same for all the
    // meetings; start, length, project and notes are what varies.
    auto meeting = [&](const QDateTime &at, int minutes, const QString &project, const QString &notes) {
        // The folder name comes from the start time through the store's own function, so the two
        // cannot disagree.
        const QString id = MeetingStore::folderID(at);
        root.mkpath(id);
        // Without a project the whole key is left out, together with the comma in front of it, and
        // the object ends right after the number. With Acme, the duration is followed by a comma
        // and the folder key. Either way the JSON stays valid.
        const QString folder = project.isEmpty() ? QString() : QStringLiteral(R"(,"folder":"%1")").arg(project);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")),
            QStringLiteral(R"({"title":"Incontro","duration":%1%2})").arg(minutes * 60).arg(folder));
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")),
            QStringLiteral("# Incontro\n\n") + notes);
    };
    // The year and the month are fixed. 13 April 2026 is a Monday, so the days from 13 to 17 used
    // below make one working week.
    const auto at
        = [](int day, int hour, int minute = 0) { return QDateTime(QDate(2026, 4, day), QTime(hour, minute)); };
    // The first of eight meetings that add up to 435 minutes. It has one open action, one done and
    // a decision, while the others have fewer of these, or none.
    meeting(at(13, 9),
        45,
        QStringLiteral("Acme"),
        QStringLiteral("## Azioni\n- [ ] **Anna** – inviare l'offerta\n- [x] **Marco** – chiamare il fornitore\n"
                       "\n## Decisioni\n- Budget confermato\n"));
    // Two names inside one pair of bold markers: a single action with two owners.
    meeting(at(13, 15), 90, QStringLiteral("Beta"), QStringLiteral("## Azioni\n- [ ] **Anna, Luca** – piano ferie\n"));
    // The empty project gives the statistics a meeting that belongs to none.
    meeting(at(14, 10), 30, QString(), QStringLiteral("## Azioni\n- [ ] **Giulia** – verbale\n"));
    // The three meetings of the 15th last 60, 25 and 50 minutes, 135 in all, and have all begun by
    // 18:00, the time at which the day view sets the clock.
    meeting(at(15, 9, 30), 60, QStringLiteral("Acme"), QStringLiteral("## Decisioni\n- Nuovo fornitore\n"));
    meeting(at(15, 11), 25, QStringLiteral("Gamma"), QStringLiteral("## Azioni\n- [ ] **Marco** – demo\n"));
    // Empty notes leave only the heading that the lambda puts in front.
    meeting(at(15, 16), 50, QStringLiteral("Beta"), QString());
    // This meeting and the next start after 11:00 on the 16th, the time at which the week view
    // sets the clock, so that week has meetings on both sides of now.
    meeting(at(16, 14), 120, QStringLiteral("Acme"), QStringLiteral("## Azioni\n- [ ] **Anna** – contratto\n"));
    meeting(at(17, 9), 15, QStringLiteral("Delta"), QString());
    // Reached on the first call only. None of these meetings is in August, which is where the
    // empty month view moves the clock.
    MeetingStore::shared().reload();
}

// The pages across meetings over a library of their own, empty or full: notebook entries, a
// trash with notes and an action, published notes in two projects, and a project with its
// meetings, a stale synthesis and a dictionary. They come last: the library stays.
void pagesLibrary(bool full)
{
    // One temporary directory for the whole process, removed with its content when the static is
    // destroyed at exit. It must not be a local: the notes root would vanish as soon as the
    // fixture returned.
    static QTemporaryDir folders;
    // Grows with every call, so the libraries are library0, library1 and so on. An empty library
    // is a new folder even right after a full one, and nothing has to be deleted in between.
    static int round = 0;
    const QString rootPath = folders.path() + QStringLiteral("/library%1").arg(round++);
    (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), rootPath);
    // The preference set just above makes this folder the application's notes root, and this
    // function does not put the old one back. The QDir here only serves the writes below.
    const QDir root(rootPath);
    // Creates the root itself, which is only a name so far. The empty variant writes nothing else,
    // and would otherwise leave the preference on a folder that does not exist.
    root.mkpath(QStringLiteral("."));
    MeetingStore &store = MeetingStore::shared();
    // The empty variant still has two things to undo in the shared store: the meetings of the
    // previous library, dropped by the reload, and the deleted action that a full call hands over
    // separately.
    if (!full) {
        store.reload();
        store.setDeletedTodos({});
        return;
    }
    // The path can have a folder in front of the id, such as _Taccuino; mkpath makes both levels.
    auto write = [&](const QString &path, const QString &meta, const QString &notes) {
        root.mkpath(path);
        (void)FileIO::writeText(root.filePath(path + QStringLiteral("/meta.json")), meta);
        (void)FileIO::writeText(root.filePath(path + QStringLiteral("/notes.md")), notes);
    };
    // Notebook entries live in a folder of their own and are also marked in the meta file. The
    // second entry carries the debrief flag as well.
    write(QStringLiteral("_Taccuino/2026-03-10_10-00-00"),
        QStringLiteral(R"({"taccuino":true,"title":"Cosa abbiamo deciso sul fornitore di Verona?"})"),
        QStringLiteral(
            "Si è scelto il **nuovo fornitore** per il magazzino:\n\n- consegne in 48 ore\n- costi ridotti del 12%\n"));
    write(QStringLiteral("_Taccuino/2026-03-12_18-00-00"),
        QStringLiteral(R"({"taccuino":true,"debrief":true,"title":"Mettiti in discussione: Riunione budget Q2"})"),
        // The minutes the review points to, chips where they stand.
        QStringLiteral("- [0:35] Hai interrotto Anna due volte mentre presentava i numeri.\n"
                       "Sul costo di 12.000 euro [0:27] hai lasciato la domanda aperta [1:09].\n"));
    // Trashed notes are ordinary meeting folders under _Cestino. Their meta files say nothing
    // about the trash; the place alone does.
    write(QStringLiteral("_Cestino/2026-02-01_09-00-00"),
        QStringLiteral(R"({"title":"Vecchia riunione di reparto"})"),
        QStringLiteral("# Vecchia riunione\n"));
    write(QStringLiteral("_Cestino/2026-02-20_15-00-00"),
        QStringLiteral(R"({"title":"Prova di registrazione"})"),
        QStringLiteral("# Prova\n"));
    // A fragment and not an object: it has no braces and no comma in front. arg() replaces both
    // markers, so the id and the address get the same number, and it returns a new string, so the
    // template serves three meetings.
    const QString published = QStringLiteral(
        R"("publishedId":"p%1","publishedURL":"https://www.share.norvane.app/p/p%1#chiave","publishedKey":"k")");
    // The meta file is joined from three pieces: an opening that ends in a comma, the publishing
    // fields with their number filled in, and the closing brace. Leaving out one of these pieces
    // breaks the JSON.
    write(QStringLiteral("2026-03-03_10-00-00"),
        QStringLiteral(R"({"title":"Riunione budget Q2","folder":"Acme","duration":2700,)") + published.arg(1) + u'}',
        QStringLiteral(
            "# Riunione budget Q2\n\n## Decisioni\n- Budget confermato\n- Taglio delle trasferte\n\n"
            "## Azioni\n- [ ] **Anna** – inviare l'offerta 📅 2026-03-20\n- [ ] **Marco** – chiamare il fornitore\n"));
    // The only one of the four meetings outside notebook and trash without publishing fields: it
    // adds to the Acme project but is not a shared note.
    write(QStringLiteral("2026-03-05_10-00-00"),
        QStringLiteral(R"({"title":"Revisione con il fornitore","folder":"Acme"})"),
        QStringLiteral("# Revisione con il fornitore\n\n## Decisioni\n- Nuovo fornitore per Verona\n\n## Azioni\n"
                       "- [ ] **Giulia** – verbale 📅 2026-03-09\n"));
    write(QStringLiteral("2026-03-06_10-00-00"),
        QStringLiteral(R"({"title":"Lancio della campagna","folder":"beta",)") + published.arg(2) + u'}',
        QStringLiteral("# Lancio\n"));
    // Published but without a folder key, so the shared notes also include one that is in no
    // project.
    write(QStringLiteral("2026-03-07_10-00-00"),
        QStringLiteral(R"({"title":"Colloquio",)") + published.arg(3) + u'}',
        QStringLiteral("# Colloquio\n"));
    // The meetings are read before the two projects are created, and Acme exists before it is
    // given a colour.
    store.reload();
    (void)store.createFolder(QStringLiteral("Acme"));
    (void)store.createFolder(QStringLiteral("beta"));
    (void)store.setFolderColor(QStringLiteral("Acme"), QStringLiteral("verde"));
    // A second reading, because the projects and the colour were added after the first one.
    store.reload();
    // The text of this action is in none of the notes written above: the record itself carries the
    // line and says where it came from. Its meeting id and title are those of the first Acme
    // meeting and have to follow it if that one changes.
    DeletedTodo todo;
    todo.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    todo.meetingID = QStringLiteral("2026-03-03_10-00-00");
    todo.meetingTitle = QStringLiteral("Riunione budget Q2");
    todo.file = QStringLiteral("notes.md");
    todo.rawLine = QStringLiteral("- [ ] **Luca** – prenotare la sala 📅 2026-03-04");
    todo.originalLine = 9;
    // Given in UTC, so the instant does not depend on the time zone of the machine.
    todo.deletedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC);
    // Replaces the list as a whole, so after each full call the trash holds exactly this one
    // action.
    store.setDeletedTodos({todo});
    // The last argument is a fixed word and not a value worked out from the meetings above; that
    // is how the synthesis comes to count as stale.
    MeetingStore::saveProjectSynthesis(QStringLiteral("Acme"),
        QStringLiteral(
            "Il progetto è nella fase di scelta del fornitore: il budget del secondo trimestre è confermato, "
            "con il taglio delle trasferte. Restano da chiudere l'offerta e il verbale."),
        QStringLiteral("vecchia"));
    (void)store.saveProjectDictionary(QStringLiteral("Acme"), {QStringLiteral("Verona"), QStringLiteral("Müller")});
}

// The main window over the fixture library, opened at a meeting by the launch option or at home.
void windowAt(const QString &meetingID)
{
    // Writes the ids that the window rows pass in, 2026-03-03_10-00-00 and 2026-03-02_15-30-00, so
    // the meeting to open exists.
    fixtureMeetings();
    // Other screens leave raw recordings behind; the window's pictures show its pages, and the
    // alert for interrupted recordings has its own picture.
    MeetingStore::ignoreInterrupted(MeetingStore::interruptedSessions());
    // The preferences are shared and outlive the view, so every call has to settle both keys for
    // itself.
    Defaults &defaults = Defaults::shared();
    (void)defaults.set(QStringLiteral("didCompleteOnboarding"), true);
    // Home means that the key is absent. It has to be removed and not just left alone, because a
    // previous window view may have stored its meeting there.
    if (meetingID.isEmpty())
        defaults.remove(QStringLiteral("openNote"));
    else
        (void)defaults.set(QStringLiteral("openNote"), meetingID);
}

// The quick-note panel's model over a recorder of its own, so that the hint follows only the
// screen's own state; the face binds it, and it never opens a window of its own here.
struct QuickNoteFace {
    // Members are built in the order they are declared: the timers take the clock and the recorder
    // takes both, so these three lines cannot be swapped. The fixed time keeps the picture the
    // same from run to run.
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)};
    ManualTimers timers{clock};
    FakeRecorder recorder{clock, timers};
    // A borrowed pointer; the recorder keeps the ownership. It has to be declared after the
    // recorder, because the initialiser reads from it.
    RecorderModel *model = recorder.model.get();
    QuickNotePanel *panel = nullptr; // the engine's child, gone with the application

    QuickNoteFace()
    {
        // The engine is a child of the application object, which must therefore exist before
        // shared() is first called. The panel in turn gets the engine as its parent, so both go
        // when the application is destroyed and nothing is deleted here.
        auto *engine = new QQmlEngine(QCoreApplication::instance());
        panel = new QuickNotePanel(*engine, {.recorder = model}, engine);
    }

    static QuickNoteFace &shared()
    {
        // Built on first use. That is when screenViews() fills in the properties of the quick-note
        // rows, before any of their fixtures runs.
        static QuickNoteFace face;
        return face;
    }
    void show(bool recording, bool action)
    {
        // Both values are given on every call, so neither quick-note view inherits anything from
        // the other. The recording state goes through the model and the action state straight to
        // the panel.
        model->setIsRecording(recording);
        panel->setAction(action);
    }
};

// The settings pages' world: a recorder of its own for the switches, two ignored applications,
// and three calendars of which one is off. Installed by the first of those views; the later
// views of the list come after them.
struct SettingsPagesWorld {
    // A second set of clock, timers and recorder, apart from the one of QuickNoteFace, so what the
    // settings pages switch does not reach the quick-note panel.
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)};
    ManualTimers timers{clock};
    FakeRecorder recorder{clock, timers};
    // Held here as well as handed to the store, because the constructor has to fill in the
    // calendars of this very object.
    std::shared_ptr<CalendarBackendFake> calendars = std::make_shared<CalendarBackendFake>();
    // Made in the constructor and not here, since the backend gets its calendars first. Being the
    // last member, it is destroyed before the backend and the clock it was built on.
    std::unique_ptr<CalendarStore> store;

    SettingsPagesWorld()
    {
        // Each calendar gets an identifier and a title. The identifier is the one that counts in
        // the code: install() switches off festivi, not the title the page shows.
        for (const auto &[id, title] : {std::pair{u"lavoro"_qs, u"Lavoro"_qs},
                 std::pair{u"casa"_qs, u"Casa"_qs},
                 std::pair{u"festivi"_qs, u"Festività in Italia"_qs}})
            calendars->content.append(CalendarBackend::Calendar{{id, title}, {}});
        store = std::make_unique<CalendarStore>(calendars, clock);
        // Only plain pointers are handed over, so the shared recorder and the shared calendar
        // store are valid as long as this object lives. That is why install() keeps its one
        // instance in a static.
        RecorderModel::setShared(recorder.model.get());
        CalendarStore::setShared(store.get());
    }

    static void install(AIProvider provider)
    {
        // The constructor runs on the first call only, while the lines below run on every call.
        // The provider can therefore differ from one view to the next over the same recorder and
        // calendars.
        static SettingsPagesWorld world;
        AIManager::shared().setProvider(provider);
        AppExclusions::add(Defaults::shared(), u"obs"_qs, u"OBS Studio"_qs);
        AppExclusions::add(Defaults::shared(), u"zoom"_qs, u"zoom"_qs);
        // The calendars have to be loaded before one of them can be switched off.
        world.store->loadIfAuthorized();
        // toggleCalendar() flips a state, so it must not run twice. The first call finds all the
        // calendars shown and turns the holidays off; a later call finds that not all are shown
        // and leaves them as they are.
        if (world.store->isShowingAllCalendars())
            world.store->toggleCalendar(u"festivi"_qs);
    }
};

// The meeting page's AI work: a recorder of its own (with or without a key), the AI on a
// loopback server (texts holding "attesa" wait, "Un errore?" fails), and meetings for the
// questions tab, the preparation of a call, the AI tab's actions and the self-review.
struct AIPagesWorld {
    // Again a clock, timers and recorder of its own: the key is switched on and off on this
    // recorder without touching those of the other worlds.
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)};
    ManualTimers timers{clock};
    FakeRecorder recorder{clock, timers};
    // Has to live as long as the process pictures AI pages, because the endpoints go on pointing
    // at its address after the constructor is done.
    HttpTestServer server;

    AIPagesWorld()
    {
        // The base address is asked for and replaced only when the server has started.
        if (server.start())
            (void)AIEndpoints::setBaseUrlForTests(server.baseUrl());
        // One handler serves all the AI views and chooses the reply from the text of the request
        // alone, so the order in which requests arrive does not matter. It captures nothing and
        // can be called long after the constructor has returned.
        server.setHandler([](const HttpTestServer::Request &request) {
            // A body that does not parse as an object counts as an empty one. The lookups below
            // then end in an empty string, and the request gets the general answer at the bottom.
            const QJsonObject body = Json::parseObject(request.body).value_or(QJsonObject());
            // Only the last message is looked at, so a word such as attesa earlier in the
            // conversation does not change the reply.
            const QString user = body.value(u"messages"_qs).toArray().last().toObject().value(u"content"_qs).toString();
            // The envelope of a successful reply: ok is true and the text is under testo. The
            // failure just below has ok set to false and a code under errore instead.
            const auto text = [](const QString &reply) {
                return HttpTestServer::Reply::json(Json::write(QJsonObject{{u"ok"_qs, true}, {u"testo"_qs, reply}}));
            };
            // Tested first, so a question with this text fails whatever else the message holds.
            if (user.contains(u"Un errore?"_qs))
                return HttpTestServer::Reply::json(R"({"ok":false,"errore":"troppe_richieste"})");
            // Has to come before the tests on the opening words. The transcript of the waiting
            // meeting contains this word, and its self-review would otherwise be answered at once
            // like that of another transcript.
            if (user.contains(u"attesa"_qs)) {
                // An ordinary reply held back for five minutes, which keeps the page in its
                // waiting state while the picture is taken. The connection stays open meanwhile,
                // and that is why the rows of this kind follow the other AI rows.
                HttpTestServer::Reply held = text(u"Più tardi."_qs);
                held.delay = std::chrono::minutes(5);
                return held;
            }
            // The times in this reply belong to the contract meeting written by install(): its two
            // segments start at 2 and 7 seconds, the 0:02 and 0:07 named here.
            if (user.startsWith(u"Trascrizione della conversazione"_qs))
                return text(
                    u"## Cosa hai fatto bene\n\n[0:02] Hai aperto con l'agenda e lasciato parlare Anna.\n\n"
                    "## Dove puoi crescere\n\n- [0:07] Chiudi con un riepilogo delle azioni.\n- Chiedi chi firma."_qs);
            // Laid out like a mail: the subject on the first line, an empty line, then the body
            // with a short list.
            if (user.startsWith(u"Note della riunione"_qs))
                return text(u"Oggetto: verbale della revisione\n\nCiao Anna,\n\nti mando i punti decisi oggi:\n"
                            "- rinnovo a 24 mesi\n- consegne il martedì\n\nA presto"_qs);
            // The answer for everything the tests above let through, such as a plain question
            // about the meeting.
            return text(u"Il contratto si **rinnova a 24 mesi**; Marco firma entro venerdì."_qs);
        });
    }

    static void install(bool key)
    {
        // The first call builds the world and starts the server; later calls reuse both and only
        // set the state and the files again.
        static AIPagesWorld world;
        // Repeated on every call, because the settings views that come before have put their own
        // recorder in this place.
        RecorderModel::setShared(world.recorder.model.get());
        // Set each time, so a view without a key does not leave the next one without it.
        world.recorder.model->setApiKeyConfigured(key);
        AIManager::shared().setProvider(AIProvider::norvane);
        const QDir root(Storage::recordingsDirectory());
        // Makes the folder if needed and replaces only the file it names. Other files already in
        // that folder stay as they are.
        auto write = [&](const QString &id, const QString &file, const QString &text) {
            root.mkpath(id);
            (void)FileIO::writeText(root.filePath(id + u'/' + file), text);
        };
        // Most of the AI rows name this meeting by its id, so a change here has to be made in
        // those rows too.
        const QString review = u"2026-03-10_10-00-00"_qs;
        write(review, u"meta.json"_qs, uR"({"title":"Revisione del contratto","folder":"Acme","duration":1800})"_qs);
        write(review,
            u"notes.md"_qs,
            u"# Revisione del contratto\n\n## Decisioni\n- Rinnovo a 24 mesi\n\n## Azioni\n"
            "- [ ] Marco: firmare il contratto 📅 2026-03-20\n- [ ] Mandare il verbale ad Anna\n"_qs);
        // The first action repeats one from notes.md in lower case, the second is new and the
        // third is done, which gives the page a duplicate across the two files. Under the rule
        // there is a question with its answer, the same pair that opens chat.json.
        write(review,
            u"mynotes.md"_qs,
            u"Appunti\n- [ ] mandare il verbale ad anna\n- [ ] Chiedere lo sconto sui trasporti\n"
            "- [x] Anna: rivedere le penali\n\n---\n\n### Chi firma il contratto?\n\nMarco, entro venerdì."_qs);
        write(review, u"transcript.txt"_qs, u"Anna presenta il rinnovo. Marco firmerà entro venerdì.\n"_qs);
        // Two segments by two speakers, from 2 to 6 and from 7 to 12 seconds. The plain raw
        // literal after the UTF-16 one is joined to it in the same encoding, and the suffix at the
        // end applies to the whole.
        write(review,
            u"transcript.json"_qs,
            uR"([{"start":2.0,"end":6.0,"text":"Partiamo dal rinnovo","speaker":"me"},)"
            R"({"start":7.0,"end":12.0,"text":"Proponiamo 24 mesi","speaker":"other"}])"_qs);
        // Three exchanges whose answers cover plain text, a list with bold, and a time: 0:09 falls
        // inside the second segment, which runs from 7 to 12 seconds. The comma between two
        // exchanges is inside the literals and has to stay there.
        write(review,
            u"chat.json"_qs,
            uR"([{"q":"Chi firma il contratto?","a":"Marco, entro venerdì."},)"
            R"({"q":"Cosa resta aperto?","a":"- Lo **sconto** sui trasporti\n- Le penali"},)"
            R"({"q":"Quando si firma?","a":"Il **15 gennaio** [0:09]; Marco conferma."}])"_qs);
        // Only a title and a call link are written, with nothing prepared. The meeting after it
        // has personal notes as well, which is the difference between the card and the buttons in
        // the preparation views.
        const QString prepared = u"2026-03-11_10-00-00"_qs;
        write(prepared,
            u"meta.json"_qs,
            uR"({"title":"Call con Verona","meetingURL":"https://meet.example/abc-defg"})"_qs);
        const QString started = u"2026-03-12_10-00-00"_qs;
        write(started, u"meta.json"_qs, uR"({"title":"Colloquio con Lia","meetingURL":"https://meet.example/xyz"})"_qs);
        write(started, u"mynotes.md"_qs, u"## Di cosa parlerò\n\nIl piano ferie e le trasferte.\n"_qs);
        // Its transcript contains the word on which the server holds its reply, so the self-review
        // of this meeting stays pending.
        const QString waiting = u"2026-03-13_10-00-00"_qs;
        write(waiting, u"meta.json"_qs, uR"({"title":"Debrief in corso","duration":600})"_qs);
        write(waiting, u"transcript.txt"_qs, u"Una lunga attesa.\n"_qs);
        write(waiting, u"transcript.json"_qs, uR"([{"start":1.0,"end":3.0,"text":"Una lunga attesa"}])"_qs);
        // A plain transcript without transcript.json, so there are no times a review could refer
        // to. The row debrief-sheet-error opens this meeting.
        const QString untimed = u"2026-03-14_10-00-00"_qs;
        write(untimed, u"meta.json"_qs, uR"({"title":"Senza minutaggio","duration":600})"_qs);
        write(untimed, u"transcript.txt"_qs, u"Solo testo.\n"_qs);
        MeetingStore::shared().reload();
    }
};
// A library of actions around today: overdue, today, this week, later and undated ones, in two
// projects and none, one written by hand, some done; a waiting and a delegated one.
void fixtureActions()
{
    const QDir root(Storage::recordingsDirectory());
    // The date of the machine and not that of the shared clock. Everything below counts from it,
    // so what is due today is due on the day of the run, whichever day that is.
    const QDate today = QDate::currentDate();
    // With today at 2026-03-12, an offset of -2 gives 2026-03-10 and an offset of 12 gives
    // 2026-03-24.
    const auto day = [&](int offset) { return today.addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); };
    // The personal notes come last and are optional; only the first meeting passes some.
    auto meeting =
        [&](int daysAgo, const QString &title, const QString &folder, const QString &notes, const QString &mine = {}) {
            // The day moves with the run, the hour is always ten. fixturePeople() uses fifteen, so
            // the two fixtures cannot write into each other's folders.
            const QString id
                = today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_10-00-00");
            root.mkpath(id);
            // The object is still open at this point: the project may be added next, and the
            // closing brace comes only when the file is written. The title goes in unescaped, so
            // it must not contain double quotes.
            QString meta = QStringLiteral(R"({"title":"%1")").arg(title);
            if (!folder.isEmpty())
                meta += QStringLiteral(R"(,"folder":"%1")").arg(folder);
            (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")), meta + QLatin1Char('}'));
            (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")), notes);
            // Without personal notes the file is left out altogether and not written empty.
            if (!mine.isEmpty())
                (void)FileIO::writeText(root.filePath(id + QStringLiteral("/mynotes.md")), mine);
        };
    // Three open actions: one two days overdue with two owners, one due today at 16:30 with the
    // waiting mark, and one in the personal notes due in three days. A fourth is done. The two
    // dates of the note go in with a single arg() call, the personal note has a text and a marker
    // of its own.
    meeting(1,
        QStringLiteral("Revisione trimestrale con il fornitore di Verona"),
        QStringLiteral("Acme"),
        QStringLiteral("# Revisione\n## Azioni\n- [ ] **Anna / Marco** — Mandare il verbale con le cifre del "
                       "trimestre e il confronto con l'anno scorso 📅 %1\n- [ ] **Luca** — Chiedere l'offerta "
                       "aggiornata ⏳ 📅 %2 16:30\n- [x] Chiudere il ticket del magazzino\n")
            .arg(day(-2), day(0)),
        QStringLiteral("## Azioni\n- [ ] Ricontrollare i costi del trasporto 📅 %1\n").arg(day(3)));
    // The first action is the delegated one and falls twelve days ahead, the second has neither
    // owner nor date, and the third is done.
    meeting(4,
        QStringLiteral("Sincronizzazione del team prodotto"),
        QStringLiteral("beta"),
        QStringLiteral("# Team\n- [ ] **Sara** — Preparare la demo per il cliente 📨 📅 %1\n- [ ] Aggiornare la "
                       "roadmap\n- [x] **Sara** — Inviare il resoconto\n")
            .arg(day(12)));
    // An empty project leaves the folder key out, so these actions belong to none. The open one is
    // due tomorrow.
    meeting(9,
        QStringLiteral("Debrief con Nicolò"),
        QString(),
        QStringLiteral("# Debrief\n- [ ] **Nicolò** — Rivedere il contratto 📅 %1\n- [x] Archiviare le bozze\n")
            .arg(day(1)));
    MeetingStore::shared().reload();
    // The actions are read by a call of their own, after the list of meetings has been renewed.
    MeetingStore::shared().reloadActions();
}

// People for the people page: Anna Rossi also written "Anna" and "Annina", with open actions,
// decisions and meetings; Bob and Roberto, two spellings of one man; Sara with nothing open.
void fixturePeople()
{
    // Adds to the library without clearing it, so meetings left by earlier fixtures are still
    // there.
    const QDir root(Storage::recordingsDirectory());
    // The file written next maps a name to its other spellings, so Anna and Annina stand for Anna
    // Rossi. Bob and Roberto are not in it and therefore count as two people, which leaves
    // something to merge.
    const QDate today = QDate::currentDate();
    (void)FileIO::writeText(root.filePath(QStringLiteral("_people.json")),
        QStringLiteral(R"({"Anna Rossi":["Anna","Annina"]})"));
    // Like the helper of fixtureActions(), with a day count and a moving date, but at fifteen and
    // with nothing but the title in the meta file.
    auto meeting = [&](int daysAgo, const QString &title, const QString &notes) {
        const QString id = today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_15-00-00");
        root.mkpath(id);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")),
            QStringLiteral(R"({"title":"%1"})").arg(title));
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")), notes);
    };
    // Anna and Annina have one open action each here, and the full name has one in the next
    // meeting: three in all for Anna Rossi. Only the first has a date, three days ahead. The
    // decisions name her in the running text, without bold markers.
    meeting(2,
        QStringLiteral("Piano commerciale"),
        QStringLiteral("# Piano\n## Azioni\n- [ ] **Anna** — Preparare il listino per i distributori 📅 %1\n"
                       "- [ ] **Annina** — Chiamare il fornitore di Verona\n- [ ] **Bob** — Rivedere il contratto\n"
                       "## Decisioni\n- Anna Rossi segue il listino nuovo\n- Il budget passa ad Anna Rossi\n")
            .arg(today.addDays(3).toString(QStringLiteral("yyyy-MM-dd"))));
    // No date in this note, hence no marker and no arg(). Sara's only action in this fixture is
    // ticked, so it gives her nothing open.
    meeting(6,
        QStringLiteral("Revisione trimestrale"),
        QStringLiteral("# Revisione\n- [ ] **Anna Rossi** — Mandare il verbale\n- [ ] **Roberto** — Aggiornare il "
                       "piano\n- [x] **Sara** — Inviare il resoconto\n## Decisioni\n- Anna Rossi presenta i conti\n"));
    MeetingStore::shared().reload();
}

} // namespace

// One line per view.
const QList<ScreenView> &screenViews()
{
    const QString livePane = QStringLiteral("qrc:/qt/qml/Norvane/Window/LiveRecordingPane.qml");
    const QString windowSheet = QStringLiteral("qrc:/sidebar-screens/WindowSheetScreen.qml");
    // The live pane is pictured with the window's sidebar hidden and with it shown; of the five
    // live rows only the paused one uses the second map.
    const QVariantMap hidden{{QStringLiteral("sidebarHidden"), true}};
    const QVariantMap shownSidebar{{QStringLiteral("sidebarHidden"), false}};
    const QString quickNote = QStringLiteral("qrc:/quicknote-screens/QuickNoteScreen.qml");
    const QString settingsView = QStringLiteral("qrc:/qt/qml/Norvane/Settings/SettingsView.qml");
    const QString actionsScreen = QStringLiteral("qrc:/actions-screens/ActionsScreen.qml");
    const QString peopleScreen = QStringLiteral("qrc:/actions-screens/PeopleScreen.qml");
    // Reading the panel here creates the quick-note world on the first call of this function, so
    // the application object has to exist by then. The pointer is wrapped as a plain QObject
    // pointer, a form that QML accepts for an object property.
    const QVariantMap quickNoteFace{
        {QStringLiteral("panel"), QVariant::fromValue<QObject *>(QuickNoteFace::shared().panel)}};
    // Makes one row for the meeting page's AI work. The key is there by default; the two nokey
    // rows pass false.
    const auto aiPage = [](const QString &name, const QString &meeting, const QString &action, bool key = true) {
        // The fixture copies the key flag, because it runs long after this call has returned. The
        // empty braces after it pass no text sizes, so that the properties can follow in their
        // place.
        return ScreenView{name,
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingAI.qml"),
            QSize(900, 760),
            [key] { AIPagesWorld::install(key); },
            {},
            {{QStringLiteral("meeting"), meeting}, {QStringLiteral("action"), action}}};
    };
    // Built once. A row is filled by position: name, source, size, fixture, text sizes, properties
    // and then the rarer fields, so a row that needs a later field has to give empty braces for
    // those it skips. The order of the rows is part of how they work, since files, preferences and
    // shared objects left by one fixture are still there for the next. A new row belongs after
    // those whose state it needs and before those that would spoil it.
    static const QList<ScreenView> listed = {
        // First, while the library is still empty.
        {QStringLiteral("people-empty"), peopleScreen, QSize(900, 500), [] { MeetingStore::shared().reload(); }},
        {QStringLiteral("actions-empty"), actionsScreen, QSize(900, 500), [] { MeetingStore::shared().reload(); }},
        {QStringLiteral("gallery"), QStringLiteral("qrc:/qt/qml/Norvane/Gallery/Gallery.qml"), QSize(900, 1260)},
        {QStringLiteral("meeting-card"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingCards.qml"),
            QSize(560, 330),
            fixtureMeetings},
        {QStringLiteral("question-bar"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryQuestionBar.qml"),
            QSize(640, 800)},
        {QStringLiteral("new-action-sheet"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryActionSheet.qml"),
            QSize(480, 420),
            fixtureMeetings},
        {QStringLiteral("settings-frame"),
            settingsView,
            QSize(900, 660),
            {},
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("info")}}},
        {QStringLiteral("settings-profile"),
            settingsView,
            QSize(900, 660),
            {},
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("profilo")}}},
        {QStringLiteral("settings-appearance"),
            settingsView,
            QSize(900, 660),
            {},
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("aspetto")}}},
        {QStringLiteral("settings-restart-alert"),
            QStringLiteral("qrc:/across-screens/SettingsRestartScreen.qml"),
            QSize(900, 660),
            {},
            {TextSize::Small}},
        {QStringLiteral("settings-language-menu"),
            QStringLiteral("qrc:/across-screens/SettingsPickerScreen.qml"),
            QSize(900, 660),
            {},
            {TextSize::Small},
            {},
            {{QStringLiteral("choice_en"), QStringLiteral("text"), QStringLiteral("English")}}},
        {QStringLiteral("settings-sharing"),
            settingsView,
            QSize(900, 660),
            {},
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("condivisione")}}},
        {QStringLiteral("settings-report-problem"),
            QStringLiteral("qrc:/across-screens/SettingsReportScreen.qml"),
            QSize(900, 660),
            {},
            {TextSize::Small}},
        {QStringLiteral("report-problem"),
            QStringLiteral("qrc:/qt/qml/Norvane/Maintenance/ReportProblemView.qml"),
            QSize(520, 470),
            withSupportAddress},
        {QStringLiteral("report-problem-no-address"),
            QStringLiteral("qrc:/qt/qml/Norvane/Maintenance/ReportProblemView.qml"),
            QSize(520, 470),
            {},
            {},
            {},
            {{QStringLiteral("saveReportButton"), QStringLiteral("text"), QStringLiteral("Salva rapporto")}}},
        {QStringLiteral("feedback-question"),
            QStringLiteral("qrc:/qt/qml/Norvane/Maintenance/HowsItGoingView.qml"),
            QSize(500, 470),
            withSupportAddress},
        {QStringLiteral("live-editor"),
            QStringLiteral("qrc:/qt/qml/Norvane/NotesGallery/EditorScreen.qml"),
            QSize(640, 600)},
        {QStringLiteral("note-history"),
            QStringLiteral("qrc:/qt/qml/Norvane/NotesGallery/HistoryScreen.qml"),
            QSize(760, 520),
            NotesFixtures::writeHistory},
        {QStringLiteral("player-bar"),
            QStringLiteral("qrc:/qt/qml/Norvane/NotesGallery/PlayerScreen.qml"),
            QSize(640, 180)},
        {QStringLiteral("meeting-page"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingPage.qml"),
            QSize(900, 760),
            fixtureMeetingPages},
        {QStringLiteral("meeting-page-personal"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingPersonal.qml"),
            QSize(900, 760),
            fixtureMeetingPages},
        {QStringLiteral("meeting-page-shared"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingShared.qml"),
            QSize(900, 560),
            fixtureMeetingPages},
        {QStringLiteral("meeting-page-short"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingShort.qml"),
            QSize(900, 560),
            fixtureMeetingPages},
        {QStringLiteral("meeting-page-untranscribed"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingUntranscribed.qml"),
            QSize(900, 560),
            fixtureMeetingPages},
        {QStringLiteral("transcript-synced"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryTranscriptSynced.qml"),
            QSize(900, 760),
            fixtureTranscripts},
        {QStringLiteral("transcript-formatted"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryTranscriptFormatted.qml"),
            QSize(900, 640),
            fixtureTranscripts},
        {QStringLiteral("transcript-empty"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryTranscriptEmpty.qml"),
            QSize(900, 560),
            fixtureTranscripts},
        {QStringLiteral("meeting-attachments"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingAttachments.qml"),
            QSize(900, 640),
            fixtureAttachments},
        {QStringLiteral("share-popover-published"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingShare.qml"),
            QSize(900, 640),
            fixtureMeetingPages},
        {QStringLiteral("share-popover-new"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingShare.qml"),
            QSize(900, 640),
            fixtureTranscripts,
            {},
            {{QStringLiteral("meeting"), QStringLiteral("2026-03-09_10-00-00")}}},
        {QStringLiteral("meeting-page-draft"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingDraft.qml"),
            QSize(900, 560),
            fixtureMeetingPages},
        {QStringLiteral("window-home"),
            QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml"),
            QSize(1100, 720),
            [] { windowAt({}); }},
        {QStringLiteral("window-meeting"),
            QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml"),
            QSize(1100, 720),
            [] { windowAt(QStringLiteral("2026-03-03_10-00-00")); }},
        {QStringLiteral("window-meeting-default"),
            QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml"),
            QSize(820, 700),
            [] { windowAt(QStringLiteral("2026-03-03_10-00-00")); }},
        {QStringLiteral("window-narrow"),
            QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml"),
            QSize(690, 600),
            [] { windowAt(QStringLiteral("2026-03-02_15-30-00")); }},
        {QStringLiteral("due-picker"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryDuePicker.qml"),
            QSize(640, 520)},
        {QStringLiteral("markdown-notes"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryNotes.qml"),
            QSize(760, 980),
            {},
            {TextSize::Medium, TextSize::XLarge}},
        {QStringLiteral("live-starting"),
            livePane,
            QSize(900, 700),
            [] { LiveRecorderScript::show(LiveRecorderScript::Phase::starting); },
            {},
            hidden},
        {QStringLiteral("live-recording"),
            livePane,
            QSize(900, 760),
            [] {
                // The library is written and reloaded first, then the recorder is put into its
                // phase. The other live rows set the phase alone.
                fixtureMeetings();
                LiveRecorderScript::show(LiveRecorderScript::Phase::recording);
            },
            {},
            hidden},
        {QStringLiteral("live-paused"),
            livePane,
            QSize(900, 760),
            [] { LiveRecorderScript::show(LiveRecorderScript::Phase::paused); },
            {},
            shownSidebar},
        {QStringLiteral("live-transcribing"),
            livePane,
            QSize(900, 600),
            [] { LiveRecorderScript::show(LiveRecorderScript::Phase::transcribing); },
            {},
            hidden},
        {QStringLiteral("live-note"),
            livePane,
            QSize(900, 600),
            [] { LiveRecorderScript::show(LiveRecorderScript::Phase::note); },
            {},
            hidden},
        {QStringLiteral("sidebar-library"),
            QStringLiteral("qrc:/sidebar-screens/SidebarLibrary.qml"),
            QSize(300, 1800),
            [] { SidebarScreens::library(false); }},
        {QStringLiteral("sidebar-search"),
            QStringLiteral("qrc:/sidebar-screens/SidebarSearch.qml"),
            QSize(300, 640),
            [] { SidebarScreens::library(false); }},
        {QStringLiteral("sidebar-recording"),
            QStringLiteral("qrc:/sidebar-screens/SidebarLive.qml"),
            QSize(300, 760),
            [] { SidebarScreens::library(true); }},
        {QStringLiteral("window-sheet-new-project"),
            windowSheet,
            QSize(900, 640),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium},
            {{QStringLiteral("sheet"), QStringLiteral("newFolder")}}},
        {QStringLiteral("window-sheet-new-note"),
            windowSheet,
            QSize(900, 640),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium},
            {{QStringLiteral("sheet"), QStringLiteral("newNote")}}},
        {QStringLiteral("window-sheet-link-import"),
            windowSheet,
            QSize(900, 640),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium},
            {{QStringLiteral("sheet"), QStringLiteral("linkImport")}}},
        {QStringLiteral("window-sheet-rename"),
            windowSheet,
            QSize(900, 640),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium},
            {{QStringLiteral("sheet"), QStringLiteral("rename")}}},
        {QStringLiteral("window-sheet-import-error"),
            windowSheet,
            QSize(900, 640),
            [] { SidebarScreens::sheets(QStringLiteral("Il file non contiene audio che si possa leggere.")); },
            {TextSize::Medium},
            {{QStringLiteral("sheet"), QStringLiteral("")}}},
        {QStringLiteral("window-sheet-interrupted"),
            windowSheet,
            QSize(900, 640),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium},
            {{QStringLiteral("sheet"), QStringLiteral("interrupted")}}},
        {QStringLiteral("window-sheet-feedback"),
            windowSheet,
            QSize(900, 640),
            [] {
                // The support address has to be known before the feedback sheet is asked for.
                withSupportAddress();
                SidebarScreens::feedback();
            },
            {TextSize::Medium},
            {{QStringLiteral("sheet"), QStringLiteral("")}}},
        {QStringLiteral("window-selecting"),
            windowSheet,
            QSize(900, 640),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium, TextSize::XLarge},
            {{QStringLiteral("sheet"), QStringLiteral("selecting")}}},
        {QStringLiteral("selection-bar-none"),
            QStringLiteral("qrc:/sidebar-screens/SelectionBarScreen.qml"),
            QSize(300, 760),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium},
            {{QStringLiteral("chosen"), QStringLiteral("none")}}},
        {QStringLiteral("selection-bar-one"),
            QStringLiteral("qrc:/sidebar-screens/SelectionBarScreen.qml"),
            QSize(300, 760),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium},
            {{QStringLiteral("chosen"), QStringLiteral("one")}}},
        {QStringLiteral("selection-bar-all"),
            QStringLiteral("qrc:/sidebar-screens/SelectionBarScreen.qml"),
            QSize(300, 760),
            [] { SidebarScreens::sheets({}); },
            {TextSize::Medium},
            {{QStringLiteral("chosen"), QStringLiteral("all")}}},
        {QStringLiteral("menu-file"),
            QStringLiteral("qrc:/app-screens/MenuBarScreen.qml"),
            QSize(520, 260),
            {},
            {TextSize::Medium},
            {{QStringLiteral("menu"), 0}}},
        {QStringLiteral("menu-edit"),
            QStringLiteral("qrc:/app-screens/MenuBarScreen.qml"),
            QSize(520, 260),
            {},
            {TextSize::Medium},
            {{QStringLiteral("menu"), 1}}},
        {QStringLiteral("export-saved"),
            QStringLiteral("qrc:/app-screens/ExportNoticeScreen.qml"),
            QSize(520, 300),
            {},
            {TextSize::Medium}},
        {QStringLiteral("quick-note"),
            quickNote,
            QSize(720, 154),
            [] { QuickNoteFace::shared().show(false, false); },
            {TextSize::Medium},
            quickNoteFace},
        {QStringLiteral("quick-note-recording-action"),
            quickNote,
            QSize(720, 154),
            [] { QuickNoteFace::shared().show(true, true); },
            {TextSize::Medium},
            quickNoteFace},
        // The decisions page, the update sheet by phase, the news and the first-run guide.
        {QStringLiteral("decisions-months"),
            QStringLiteral("qrc:/qt/qml/Norvane/Actions/DecisionsView.qml"),
            QSize(900, 900),
            MaintenanceScreens::decisions},
        {QStringLiteral("decisions-popover"),
            QStringLiteral("qrc:/maintenance-screens/DecisionsPopoverScreen.qml"),
            QSize(900, 640),
            MaintenanceScreens::decisions},
        {QStringLiteral("update-downloading"),
            QStringLiteral("qrc:/maintenance-screens/UpdateScreen.qml"),
            QSize(440, 260),
            [] { MaintenanceScreens::updater(Updater::Phase::downloading, 0.999); }},
        {QStringLiteral("update-ready"),
            QStringLiteral("qrc:/maintenance-screens/UpdateScreen.qml"),
            QSize(440, 340),
            [] { MaintenanceScreens::updater(Updater::Phase::readyToInstall); }},
        {QStringLiteral("update-manual"),
            QStringLiteral("qrc:/maintenance-screens/UpdateScreen.qml"),
            QSize(440, 340),
            [] { MaintenanceScreens::updater(Updater::Phase::manualFallback); }},
        {QStringLiteral("update-failed"),
            QStringLiteral("qrc:/maintenance-screens/UpdateScreen.qml"),
            QSize(440, 320),
            [] {
                // The progress is zero and stands here only because the message comes after it in
                // the argument list.
                MaintenanceScreens::updater(Updater::Phase::failed,
                    0,
                    QStringLiteral("Il pacchetto scaricato non ha superato la verifica e non verrà installato."));
            }},
        {QStringLiteral("update-installing"),
            QStringLiteral("qrc:/maintenance-screens/UpdateScreen.qml"),
            QSize(440, 260),
            [] { MaintenanceScreens::updater(Updater::Phase::installing); }},
        {QStringLiteral("whats-new"),
            QStringLiteral("qrc:/qt/qml/Norvane/Maintenance/WhatsNewView.qml"),
            QSize(480, 540),
            MaintenanceScreens::whatsNew,
            {TextSize::Medium},
            {{QStringLiteral("items"),
                QStringList{QStringLiteral("Gli aggiornamenti si installano in un passo solo.")}}}},
        {QStringLiteral("onboarding-welcome"),
            QStringLiteral("qrc:/maintenance-screens/OnboardingScreen.qml"),
            QSize(600, 600),
            MaintenanceScreens::onboarding,
            {TextSize::Medium},
            {{QStringLiteral("page"), 0}}},
        {QStringLiteral("onboarding-profile"),
            QStringLiteral("qrc:/maintenance-screens/OnboardingScreen.qml"),
            QSize(600, 600),
            MaintenanceScreens::onboarding,
            {TextSize::Medium},
            {{QStringLiteral("page"), 1}}},
        {QStringLiteral("onboarding-permissions"),
            QStringLiteral("qrc:/maintenance-screens/OnboardingScreen.qml"),
            QSize(600, 600),
            MaintenanceScreens::onboarding,
            {TextSize::Medium},
            {{QStringLiteral("page"), 2}}},
        {QStringLiteral("onboarding-ai"),
            QStringLiteral("qrc:/maintenance-screens/OnboardingScreen.qml"),
            QSize(600, 600),
            MaintenanceScreens::onboarding,
            {TextSize::Medium},
            {{QStringLiteral("page"), 3}}},
        {QStringLiteral("onboarding-done"),
            QStringLiteral("qrc:/maintenance-screens/OnboardingScreen.qml"),
            QSize(600, 600),
            MaintenanceScreens::onboarding,
            {TextSize::Medium},
            {{QStringLiteral("page"), 4}}},
        {QStringLiteral("actions-buckets"), actionsScreen, QSize(900, 1000), fixtureActions},
        {QStringLiteral("actions-projects"),
            actionsScreen,
            QSize(900, 1100),
            fixtureActions,
            {},
            {{QStringLiteral("byProject"), true}}},
        {QStringLiteral("actions-done"),
            actionsScreen,
            QSize(900, 600),
            fixtureActions,
            {},
            {{QStringLiteral("showDone"), true}}},
        {QStringLiteral("actions-selecting"),
            actionsScreen,
            QSize(900, 800),
            fixtureActions,
            {TextSize::Medium},
            {{QStringLiteral("selecting"), true}},
            {},
            true},
        {QStringLiteral("actions-bulk-confirm"),
            actionsScreen,
            QSize(900, 800),
            fixtureActions,
            {TextSize::Medium},
            {{QStringLiteral("selecting"), true}, {QStringLiteral("popover"), 4}}},
        {QStringLiteral("actions-scope-menu"),
            actionsScreen,
            QSize(900, 700),
            fixtureActions,
            {TextSize::Medium},
            {{QStringLiteral("popover"), 2}}},
        {QStringLiteral("actions-group-menu"),
            actionsScreen,
            QSize(900, 700),
            fixtureActions,
            {TextSize::Medium},
            {{QStringLiteral("popover"), 1}}},
        {QStringLiteral("actions-state-menu"),
            actionsScreen,
            QSize(900, 700),
            fixtureActions,
            {TextSize::Medium},
            {{QStringLiteral("popover"), 3}}},
        {QStringLiteral("action-rows-flat"),
            QStringLiteral("qrc:/actions-screens/FlatRowScreen.qml"),
            QSize(700, 520),
            fixtureActions},
        {QStringLiteral("people-closed"), peopleScreen, QSize(900, 700), fixturePeople},
        {QStringLiteral("people-open"),
            peopleScreen,
            QSize(900, 1000),
            fixturePeople,
            {},
            {{QStringLiteral("openName"), QStringLiteral("Anna Rossi")}}},
        {QStringLiteral("people-merge"),
            peopleScreen,
            QSize(900, 1000),
            fixturePeople,
            {TextSize::Medium},
            {{QStringLiteral("openName"), QStringLiteral("Anna Rossi")}, {QStringLiteral("mergeOpen"), true}}},
        // Last: they install a recorder and a calendar store of their own.
        {QStringLiteral("settings-ai"),
            settingsView,
            QSize(900, 760),
            [] { SettingsPagesWorld::install(AIProvider::openai); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("ai")}}},
        {QStringLiteral("settings-recording"),
            settingsView,
            QSize(900, 1640),
            [] { SettingsPagesWorld::install(AIProvider::openai); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("registrazione")}}},
        {QStringLiteral("settings-calendar"),
            settingsView,
            QSize(900, 760),
            [] { SettingsPagesWorld::install(AIProvider::openai); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("calendario")}}},
        // Last as well: the meeting page's AI work over a recorder and a loopback AI of their own.
        aiPage(u"meeting-ask"_qs, u"2026-03-10_10-00-00"_qs, u"ask"_qs),
        aiPage(u"meeting-ask-error"_qs, u"2026-03-10_10-00-00"_qs, u"ask-error"_qs),
        aiPage(u"meeting-ask-nokey"_qs, u"2026-03-10_10-00-00"_qs, u"ask"_qs, false),
        aiPage(u"meeting-prepare-card"_qs, u"2026-03-11_10-00-00"_qs, u"prepare"_qs),
        aiPage(u"meeting-prepare-card-nokey"_qs, u"2026-03-11_10-00-00"_qs, u"prepare"_qs, false),
        aiPage(u"meeting-prepare-buttons"_qs, u"2026-03-12_10-00-00"_qs, u"prepare"_qs),
        aiPage(u"meeting-ai-actions"_qs, u"2026-03-10_10-00-00"_qs, u"ai"_qs),
        aiPage(u"followup-sheet"_qs, u"2026-03-10_10-00-00"_qs, u"followup"_qs),
        aiPage(u"debrief-sheet"_qs, u"2026-03-10_10-00-00"_qs, u"debrief"_qs),
        aiPage(u"debrief-sheet-error"_qs, u"2026-03-14_10-00-00"_qs, u"debrief"_qs),
        // Those whose answer never comes: the connections they hold go last.
        aiPage(u"followup-sheet-busy"_qs, u"2026-03-10_10-00-00"_qs, u"followup-busy"_qs),
        aiPage(u"meeting-ask-pending"_qs, u"2026-03-10_10-00-00"_qs, u"ask-pending"_qs),
        aiPage(u"debrief-sheet-waiting"_qs, u"2026-03-13_10-00-00"_qs, u"debrief"_qs),
        // After every other view: it empties the library.
        {QStringLiteral("decisions-empty"),
            QStringLiteral("qrc:/qt/qml/Norvane/Actions/DecisionsView.qml"),
            QSize(900, 500),
            MaintenanceScreens::noDecisions},
        {QStringLiteral("analytics-week"),
            QStringLiteral("qrc:/analytics-screens/AnalyticsScreen.qml"),
            QSize(960, 1000),
            [] { analyticsAt(QDateTime(QDate(2026, 4, 16), QTime(11, 0))); }},
        {QStringLiteral("analytics-empty-month"),
            QStringLiteral("qrc:/analytics-screens/AnalyticsScreen.qml"),
            QSize(960, 800),
            [] { analyticsAt(QDateTime(QDate(2026, 8, 10), QTime(11, 0))); },
            {TextSize::Small},
            {{QStringLiteral("period"), QStringLiteral("month")}}},
        {QStringLiteral("analytics-day"),
            QStringLiteral("qrc:/analytics-screens/AnalyticsScreen.qml"),
            QSize(960, 1000),
            [] { analyticsAt(QDateTime(QDate(2026, 4, 15), QTime(18, 0))); },
            {TextSize::Small},
            {{QStringLiteral("period"), QStringLiteral("day")}}},
        {QStringLiteral("taccuino-empty"),
            QStringLiteral("qrc:/qt/qml/Norvane/Projects/TaccuinoView.qml"),
            QSize(900, 500),
            [] { pagesLibrary(false); },
            {TextSize::Small}},
        {QStringLiteral("taccuino"),
            QStringLiteral("qrc:/qt/qml/Norvane/Projects/TaccuinoView.qml"),
            QSize(900, 900),
            [] { pagesLibrary(true); }},
        {QStringLiteral("trash-empty"),
            QStringLiteral("qrc:/qt/qml/Norvane/Projects/TrashView.qml"),
            QSize(900, 400),
            [] { pagesLibrary(false); },
            {TextSize::Small}},
        {QStringLiteral("trash"),
            QStringLiteral("qrc:/qt/qml/Norvane/Projects/TrashView.qml"),
            QSize(900, 600),
            [] { pagesLibrary(true); }},
        {QStringLiteral("shared-empty"),
            QStringLiteral("qrc:/qt/qml/Norvane/Projects/SharedListView.qml"),
            QSize(900, 400),
            [] { pagesLibrary(false); },
            {TextSize::Small}},
        {QStringLiteral("shared"),
            QStringLiteral("qrc:/qt/qml/Norvane/Projects/SharedListView.qml"),
            QSize(900, 760),
            [] { pagesLibrary(true); }},
        {QStringLiteral("project-empty"),
            QStringLiteral("qrc:/qt/qml/Norvane/Projects/FolderSummaryView.qml"),
            QSize(900, 900),
            [] { pagesLibrary(false); },
            {TextSize::Small},
            {{QStringLiteral("folder"), QStringLiteral("Nuovo")}}},
        {QStringLiteral("project"),
            QStringLiteral("qrc:/qt/qml/Norvane/Projects/FolderSummaryView.qml"),
            QSize(900, 1700),
            [] { pagesLibrary(true); },
            {TextSize::Small},
            {{QStringLiteral("folder"), QStringLiteral("Acme")}}},
        // Last of all: the storage and sync pages and the migrate sheet move the notes folder.
        {QStringLiteral("settings-storage-cloud"),
            settingsView,
            QSize(900, 960),
            [] { StorageScreens::storage(true); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("archivio")}}},
        {QStringLiteral("settings-storage-moved"),
            settingsView,
            QSize(900, 820),
            [] { StorageScreens::storage(false); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("archivio")}}},
        {QStringLiteral("settings-sync"),
            settingsView,
            QSize(900, 640),
            [] { StorageScreens::sync(false); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("sync")}}},
        {QStringLiteral("settings-sync-failed"),
            settingsView,
            QSize(900, 680),
            [] { StorageScreens::sync(true); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("sync")}}},
        {QStringLiteral("settings-sync-setup"),
            settingsView,
            QSize(900, 640),
            [] { SyncScreens::setup(); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("sync")}}},
        {QStringLiteral("settings-sync-damaged"),
            settingsView,
            QSize(900, 820),
            [] { SyncScreens::damaged(); },
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("sync")}}},
        {QStringLiteral("migrate-working"),
            QStringLiteral("qrc:/storage-screens/MigrateScreen.qml"),
            QSize(900, 700),
            [] { StorageScreens::migrate({.kind = StorageMigrator::Phase::Kind::copying, .done = 1, .total = 2}); },
            {TextSize::Small}},
        {QStringLiteral("migrate-done"),
            QStringLiteral("qrc:/storage-screens/MigrateScreen.qml"),
            QSize(900, 700),
            [] { StorageScreens::migrate({.kind = StorageMigrator::Phase::Kind::done, .notes = 2}); },
            {TextSize::Small}},
        // The summary last: pressing its "Copia le note" runs the move for real.
        {QStringLiteral("migrate-failed"),
            QStringLiteral("qrc:/storage-screens/MigrateScreen.qml"),
            QSize(900, 760),
            [] {
                // Fields that are not named keep their defaults. migrate() first runs the whole
                // storage fixture, which sets the phase to idle, and applies this phase
                // afterwards.
                StorageScreens::migrate({.kind = StorageMigrator::Phase::Kind::failed,
                    .message = QStringLiteral("Copia non riuscita: spazio esaurito sul disco. Non è stato cambiato "
                                              "niente: le note sono rimaste dov'erano.")});
            },
            {TextSize::Small}},
        {QStringLiteral("migrate-summary"),
            QStringLiteral("qrc:/storage-screens/MigrateScreen.qml"),
            QSize(900, 700),
            [] { StorageScreens::migrate(StorageMigrator::Phase::idle()); },
            {TextSize::Small}},
    };
    // The home screen and the pages across meetings come before the settings' own calendar.
    static const QList<ScreenView> views
        = FailureScreens::insertBefore(AcrossScreens::insertBefore(listed, QStringLiteral("settings-ai")),
            QStringLiteral("settings-storage-cloud"));
    // A reference to a static list, so callers may keep it. The two insertions find their place by
    // row name: settings-ai and settings-storage-cloud must keep their names, and their places
    // too, so that the inserted views run before the settings pages install their recorder and
    // before the notes folder is moved.
    return views;
}
