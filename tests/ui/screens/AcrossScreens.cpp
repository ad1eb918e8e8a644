/*
 * Builds the home, brief, ask and comparison views and splices them into a caller's list. Each
 * view pairs a QML host and its properties with a setup lambda. The properties hold pointers to
 * models and stores that live in one World, created on the first call and kept for good. Each
 * setup goes through World::install, which resets the calendar, the AI address and provider, and
 * the recordings folder, then reloads the meeting store. Whatever a view needs to differ, such as
 * another provider or denied calendar access, has to be set after install, or install overwrites
 * it.
 */
#include "tests/ui/screens/AcrossScreens.h"

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/CompareModel.h"
#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/HttpTestServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QTcpServer>

namespace {

// Folder name of the meeting the comparison views lean on: compareWith removes the other two
// before this one.
const QString s_library = QStringLiteral("2026-03-05_09-00-00");

// Everything these views read; made once, on the first of them.
struct World {
    // Stands at 9:30 today, so event times worked out from it do not depend on the hour of the
    // run.
    ManualClock clock{QDateTime(QDate::currentDate(), QTime(9, 30))};
    std::shared_ptr<CalendarBackendFake> calendars = std::make_shared<CalendarBackendFake>();
    std::unique_ptr<CalendarStore> calendar;
    HttpTestServer ai;
    QTcpServer silent; // accepts and never answers: a request stays pending
    // One ask model and one comparison model serve all the views, so askWith and compareWith clear
    // what the previous view left in them.
    AskAllModel ask;
    CompareModel compare;
    // A store that never reads its library: the home page as a start shows it, loading.
    MeetingStore unread;

    World()
    {
        (void)ai.start();
        // The same reply goes to whatever is asked, so briefs and comparisons alike receive this
        // Markdown, under the key "testo".
        ai.setHandler([](const HttpTestServer::Request &) {
            const QJsonObject body{{QStringLiteral("ok"), true},
                {QStringLiteral("testo"),
                    QStringLiteral("## Partecipanti\n- Anna, Marco\n\n## Ultima volta\nSi è fissato il budget del "
                                   "trimestre.\n\n## Domande suggerite\n- Il fornitore conferma le date?\n\n"
                                   "## Agenda proposta\n1. Budget\n2. Consegne")}};
            return HttpTestServer::Reply::json(Json::write(body));
        });
        (void)silent.listen(QHostAddress::LocalHost);
        ask.setManager(&AIManager::shared());
        compare.setManager(&AIManager::shared());
        // install cuts down the first calendar of the content, so this one has to stay first in
        // the list.
        CalendarBackend::Calendar work{{u"lavoro"_qs, u"Lavoro"_qs}, {}};
        const QStringList titles = {u"Revisione trimestrale con ACME"_qs,
            u"Colloquio con Nicolò"_qs,
            u"Demo del prodotto"_qs,
            u"Pranzo con il fornitore"_qs,
            u"Retrospettiva"_qs};
        for (qsizetype i = 0; i < titles.size(); ++i) {
            auto details = std::make_shared<CalendarBackend::Details>();
            details->identifier = QStringLiteral("screen-ev-%1").arg(i);
            details->title = titles.at(i);
            // Events 0, 2 and 4 carry a meeting link and 1 and 3 have none, so a list of two or
            // more shows both kinds.
            if (i % 2 == 0)
                details->url = u"https://meet.google.com/abc-defg-hij"_qs;
            // Each event starts 26 hours after the one before, which moves it one day and two
            // hours on: event 0 is at 11:30 today, event 1 at 13:30 tomorrow, event 2 at 15:30 the
            // day after. Each lasts 2700 seconds, or 45 minutes.
            const QDateTime start = clock.now().addSecs(3600 * (2 + 26 * i));
            work.occurrences.append({details, start, start.addSecs(2700), false});
        }
        // The second calendar has no events; it is there so that the store has more than one
        // calendar to deal with.
        calendars->content = {work, CalendarBackend::Calendar{{u"casa"_qs, u"Casa"_qs}, {}}};
        calendar = std::make_unique<CalendarStore>(calendars, clock);
    }

    // Never deleted: its servers must not outlive the application at exit.
    static World &shared()
    {
        static World *world = new World;
        return *world;
    }

    // The fixture library, a calendar with `events` of its events and the AI on `server`.
    void install(int events, bool library, const QUrl &server)
    {
        // The store object is made once and only reloaded here, so the pointers already handed to
        // the views' properties stay valid.
        CalendarStore::setShared(calendar.get());
        // Granted again before the load, because home-empty-library leaves the access denied.
        calendars->accessState = CalendarBackend::Access::fullAccess;
        QList<CalendarBackend::Occurrence> all = calendars->content.first().occurrences;
        CalendarBackend::Calendar shown = calendars->content.first();
        // Only the first `events` occurrences are there while the store loads: 0 gives an empty
        // calendar, 1 leaves just screen-ev-0, and a number above five would give all five.
        calendars->content.first().occurrences = all.mid(0, events);
        calendar->loadIfAuthorized();
        // The full list goes back, so that a later install can show more events than this one did.
        calendars->content.first() = shown;
        (void)AIEndpoints::setBaseUrlForTests(server);
        // Undoes the provider an earlier view chose. A view that wants another one sets it after
        // install returns.
        AIManager::shared().setProvider(AIProvider::norvane);
        // Cleared even when a library follows, since compareWith deletes meetings and other views
        // want none at all.
        QDir(Storage::recordingsDirectory()).removeRecursively();
        if (library)
            makeLibrary();
        // Comes last, once the folder holds its final content. It reloads the shared store only;
        // `unread` is left alone and so stays in its loading state.
        MeetingStore::shared().reload();
    }
    static void makeLibrary()
    {
        const QDir root(Storage::recordingsDirectory());
        auto meeting = [&](const QString &id, const QString &meta, const QString &notes) {
            // Also creates the recordings folder itself, which install has just removed.
            root.mkpath(id);
            (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")), meta);
            (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")), notes);
        };
        // A single arg() call fills both %1 markers with today's date. One task is thus due today
        // with no hour, the other at 08:00, an hour and a half before the time World's clock
        // shows.
        meeting(s_library,
            QStringLiteral(R"({"title":"Kickoff con ACME","folder":"Acme","duration":2400})"),
            QStringLiteral("# Kickoff con ACME\n\n## Azioni\n- [ ] **Marco**: mandare l'offerta 📅 %1\n"
                           "- [ ] **Anna**: chiamare il fornitore 📅 %1 08:00\n")
                .arg(QDate::currentDate().toString(u"yyyy-MM-dd"_qs)));
        meeting(QStringLiteral("2026-03-12_15-00-00"),
            QStringLiteral(R"({"title":"Revisione del budget","folder":"Acme","duration":3600})"),
            QStringLiteral("# Revisione del budget\n\n- Il budget sale del 10%\n"));
        // Neither folder nor duration in this one, so the library also has a meeting that lacks
        // both.
        meeting(QStringLiteral("2026-02-20_11-00-00"),
            QStringLiteral(R"({"title":"Sincronizzazione del team"})"),
            QStringLiteral("# Sincronizzazione\n\n- Roadmap condivisa\n"));
    }
    QUrl answering() const { return ai.baseUrl(); }
    // The port is the one the system picked when the constructor called listen, so it differs from
    // run to run.
    QUrl pending() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())); }
};

QByteArray photo()
{
    // A drawn portrait in place of an image file: a head, and shoulders whose ellipse runs from y
    // = 76 to 144 and is cut off by the lower edge at 104.
    QImage image(104, 104, QImage::Format_ARGB32);
    image.fill(QColor(0x5b, 0x8d, 0xb8));
    QPainter painter(&image);
    painter.setBrush(QColor(0xf2, 0xd4, 0xb0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(52, 40), 22, 22);
    painter.drawEllipse(QPoint(52, 110), 40, 34);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

CrossQA turn(const QString &question, const QString &answer, bool withSources)
{
    // Takes up to the first two meetings the shared store holds at the moment of the call; an
    // empty store gives no sources.
    QList<Meeting> sources;
    if (withSources)
        for (const Meeting &m : MeetingStore::shared().meetings().mid(0, 2))
            sources.append(m);
    return CrossQA{QUuid::createUuid(), question, answer, sources};
}

} // namespace

QList<ScreenView> AcrossScreens::insertBefore(const QList<ScreenView> &listed, const QString &before)
{
    // Comes first because the property maps below take pointers into World, including the calendar
    // store its constructor makes.
    World &world = World::shared();
    // The pages are drawn over the background the detail column gives them.
    const QString home = QStringLiteral("qrc:/across-screens/PageScreen.qml");
    // The ask and comparison pages use the same host as the home page; what differs is the page
    // address in their properties.
    const QString ask = home;
    const QString compare = home;
    const auto paged = [](const char *page, const QVariantMap &props) {
        return QVariantMap{{u"page"_qs, QUrl(QString::fromLatin1(page))}, {u"pageProps"_qs, props}};
    };
    const QString brief = QStringLiteral("qrc:/across-screens/BriefScreen.qml");
    QObject *store = &MeetingStore::shared();
    const QVariantMap homeProps = paged("qrc:/qt/qml/Norvane/Home/HomeView.qml",
        {{u"store"_qs, QVariant::fromValue(store)},
            {u"calendar"_qs, QVariant::fromValue<QObject *>(world.calendar.get())}});
    // Same page as homeProps but over `unread`, so home-loading shows the loading state even
    // though install fills the shared store.
    const QVariantMap loadingProps = paged("qrc:/qt/qml/Norvane/Home/HomeView.qml",
        {{u"store"_qs, QVariant::fromValue<QObject *>(&world.unread)},
            {u"calendar"_qs, QVariant::fromValue<QObject *>(world.calendar.get())}});
    const QVariantMap askProps = paged("qrc:/qt/qml/Norvane/Projects/AskAllView.qml",
        {{u"model"_qs, QVariant::fromValue<QObject *>(&world.ask)}, {u"store"_qs, QVariant::fromValue(store)}});
    const QVariantMap compareProps = paged("qrc:/qt/qml/Norvane/Projects/ComparisonView.qml",
        {{u"model"_qs, QVariant::fromValue<QObject *>(&world.compare)}, {u"store"_qs, QVariant::fromValue(store)}});
    // Called only while the list is being built, so capturing by reference is enough. The event is
    // screen-ev-0, which is why the brief views install at least one event.
    const auto briefProps = [&](const char *phase) {
        return QVariantMap{{u"phase"_qs, QString::fromLatin1(phase)}, {u"eventID"_qs, u"screen-ev-0"_qs}};
    };
    // The views keep their setup lambdas after this function returns, so they copy askWith and
    // compareWith; the World these refer to is never deleted.
    const auto askWith = [&world](bool library, QList<CrossQA> chat, AIProvider provider) {
        // Points the AI at the silent server, so a question sent from the page would stay pending.
        world.install(4, library, world.pending());
        world.ask.setChat(chat);
        world.ask.setError(std::nullopt);
        world.ask.setQuestion({});
        // After install, which has just put the provider back to norvane.
        AIManager::shared().setProvider(provider);
    };
    const auto compareWith =
        [&world](int meetings, const QString &a, const QString &b, const QString &result, AIProvider provider) {
            world.install(0, true, world.pending());
            // The loop below starts at `meetings`: with 1 it runs for i = 1 and 2 and removes both
            // of these, leaving s_library alone; with 3 it removes nothing.
            const QStringList ids = {u"2026-02-20_11-00-00"_qs, u"2026-03-12_15-00-00"_qs};
            for (int i = meetings; i < 3; ++i)
                QDir(Storage::recordingsDirectory() + u'/' + (i == 0 ? s_library : ids.at(i - 1))).removeRecursively();
            // install loaded the store with all three meetings, so it must read the folder again
            // after the removals.
            MeetingStore::shared().reload();
            world.compare.clear();
            world.compare.setIdAText(a);
            world.compare.setIdBText(b);
            AIManager::shared().setProvider(provider);
            // Only whether `result` is empty matters; the text shown is the one the answering
            // server sends.
            if (!result.isEmpty()) {
                // A result as a reply leaves it: through the answering server.
                (void)AIEndpoints::setBaseUrlForTests(world.answering());
                // The pair comes from the store's order, not from `a` and `b`, so a caller that
                // asks for a result should pass the ids of those same two meetings.
                world.compare.compare(MeetingStore::shared().meetings().value(0),
                    MeetingStore::shared().meetings().value(1),
                    AIService());
            }
        };
    const QList<ScreenView> across = {
        {u"home-morning"_qs,
            home,
            QSize(1000, 1500),
            [&world] {
                world.install(4, true, world.pending());
                // The profile is shared and install does not touch it, so later views have to
                // clear the photo themselves.
                UserProfile::shared().setName(u"Sara Rossi"_qs);
                UserProfile::shared().setPhotoValue(photo());
            },
            {},
            homeProps},
        // The page as an 820-point window leaves it beside the sidebar.
        {u"home-narrow"_qs,
            home,
            QSize(535, 1100),
            [&world] {
                world.install(4, true, world.pending());
                // Drops the photo home-morning set, so this view shows the profile without one.
                UserProfile::shared().setPhotoValue({});
            },
            {TextSize::Medium, TextSize::XLarge},
            homeProps},
        {u"home-no-events"_qs,
            home,
            QSize(1000, 1100),
            [&world] {
                world.install(0, true, world.pending());
                UserProfile::shared().setPhotoValue({});
            },
            {},
            homeProps},
        {u"home-empty-library"_qs,
            home,
            QSize(1000, 900),
            [&world] {
                world.install(1, false, world.pending());
                // After install, which grants full access at its start.
                world.calendars->accessState = CalendarBackend::Access::denied;
            },
            {},
            homeProps},
        {u"home-loading"_qs,
            home,
            QSize(1000, 900),
            [&world] { world.install(1, true, world.pending()); },
            {},
            loadingProps},
        {u"brief-intent"_qs,
            brief,
            QSize(700, 700),
            [&world] { world.install(1, true, world.answering()); },
            {TextSize::Medium},
            briefProps("intent")},
        {u"brief-loading"_qs,
            brief,
            QSize(700, 700),
            [&world] { world.install(1, true, world.pending()); },
            {TextSize::Medium},
            briefProps("loading"),
            {{u"briefCancel"_qs, u"text"_qs, u"Annulla"_qs}}},
        {u"brief-ready"_qs,
            brief,
            QSize(700, 700),
            [&world] { world.install(1, true, world.answering()); },
            {TextSize::Medium},
            briefProps("ready")},
        {u"brief-failed"_qs,
            brief,
            QSize(700, 700),
            [&world] {
                world.install(1, true, world.answering());
                // Set after install. The expected texts below count on this provider having no
                // key, so the brief fails on that and not on the server, which would answer.
                AIManager::shared().setProvider(AIProvider::anthropic);
            },
            {TextSize::Medium},
            briefProps("failed"),
            {{u"briefFailure"_qs, u"text"_qs, u"Manca la chiave API di Anthropic"_qs},
                {u"briefSettings"_qs, u"text"_qs, u"Apri le impostazioni AI"_qs}}},
        {u"ask-empty"_qs, ask, QSize(900, 640), [askWith] { askWith(true, {}, AIProvider::norvane); }, {}, askProps},
        {u"ask-pending"_qs,
            ask,
            QSize(900, 640),
            [askWith] {
                askWith(true, {turn(u"Quali decisioni abbiamo preso con ACME?"_qs, {}, true)}, AIProvider::norvane);
            },
            {},
            askProps},
        {u"ask-answered"_qs,
            ask,
            QSize(900, 760),
            [askWith] {
                // Installs with an empty chat first, because turn reads its sources from the store
                // and they should come from the library just loaded.
                askWith(true, {}, AIProvider::norvane);
                World::shared().ask.setChat({turn(u"Quali decisioni abbiamo preso con ACME?"_qs,
                    u"Con **ACME** avete fissato il budget del trimestre (Kickoff con ACME) e poi l'avete "
                    "alzato del 10% (Revisione del budget).\n\n- Offerta: la manda Marco"_qs,
                    true)});
            },
            {},
            askProps},
        {u"ask-no-key"_qs, ask, QSize(900, 560), [askWith] { askWith(true, {}, AIProvider::openai); }, {}, askProps},
        {u"ask-no-notes"_qs,
            ask,
            QSize(900, 560),
            [askWith] { askWith(false, {}, AIProvider::norvane); },
            {},
            askProps},
        {u"compare-no-key"_qs,
            compare,
            QSize(900, 420),
            [compareWith] { compareWith(3, {}, {}, {}, AIProvider::gemini); },
            {},
            compareProps},
        {u"compare-one-meeting"_qs,
            compare,
            QSize(900, 420),
            [compareWith] { compareWith(1, {}, {}, {}, AIProvider::norvane); },
            {},
            compareProps},
        {u"compare-same-twice"_qs,
            compare,
            QSize(900, 480),
            [compareWith] { compareWith(3, s_library, s_library, {}, AIProvider::norvane); },
            {},
            compareProps},
        {u"compare-result"_qs,
            compare,
            QSize(900, 860),
            [compareWith] {
                compareWith(3, u"2026-03-12_15-00-00"_qs, s_library, u"x"_qs, AIProvider::norvane);
                QElapsedTimer waited;
                waited.start();
                // Keeps events running in slices of up to 50 ms while the comparison is under way,
                // and stops after 10 seconds so that a missing reply cannot hang the run.
                while (World::shared().compare.comparing() && waited.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            },
            {},
            compareProps},
    };
    QList<ScreenView> views = listed;
    // Stays at the end of the list when no view is named `before`.
    qsizetype at = views.size();
    for (qsizetype i = 0; i < views.size(); ++i)
        if (views.at(i).name == before) {
            at = i;
            break;
        }
    // Adding i keeps the new views in their own order: with `at` = 3 they land at 3, 4, 5 and so
    // on, and the view named `before` moves along behind them.
    for (qsizetype i = 0; i < across.size(); ++i)
        views.insert(at + i, across.at(i));
    return views;
}
