#include "tests/ui/screens/ScreenView.h"

#include "Core/ai/AIManager.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/recorder/AppExclusions.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/store/DeletedTodo.h"
#include "Core/store/MeetingStore.h"
#include "app/quicknote/QuickNotePanel.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/ManualTimers.h"
#include "tests/ui/notes/gallery/NotesFixtures.h"
#include "tests/ui/screens/LiveRecorderScript.h"
#include "tests/ui/screens/SidebarScreens.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Norvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_QuickNotePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)

namespace {

// Three meetings in the archive: a published one of a project with brief and attachments,
// a private one with a long title, and one whose note has no opening line.
void fixtureMeetings()
{
    const QDir root(Storage::recordingsDirectory());
    auto meeting = [&](const QString &id, const QString &meta, const QString &notes) {
        root.mkpath(id);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")), meta);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")), notes);
    };
    meeting(QStringLiteral("2026-03-03_10-00-00"),
        QStringLiteral(
            R"({"title":"Riunione budget Q2","folder":"Acme","duration":245,"publishedURL":"https://x.example/p#k"})"),
        QStringLiteral(
            "# Riunione budget Q2\n\n> citazione\n- **Decisione** presa sul budget del secondo trimestre, con "
            "il taglio delle trasferte e un nuovo fornitore per il magazzino di Verona 🚚\n"));
    (void)FileIO::writeText(root.filePath(QStringLiteral("2026-03-03_10-00-00/mynotes.md")),
        QStringLiteral("## Brief pre-meeting\n"));
    root.mkpath(QStringLiteral("2026-03-03_10-00-00/attachments"));
    (void)FileIO::writeText(root.filePath(QStringLiteral("2026-03-03_10-00-00/attachments/offerta.pdf")),
        QStringLiteral("x"));
    meeting(QStringLiteral("2026-03-02_15-30-00"),
        QStringLiteral(
            R"({"title":"Sincronizzazione settimanale del team prodotto con i responsabili di tutte le aree","duration":3725})"),
        QStringLiteral("1) Ok\nAnna presenta la roadmap e chiede chi segue la migrazione dei clienti.\n"));
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral(R"({"title":"Debrief con Nicolò","folder":"Beta"})"),
        QStringLiteral("# Solo un titolo\n"));
    MeetingStore::shared().reload();
}

// A meeting with a long AI note, personal notes and a transcript; a prepared note without one.
void fixtureMeetingPages()
{
    const QDir root(Storage::recordingsDirectory());
    const QString page = QStringLiteral("2026-03-04_11-00-00");
    root.mkpath(page);
    QString note = QStringLiteral("# Revisione trimestrale con il fornitore di Verona\n\n## Sintesi\n");
    for (int i = 1; i <= 40; ++i)
        note += QStringLiteral("- Punto %1: consegne del magazzino, tempi e costi del trasporto rivisti con Anna\n")
                    .arg(i);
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
    const QString draft = QStringLiteral("2026-03-05_15-00-00");
    root.mkpath(draft);
    (void)FileIO::writeText(root.filePath(draft + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Colloquio con Nicolò"})"));
    (void)FileIO::writeText(root.filePath(draft + QStringLiteral("/mynotes.md")),
        QStringLiteral("## Di cosa parlerò\n\nIl piano ferie.\n"));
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
    root.mkpath(untranscribed);
    (void)FileIO::writeText(root.filePath(untranscribed + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Riunione di reparto","duration":1500})"));
    (void)FileIO::writeData(root.filePath(untranscribed + QStringLiteral("/mixed_16k.wav")),
        QByteArray("RIFF") + QByteArray(40, '\0'));
    // Published, then its note edited: the shared copy is out of date.
    const QString shared = QStringLiteral("2026-03-07_10-00-00");
    root.mkpath(shared);
    (void)FileIO::writeText(root.filePath(shared + QStringLiteral("/meta.json")),
        QStringLiteral(R"({"title":"Piano di lancio","duration":1510,"publishedId":"p1",)"
                       R"("publishedURL":"https://x.example/p/p1#k","publishedKey":"k","publishedHash":"0"})"));
    (void)FileIO::writeText(root.filePath(shared + QStringLiteral("/notes.md")),
        QStringLiteral("# Piano di lancio\n\n- Data di uscita confermata al 14 aprile\n- Marco prepara la demo\n"));
    (void)FileIO::writeText(root.filePath(shared + QStringLiteral("/transcript.txt")),
        QStringLiteral("Marco: la demo è quasi pronta.\n"));
    MeetingStore::shared().reload();
}

// The statistics page's library: a week in April with several projects, owners and decisions,
// the clock pinned inside the period each view shows (they come last: the clock stays).
void analyticsAt(const QDateTime &now)
{
    static ManualClock clock;
    static bool written = false;
    clock.set(now.toUTC());
    Clock::setShared(&clock);
    if (written)
        return;
    written = true;
    const QDir root(Storage::recordingsDirectory());
    auto meeting = [&](const QDateTime &at, int minutes, const QString &project, const QString &notes) {
        const QString id = MeetingStore::folderID(at);
        root.mkpath(id);
        const QString folder = project.isEmpty() ? QString() : QStringLiteral(R"(,"folder":"%1")").arg(project);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")),
            QStringLiteral(R"({"title":"Incontro","duration":%1%2})").arg(minutes * 60).arg(folder));
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")),
            QStringLiteral("# Incontro\n\n") + notes);
    };
    const auto at
        = [](int day, int hour, int minute = 0) { return QDateTime(QDate(2026, 4, day), QTime(hour, minute)); };
    meeting(at(13, 9),
        45,
        QStringLiteral("Acme"),
        QStringLiteral("## Azioni\n- [ ] **Anna** – inviare l'offerta\n- [x] **Marco** – chiamare il fornitore\n"
                       "\n## Decisioni\n- Budget confermato\n"));
    meeting(at(13, 15), 90, QStringLiteral("Beta"), QStringLiteral("## Azioni\n- [ ] **Anna, Luca** – piano ferie\n"));
    meeting(at(14, 10), 30, QString(), QStringLiteral("## Azioni\n- [ ] **Giulia** – verbale\n"));
    meeting(at(15, 9, 30), 60, QStringLiteral("Acme"), QStringLiteral("## Decisioni\n- Nuovo fornitore\n"));
    meeting(at(15, 11), 25, QStringLiteral("Gamma"), QStringLiteral("## Azioni\n- [ ] **Marco** – demo\n"));
    meeting(at(15, 16), 50, QStringLiteral("Beta"), QString());
    meeting(at(16, 14), 120, QStringLiteral("Acme"), QStringLiteral("## Azioni\n- [ ] **Anna** – contratto\n"));
    meeting(at(17, 9), 15, QStringLiteral("Delta"), QString());
    MeetingStore::shared().reload();
}

// The pages across meetings over a library of their own, empty or full: notebook entries, a
// trash with notes and an action, published notes in two projects, and a project with its
// meetings, a stale synthesis and a dictionary. They come last: the library stays.
void pagesLibrary(bool full)
{
    static QTemporaryDir folders;
    static int round = 0;
    const QString rootPath = folders.path() + QStringLiteral("/library%1").arg(round++);
    (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), rootPath);
    const QDir root(rootPath);
    root.mkpath(QStringLiteral("."));
    MeetingStore &store = MeetingStore::shared();
    if (!full) {
        store.reload();
        store.setDeletedTodos({});
        return;
    }
    auto write = [&](const QString &path, const QString &meta, const QString &notes) {
        root.mkpath(path);
        (void)FileIO::writeText(root.filePath(path + QStringLiteral("/meta.json")), meta);
        (void)FileIO::writeText(root.filePath(path + QStringLiteral("/notes.md")), notes);
    };
    write(QStringLiteral("_Taccuino/2026-03-10_10-00-00"),
        QStringLiteral(R"({"taccuino":true,"title":"Cosa abbiamo deciso sul fornitore di Verona?"})"),
        QStringLiteral(
            "Si è scelto il **nuovo fornitore** per il magazzino:\n\n- consegne in 48 ore\n- costi ridotti del 12%\n"));
    write(QStringLiteral("_Taccuino/2026-03-12_18-00-00"),
        QStringLiteral(R"({"taccuino":true,"debrief":true,"title":"Mettiti in discussione: Riunione budget Q2"})"),
        QStringLiteral("Hai interrotto Anna due volte mentre presentava i numeri.\n"));
    write(QStringLiteral("_Cestino/2026-02-01_09-00-00"),
        QStringLiteral(R"({"title":"Vecchia riunione di reparto"})"),
        QStringLiteral("# Vecchia riunione\n"));
    write(QStringLiteral("_Cestino/2026-02-20_15-00-00"),
        QStringLiteral(R"({"title":"Prova di registrazione"})"),
        QStringLiteral("# Prova\n"));
    const QString published = QStringLiteral(
        R"("publishedId":"p%1","publishedURL":"https://www.share.norvane.app/p/p%1#chiave","publishedKey":"k")");
    write(QStringLiteral("2026-03-03_10-00-00"),
        QStringLiteral(R"({"title":"Riunione budget Q2","folder":"Acme","duration":2700,)") + published.arg(1) + u'}',
        QStringLiteral(
            "# Riunione budget Q2\n\n## Decisioni\n- Budget confermato\n- Taglio delle trasferte\n\n"
            "## Azioni\n- [ ] **Anna** – inviare l'offerta 📅 2026-03-20\n- [ ] **Marco** – chiamare il fornitore\n"));
    write(QStringLiteral("2026-03-05_10-00-00"),
        QStringLiteral(R"({"title":"Revisione con il fornitore","folder":"Acme"})"),
        QStringLiteral("# Revisione con il fornitore\n\n## Decisioni\n- Nuovo fornitore per Verona\n\n## Azioni\n"
                       "- [ ] **Giulia** – verbale 📅 2026-03-09\n"));
    write(QStringLiteral("2026-03-06_10-00-00"),
        QStringLiteral(R"({"title":"Lancio della campagna","folder":"beta",)") + published.arg(2) + u'}',
        QStringLiteral("# Lancio\n"));
    write(QStringLiteral("2026-03-07_10-00-00"),
        QStringLiteral(R"({"title":"Colloquio",)") + published.arg(3) + u'}',
        QStringLiteral("# Colloquio\n"));
    store.reload();
    (void)store.createFolder(QStringLiteral("Acme"));
    (void)store.createFolder(QStringLiteral("beta"));
    (void)store.setFolderColor(QStringLiteral("Acme"), QStringLiteral("verde"));
    store.reload();
    DeletedTodo todo;
    todo.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    todo.meetingID = QStringLiteral("2026-03-03_10-00-00");
    todo.meetingTitle = QStringLiteral("Riunione budget Q2");
    todo.file = QStringLiteral("notes.md");
    todo.rawLine = QStringLiteral("- [ ] **Luca** – prenotare la sala 📅 2026-03-04");
    todo.originalLine = 9;
    todo.deletedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC);
    store.setDeletedTodos({todo});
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
    fixtureMeetings();
    Defaults &defaults = Defaults::shared();
    (void)defaults.set(QStringLiteral("didCompleteOnboarding"), true);
    if (meetingID.isEmpty())
        defaults.remove(QStringLiteral("openNote"));
    else
        (void)defaults.set(QStringLiteral("openNote"), meetingID);
}

// The quick-note panel's model over a recorder of its own, so that the hint follows only the
// screen's own state; the face binds it, and it never opens a window of its own here.
struct QuickNoteFace {
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)};
    ManualTimers timers{clock};
    FakeRecorder recorder{clock, timers};
    RecorderModel *model = recorder.model.get();
    QuickNotePanel *panel = nullptr; // the engine's child, gone with the application

    QuickNoteFace()
    {
        auto *engine = new QQmlEngine(QCoreApplication::instance());
        panel = new QuickNotePanel(*engine, {.recorder = model}, engine);
    }

    static QuickNoteFace &shared()
    {
        static QuickNoteFace face;
        return face;
    }
    void show(bool recording, bool action)
    {
        model->setIsRecording(recording);
        panel->setAction(action);
    }
};

// The settings pages' world: a recorder of its own for the switches, two ignored applications,
// and three calendars of which one is off. Installed by the first of those views; the later
// views of the list come after them.
struct SettingsPagesWorld {
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)};
    ManualTimers timers{clock};
    FakeRecorder recorder{clock, timers};
    std::shared_ptr<CalendarBackendFake> calendars = std::make_shared<CalendarBackendFake>();
    std::unique_ptr<CalendarStore> store;

    SettingsPagesWorld()
    {
        for (const auto &[id, title] : {std::pair{u"lavoro"_qs, u"Lavoro"_qs},
                 std::pair{u"casa"_qs, u"Casa"_qs},
                 std::pair{u"festivi"_qs, u"Festività in Italia"_qs}})
            calendars->content.append(CalendarBackend::Calendar{{id, title}, {}});
        store = std::make_unique<CalendarStore>(calendars, clock);
        RecorderModel::setShared(recorder.model.get());
        CalendarStore::setShared(store.get());
    }

    static void install(AIProvider provider)
    {
        static SettingsPagesWorld world;
        AIManager::shared().setProvider(provider);
        AppExclusions::add(Defaults::shared(), u"obs"_qs, u"OBS Studio"_qs);
        AppExclusions::add(Defaults::shared(), u"zoom"_qs, u"zoom"_qs);
        world.store->loadIfAuthorized();
        if (world.store->isShowingAllCalendars())
            world.store->toggleCalendar(u"festivi"_qs);
    }
};

} // namespace

// One line per view.
const QList<ScreenView> &screenViews()
{
    const QString livePane = QStringLiteral("qrc:/qt/qml/Norvane/Window/LiveRecordingPane.qml");
    const QVariantMap hidden{{QStringLiteral("sidebarHidden"), true}};
    const QVariantMap shownSidebar{{QStringLiteral("sidebarHidden"), false}};
    const QString quickNote = QStringLiteral("qrc:/quicknote-screens/QuickNoteScreen.qml");
    const QString settingsView = QStringLiteral("qrc:/qt/qml/Norvane/Settings/SettingsView.qml");
    const QVariantMap quickNoteFace{
        {QStringLiteral("panel"), QVariant::fromValue<QObject *>(QuickNoteFace::shared().panel)}};
    static const QList<ScreenView> views = {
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
        {QStringLiteral("app-root"), QStringLiteral("qrc:/qt/qml/Norvane/App/RootPlaceholder.qml"), QSize(820, 672)},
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
        {QStringLiteral("settings-sharing"),
            settingsView,
            QSize(900, 660),
            {},
            {TextSize::Small},
            {{QStringLiteral("initialSection"), QStringLiteral("condivisione")}}},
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
    };
    return views;
}
