/*
 * Runs the notifier and its D-Bus centre against a notification server played by the test, on a
 * bus daemon started for each test. A notice goes from the notifier through the centre and the bus
 * to Notify(), which records it; invoke() and closed() send signals back along the same way, and
 * m_actions keeps what the notifier then asked for. Delivery is asynchronous, so tests wait for a
 * number of notices, or call settle() before checking that something did not happen. A server has
 * to be up before it is passed to startNotifier(), which waits until the centre has seen it.
 */
#include "Core/services/Notifier.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "platform/notifications/NotificationCenterDBus.h"
#include "tests/services/NotifierTestKit.h"
#include "tests/support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Serves as the bus name and also as the interface name in the signals below, since the two are
// the same text.
const QString s_service = QStringLiteral("org.freedesktop.Notifications");
const QString s_path = QStringLiteral("/org/freedesktop/Notifications");

struct NotifyCall {
    QString appName;
    // 0 asks for a new notice; another value names the notice to change in place.
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0; // what the server answered
};

} // namespace

// A desktop notification server on the test's private bus: it records what it is asked and
// lets the test answer as a user would.
class TestNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The connection name needs the random part: connectToBus() returns the existing connection
    // when a name is already in use, and two servers in one test would then be a single client
    // with one unique name.
    explicit TestNotificationServer(const QString &address, QStringList capabilities)
        : m_capabilities(std::move(capabilities))
        , m_bus(QDBusConnection::connectToBus(address, QStringLiteral("server-") + QUuid::createUuid().toString()))
    {
    }
    // Only takes the connection off Qt's list. It closes when m_bus, the last reference, is
    // destroyed right after this body.
    ~TestNotificationServer() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    bool start()
    {
        // The object is registered before the name, so a client that sees the name appear can call
        // it at once. The chain stops at the first step that fails.
        return m_bus.isConnected() && m_bus.registerObject(s_path, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(s_service);
    }
    // Gives up the name only. The connection and the object stay, so a stopped server can still
    // send signals, as a former owner of the name.
    void stop() { m_bus.unregisterService(s_service); }
    // The name the bus gave this connection, which tells two servers apart even though they take
    // the same service name in turn.
    QString uniqueName() const { return m_bus.baseService(); }

    // The user presses a button (or, with "default", clicks the notice).
    void invoke(uint id, const QString &key) { emitFrom(m_bus, id, key); }
    void closed(uint id) { closeFrom(m_bus, id); }
    // Static and given a connection, so that a test can send the signal from a client that is not
    // the server.
    static void closeFrom(QDBusConnection &bus, uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(s_path, s_service, QStringLiteral("NotificationClosed"));
        // Both values go out as uint, because the argument types make up the signal's signature; a
        // plain int would change it.
        signal << id << uint(2);
        bus.send(signal);
    }
    static void emitFrom(QDBusConnection &bus, uint id, const QString &key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(s_path, s_service, QStringLiteral("ActionInvoked"));
        signal << id << key;
        bus.send(signal);
    }

    // The id of the latest notice with this summary.
    uint idOf(const QString &summary) const
    {
        // Searched from the newest back, as the same summary can appear on several notices in one
        // test.
        for (auto it = notifies.crbegin(); it != notifies.crend(); ++it)
            if (it->summary == summary)
                return it->id;
        // 0 means none was found: ids are handed out from 1 up.
        return 0;
    }

    // Holds the calls in order of arrival, replacements and the probe of settle() included, so the
    // counts a test waits for have to include them too.
    QList<NotifyCall> notifies;
    QList<uint> closes;

public Q_SLOTS:
    // Exported by its name and argument types, which therefore have to stay those of the
    // notification interface. The unnamed argument is accepted but not recorded.
    uint Notify(const QString &appName,
        uint replacesId,
        const QString &,
        const QString &summary,
        const QString &body,
        const QStringList &actions,
        const QVariantMap &hints,
        int timeout)
    {
        // A replacement keeps its id. The first notice gets 1, a call that replaces 1 is answered
        // with 1 again, and the next new notice gets 2.
        const uint id = replacesId != 0 ? replacesId : m_nextId++;
        notifies.append({appName, replacesId, summary, body, actions, hints, timeout, id});
        return id;
    }
    // Only recorded: no NotificationClosed signal goes back, so a test that needs one sends it
    // with closed().
    void CloseNotification(uint id) { closes.append(id); }
    QStringList GetCapabilities() { return m_capabilities; }
    // Qt D-Bus sends the return value first and then the non-const reference arguments, so the
    // caller receives four strings.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-server");
    }

private:
    QStringList m_capabilities;
    QDBusConnection m_bus;
    // Counted per server, so two servers in one test give out the same numbers for different
    // notices.
    uint m_nextId = 1;
};

namespace {

// The default for startServer(). Tests pass a shorter list to see what changes without buttons or
// markup.
const QStringList s_fullServer{u"actions"_qs, u"body"_qs, u"body-markup"_qs};

// Owns the bus, the servers and the objects the notifier works with. SetUp starts only the daemon;
// each test then calls startServer() and startNotifier() itself, so it can choose the server's
// capabilities or have no server at all.
class NotifierTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // A failed assertion here skips the test body but not TearDown, which therefore has to
        // cope with a notifier and centre that were not created.
        ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is missing (package dbus)";
        // --print-address writes the address to standard output, where it is read below. --nofork
        // keeps the daemon in the process m_daemon controls; otherwise terminate() would not reach
        // it.
        m_daemon.start(daemon,
            {u"--session"_qs, u"--nofork"_qs, u"--print-address"_qs, u"--address=unix:path="_qs + tempPath(u"bus"_qs)});
        ASSERT_TRUE(m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000));
        // The line arrives with its line break, which must go before the text is used as an
        // address.
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_root = Storage::recordingsDirectory();
    }
    void TearDown() override
    {
        // Users go before what they use: the notifier holds a plain pointer to the centre, and the
        // centre and the servers are on the bus. The daemon stops last, so none of them loses its
        // connection while it is still alive.
        m_notifier.reset();
        m_center.reset();
        m_servers.clear();
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
        NorvaneTest::TearDown();
    }

    TestNotificationServer *startServer(const QStringList &capabilities = s_fullServer)
    {
        m_servers.push_back(std::make_unique<TestNotificationServer>(m_address, capabilities));
        // Owned by m_servers. The pointer stays valid when another server is added, since the
        // vector moves the owners and not the servers, and ends with m_servers.clear().
        TestNotificationServer *server = m_servers.back().get();
        // An ASSERT cannot be used in a function that returns a value, so a failed start is
        // reported and the server is returned all the same.
        EXPECT_TRUE(server->start());
        return server;
    }

    // The notifier over the real D-Bus centre; once it knows the server, when there is one.
    void startNotifier(TestNotificationServer *server)
    {
        m_center = std::make_unique<NotificationCenterDBus>(m_address);
        // The notifier gets plain addresses of the fixture's members, so it must be reset or
        // destroyed before them.
        m_notifier = std::make_unique<Notifier>(Notifier::Parts{m_center.get(),
            &m_store,
            &m_actions,
            &m_alert,
            &m_events,
            &m_timer,
            &m_clock,
            &Defaults::shared()});
        m_notifier->setup();
        // Answers to the probe notice stop here; all others go on to the notifier.
        m_center->setResponseHandler([this](const NotificationResponse &response) {
            if (response.requestIdentifier == u"test.probe")
                ++m_probes;
            else
                m_notifier->handleResponse(response);
        });
        if (server) {
            // Compares unique names, so an earlier server that held the same service name does not
            // count. As with the other helpers, a timeout leaves only this function.
            ASSERT_TRUE(waitUntil([&] { return m_center->serverOwner() == server->uniqueName(); }));
        }
    }

    void waitForNotices(TestNotificationServer *server, int count)
    {
        // At least this many: replacements and the probe also count, and more may arrive during
        // the wait. On failure the number that did arrive is printed.
        ASSERT_TRUE(waitUntil([&] { return server->notifies.size() >= count; })) << server->notifies.size();
    }

    // Waits until everything the server sent before has been handled: the answer to a probe
    // notice of our own, sent after it, has come through.
    void settle(TestNotificationServer *server)
    {
        // The probe is posted once for each server and clicked again in later calls. It goes
        // straight to the centre, past the notifier, and adds one entry to the server's notices.
        if (m_probeServer != server) {
            m_center->add({u"test.probe"_qs, u"probe"_qs, QString(), Notifier::catRecording, {}});
            ASSERT_TRUE(waitUntil([&] { return server->idOf(u"probe"_qs) != 0; }));
            m_probeServer = server;
        }
        const int before = m_probes;
        const uint probe = server->idOf(u"probe"_qs);
        // Messages from one sender arrive in order, so an answer to the probe means the server's
        // earlier signals are through. The click is repeated every 200 ms because the server
        // records the probe before the centre has its id, and a click that comes in between may
        // find no notice to belong to.
        ASSERT_TRUE(waitUntil([&] {
            server->invoke(probe, Notifier::actStop);
            return waitUntil([&] { return m_probes > before; }, 200ms);
        }));
    }

    // A pre-call reminder on the bus: an event starting in 90 s, due 3 s from now.
    uint postPreCall(TestNotificationServer *server, const QString &eventId, const QString &title)
    {
        // With the clock at T the event starts at T + 90 s. After the advance by 3 s, 87 s are
        // left and the reminder is due; the timer does not run by itself, so it is fired by hand.
        m_events.set({{eventId, title, m_clock.now().addSecs(90), u"https://meet.example/x?pwd=1"_qs, u"Meet"_qs}});
        m_clock.advance(3s);
        m_timer.fire();
        // Read after firing and still the old count, because the server's slot runs on this
        // thread, once the wait below processes events.
        const int before = server->notifies.size();
        EXPECT_TRUE(waitUntil([&] { return server->notifies.size() > before; }));
        // Gives 0, an id no notice has, instead of reading the last element of an empty list after
        // a failed wait.
        return server->notifies.isEmpty() ? 0 : server->notifies.constLast().id;
    }

    QString meeting(const QString &id, const QMap<QString, QByteArray> &files = {})
    {
        const QString folder = makeMeetingFolder(m_root, id, files);
        // The folder was made behind the store's back, so the store has to read the disk again
        // before the notifier can find the meeting.
        m_store.reload();
        return folder;
    }

    QProcess m_daemon;
    QString m_address;
    QString m_root;
    std::vector<std::unique_ptr<TestNotificationServer>> m_servers;
    // Tells settle() whether this server already has the probe. It must be cleared whenever the
    // servers are destroyed, since a new one could get the same address.
    TestNotificationServer *m_probeServer = nullptr;
    int m_probes = 0;
    // This and the parts below it are declared before the centre and the notifier, so they are
    // destroyed after them.
    ManualClock m_clock;
    MeetingStore m_store;
    RecordingActions m_actions;
    ScriptedAlert m_alert;
    ListedEvents m_events;
    HandTimer m_timer;
    std::unique_ptr<NotificationCenterDBus> m_center;
    std::unique_ptr<Notifier> m_notifier;
};

TEST_F(NotifierTest, EveryNoticeGoesOutWithItsTextsAndButtons)
{
    TestNotificationServer *server = startServer();
    startNotifier(server);
    // Actions are a flat list of key and label in turn. "default" stands for a click on the notice
    // itself and has an empty label, as there is no button to show.
    const QStringList recordButtons{u"default"_qs, QString(), u"STOP"_qs, u"Termina"_qs};
    const QStringList noteButtons{u"default"_qs,
        QString(),
        u"OPEN_NOTE"_qs,
        u"Apri"_qs,
        u"COPY_SUMMARY"_qs,
        u"Copia riepilogo"_qs};
    struct Case {
        std::function<void(Notifier &)> post;
        QString summary;
        QString body;
        QStringList actions;
    };
    // The order counts: row i is compared with the i-th notice, and the paused row must follow the
    // started one to have something to replace. The last two rows are equal on purpose, to show
    // that the same text posted twice gives two notices.
    const QList<Case> cases{
        {[](Notifier &n) { n.recordingStarted(); },
            u"Norvane · Registrazione in corso"_qs,
            u"Sto registrando questa call. Premi Termina per fermarla."_qs,
            recordButtons},
        {[](Notifier &n) { n.recordingPaused(); },
            u"Norvane · Registrazione in pausa"_qs,
            u"L'audio non viene registrato. Riprendi quando vuoi."_qs,
            recordButtons},
        {[](Notifier &n) { n.recordingEnded(); },
            u"Norvane · Registrazione terminata"_qs,
            u"Sto trascrivendo la call\u2026"_qs,
            {}},
        {[](Notifier &n) { n.postAskNotification(); },
            u"Norvane · Ho rilevato una call"_qs,
            u"Vuoi registrarla e generare le note con l'AI?"_qs,
            {u"default"_qs, QString(), u"RECORD"_qs, u"Registra"_qs, u"IGNORE"_qs, u"Ignora"_qs}},
        {[](Notifier &n) { n.noteReady(u"2026-03-01_10-00-00"_qs, u"Budget Q2"_qs); },
            u"Norvane · Nota pronta"_qs,
            u"«Budget Q2» è pronta."_qs,
            noteButtons},
        {[](Notifier &n) { n.noteReady(u"2026-03-01_11-00-00"_qs, QString()); },
            u"Norvane · Nota pronta"_qs,
            u"Il riassunto della tua call è pronto."_qs,
            noteButtons},
        {[](Notifier &n) { n.noteReady(u"2026-03-01_12-00-00"_qs, std::nullopt); },
            u"Norvane · Nota pronta"_qs,
            u"Il riassunto della tua call è pronto."_qs,
            noteButtons},
        {[](Notifier &n) { n.notify(u"Norvane · Avviso"_qs, u"Spazio quasi finito"_qs); },
            u"Norvane · Avviso"_qs,
            u"Spazio quasi finito"_qs,
            {}},
        {[](Notifier &n) { n.notify(u"Norvane · Avviso"_qs, u"Spazio quasi finito"_qs); },
            u"Norvane · Avviso"_qs,
            u"Spazio quasi finito"_qs,
            {}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        cases[i].post(*m_notifier);
        // Waiting in each round lets the server take the notice before the next is posted, so no
        // two posts are merged and the positions match.
        waitForNotices(server, i + 1);
        const NotifyCall &call = server->notifies.at(i);
        SCOPED_TRACE(call.summary.toStdString());
        EXPECT_EQ(call.appName, u"Norvane");
        EXPECT_EQ(call.summary, cases[i].summary);
        EXPECT_EQ(call.body, cases[i].body);
        EXPECT_EQ(call.actions, cases[i].actions);
        EXPECT_EQ(call.hints.value(u"sound-name"_qs), u"message-new-instant"_qs);
        // -1 leaves the duration to the server.
        EXPECT_EQ(call.timeout, -1);
    }
    // Only the paused notice replaces one (the recording notice); the two free-form ones do not.
    EXPECT_EQ(server->notifies.at(1).replacesId, server->notifies.at(0).id);
    for (int i = 2; i < cases.size(); ++i)
        EXPECT_EQ(server->notifies.at(i).replacesId, 0u) << i;
    EXPECT_NE(server->notifies.at(7).id, server->notifies.at(8).id);
}

TEST_F(NotifierTest, TheRecordingNoticeChangesInPlaceAndGoesWhenTheRecordingStops)
{
    TestNotificationServer *server = startServer();
    startNotifier(server);
    // Pause and resume before the server's first answer is in: still one notice, showing the latest.
    m_notifier->recordingStarted();
    // These calls return before events are processed, so the first notice has no id to replace
    // yet. The texts in between may be merged, which is why the number of calls is not fixed
    // below, only the least number and the last text.
    m_notifier->recordingPaused();
    m_notifier->recordingStarted();
    m_notifier->recordingEnded();
    // At least three calls: two for the recording notice, first and latest text, and one for the
    // ended notice.
    waitForNotices(server, 3);
    // Gives an update that was held back until the id was known time to arrive before the list is
    // read.
    settle(server);
    const uint recording = server->notifies.at(0).id;
    QList<NotifyCall> recordingNotices;
    for (const NotifyCall &call : std::as_const(server->notifies))
        if (call.id == recording)
            recordingNotices.append(call);
    ASSERT_GE(recordingNotices.size(), 2);
    // The first entry created the notice, so only those after it must name its id.
    for (qsizetype i = 1; i < recordingNotices.size(); ++i)
        EXPECT_EQ(recordingNotices.at(i).replacesId, recording);
    EXPECT_EQ(recordingNotices.constLast().summary, u"Norvane · Registrazione in corso");
    const uint ended = server->idOf(u"Norvane · Registrazione terminata"_qs);
    EXPECT_NE(ended, recording);

    // One after the other, each change of text replaces the same notice.
    m_notifier->recordingPaused();
    // The size is read before the wait starts, so this asks for one notice more than there are
    // now.
    waitForNotices(server, server->notifies.size() + 1);
    EXPECT_EQ(server->notifies.constLast().summary, u"Norvane · Registrazione in pausa");
    EXPECT_EQ(server->notifies.constLast().replacesId, recording);

    m_notifier->recordingStopped();
    ASSERT_TRUE(waitUntil([&] { return !server->closes.isEmpty(); }));
    settle(server);
    EXPECT_EQ(server->closes, QList<uint>{recording}); // the ended notice stays
    // Until the transcription it tells of has ended.
    m_notifier->transcriptionEnded();
    ASSERT_TRUE(waitUntil([&] { return server->closes.contains(ended); }));

    // The next recording gets a notice of its own.
    m_notifier->recordingStarted();
    waitForNotices(server, server->notifies.size() + 1);
    // The former notice was closed, so its id must not be used again.
    EXPECT_EQ(server->notifies.constLast().replacesId, 0u);

    // Stopped while its Notify may still be on the way: closed as soon as its id is known.
    m_notifier->recordingStopped();
    m_notifier->recordingStarted();
    m_notifier->recordingStopped();
    // The newest notice with the recording text has to be the last one closed. The comparison with
    // the first id is needed because that notice carried the same text and was closed earlier.
    const auto latestClosed = [&] {
        const uint latest = server->idOf(u"Norvane · Registrazione in corso"_qs);
        return latest != recording && !server->closes.isEmpty() && server->closes.constLast() == latest;
    };
    ASSERT_TRUE(waitUntil(latestClosed));
    // The first close may have come before the second notice; the settle lets that one arrive,
    // and its close can still be on the way to the server after it.
    settle(server);
    EXPECT_TRUE(waitUntil(latestClosed));
}

TEST_F(NotifierTest, RecorderButtonsReachTheRecorderAndNothingElse)
{
    TestNotificationServer *server = startServer();
    startNotifier(server);
    m_notifier->recordingStarted();
    m_notifier->postAskNotification();
    m_notifier->recordingEnded();
    m_notifier->notify(u"Norvane · Avviso"_qs, u"x"_qs);
    waitForNotices(server, 4);
    const uint recording = server->idOf(u"Norvane · Registrazione in corso"_qs);
    const uint detected = server->idOf(u"Norvane · Ho rilevato una call"_qs);

    // One button at a time, each with its own wait, so that a count going up can be put down to
    // that button.
    server->invoke(recording, u"STOP"_qs);
    ASSERT_TRUE(waitUntil([&] { return m_actions.ends == 1; }));
    server->invoke(detected, u"RECORD"_qs);
    ASSERT_TRUE(waitUntil([&] { return m_actions.autoBegins == 1; }));

    // "Ignora", unknown buttons, and clicks on notices that carry no meeting or event.
    m_actions = {};
    server->invoke(detected, u"IGNORE"_qs);
    server->invoke(detected, u"SOMETHING"_qs);
    server->invoke(recording, u"default"_qs);
    server->invoke(detected, u"default"_qs);
    server->invoke(server->idOf(u"Norvane · Registrazione terminata"_qs), u"default"_qs);
    server->invoke(server->idOf(u"Norvane · Avviso"_qs), u"default"_qs);
    // There is no event to wait for when nothing should happen. Once the probe's answer is back,
    // the six clicks before it have been handled, and an untouched m_actions means something.
    settle(server);
    EXPECT_TRUE(m_actions.untouched());
    EXPECT_TRUE(m_store.meetings().isEmpty());
}

TEST_F(NotifierTest, NoteButtonsOpenAndCopyTheNote)
{
    TestNotificationServer *server = startServer();
    startNotifier(server);
    meeting(u"2026-03-01_10-00-00"_qs, {{u"notes.md"_qs, "# Budget\n- [ ] Mandare la bozza\n"}});
    meeting(u"2026-03-02_10-00-00"_qs); // no notes.md
    m_notifier->noteReady(u"2026-03-01_10-00-00"_qs, u"Budget"_qs);
    m_notifier->noteReady(u"2026-03-02_10-00-00"_qs, std::nullopt);
    waitForNotices(server, 2);
    // Taken by position: the notices arrive in the order they were posted.
    const uint withNotes = server->notifies.at(0).id;
    const uint withoutNotes = server->notifies.at(1).id;

    server->invoke(withNotes, u"default"_qs);
    server->invoke(withNotes, u"OPEN_NOTE"_qs);
    server->invoke(withNotes, u"COPY_SUMMARY"_qs);
    // This meeting has no notes, so the press must neither copy an empty text nor repeat the
    // earlier one; the list below keeps a single entry.
    server->invoke(withoutNotes, u"COPY_SUMMARY"_qs);
    settle(server);
    // Two entries, one for the click on the notice and one for its button. Copying does not open
    // the note.
    EXPECT_EQ(m_actions.opened, (QStringList{u"2026-03-01_10-00-00"_qs, u"2026-03-01_10-00-00"_qs}));
    EXPECT_EQ(m_actions.copied, QStringList{u"# Budget\n- [ ] Mandare la bozza\n"_qs});
    EXPECT_TRUE(m_actions.started.isEmpty());
}

TEST_F(NotifierTest, PreCallButtonsRecordOrPrepareTheEventsMeeting)
{
    TestNotificationServer *server = startServer();
    startNotifier(server);

    // "Prepara nota" without a meeting for the event: a new draft, opened, no recording.
    const uint first = postPreCall(server, u"CAL:ev1"_qs, u"Revisione"_qs);
    server->invoke(first, u"PRECALL_NOTE"_qs);
    // The meeting is opened after it has been created, so once the opening is recorded the store
    // can be read without another wait.
    ASSERT_TRUE(waitUntil([&] { return m_actions.opened.size() == 1; }));
    ASSERT_EQ(m_store.meetings().size(), 1);
    const Meeting draft = m_store.meetings().constFirst();
    EXPECT_EQ(m_actions.opened.constFirst(), draft.id);
    EXPECT_EQ(draft.eventId, u"CAL:ev1");
    // The link with its query is kept whole in the meeting, though the notice names only the
    // service.
    EXPECT_EQ(draft.meetingURL, u"https://meet.example/x?pwd=1");
    EXPECT_EQ(draft.title, u"Revisione");

    // A click opens the same meeting; "Registra" records into it, since it holds no recording.
    server->invoke(first, u"default"_qs);
    server->invoke(first, u"PRECALL_RECORD"_qs);
    settle(server);
    // Three openings of one meeting: the note button, the click and the record button. Only the
    // last of them also started a recording.
    EXPECT_EQ(m_actions.opened, (QStringList{draft.id, draft.id, draft.id}));
    EXPECT_EQ(m_actions.started, QStringList{draft.id});
    EXPECT_EQ(m_store.meetings().size(), 1);

    // Once it holds a recording, "Registra" makes a new draft for the event.
    writeFile(draft.folder + u"/transcript.txt"_qs, "testo");
    m_store.reload();
    server->invoke(first, u"PRECALL_RECORD"_qs);
    settle(server);
    ASSERT_EQ(m_actions.started.size(), 2);
    // The new recording has a meeting of its own, so the transcript already there is not written
    // over.
    EXPECT_NE(m_actions.started.at(1), draft.id);
    EXPECT_EQ(m_store.meetings().size(), 2);

    // With no title and no meeting of the event, neither button does anything.
    m_actions = {};
    // The event is a different one, so the two meetings made for the first event cannot be found
    // for it.
    const uint untitled = postPreCall(server, u"CAL:ev2"_qs, QString());
    server->invoke(untitled, u"PRECALL_RECORD"_qs);
    server->invoke(untitled, u"PRECALL_NOTE"_qs);
    server->invoke(untitled, u"default"_qs);
    settle(server);
    EXPECT_TRUE(m_actions.untouched());
    EXPECT_EQ(m_store.meetings().size(), 2);
}

TEST_F(NotifierTest, AnswersCountOnlyFromTheServerAndForOurOwnNotices)
{
    TestNotificationServer *server = startServer();
    startNotifier(server);
    m_notifier->recordingStarted();
    waitForNotices(server, 1);
    const uint recording = server->notifies.at(0).id;

    // Another client on the bus sends the server's signal for our notice.
    QDBusConnection forger = QDBusConnection::connectToBus(m_address, u"forger"_qs);
    // The call after it blocks for an answer on the same connection. The bus handles one sender's
    // messages in order, so by then it has passed the signal on.
    TestNotificationServer::emitFrom(forger, recording, u"STOP"_qs);
    (void)forger.interface()->isServiceRegistered(s_service); // the forged signal has left
    // The server answers for an id it never gave us.
    server->invoke(recording + 100, u"STOP"_qs);
    settle(server);
    EXPECT_EQ(m_actions.ends, 0);

    // A forged close does not make the notice a stranger: the server's own button still counts.
    TestNotificationServer::closeFrom(forger, recording);
    (void)forger.interface()->isServiceRegistered(s_service);
    // Sent by the real server for the same id, and it must still work: had the false close been
    // believed, the id would be unknown by now.
    server->invoke(recording, u"STOP"_qs);
    ASSERT_TRUE(waitUntil([&] { return m_actions.ends == 1; }));
    m_actions.ends = 0;

    // A notice the server closed is no longer ours to answer.
    server->closed(recording);
    // Sent on the same connection as the close and so handled after it; the press must find no
    // notice.
    server->invoke(recording, u"STOP"_qs);
    settle(server);
    EXPECT_EQ(m_actions.ends, 0);

    // A new server takes the name: the old one's signals stop counting, and its ids mean nothing.
    m_notifier->recordingStarted();
    // The first recording notice, the probe of settle() and this one.
    waitForNotices(server, 3); // after the probe
    const uint oldId = server->notifies.constLast().id;
    server->stop();
    TestNotificationServer *next = startServer();
    // Until the centre has seen the new owner, the old server's signals would still count and the
    // check below would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return m_center->serverOwner() == next->uniqueName(); }));
    server->invoke(oldId, u"STOP"_qs);
    // The right sender, but this server has not given out the id yet. It numbers from 1 again, so
    // the number alone says nothing about which notice is meant.
    next->invoke(oldId, u"STOP"_qs);
    settle(next);
    EXPECT_EQ(m_actions.ends, 0);

    m_notifier->recordingStarted();
    waitForNotices(next, 2); // the probe and this one
    // The notice shown by the old server cannot be replaced on the new one, so its id must not be
    // carried over.
    EXPECT_EQ(next->notifies.constLast().replacesId, 0u);
    next->invoke(next->notifies.constLast().id, u"STOP"_qs);
    ASSERT_TRUE(waitUntil([&] { return m_actions.ends == 1; }));
    QDBusConnection::disconnectFromBus(u"forger"_qs);
}

TEST_F(NotifierTest, AMeetingIdFromANoticeMustNameAMeetingOfTheLibrary)
{
    TestNotificationServer *server = startServer();
    startNotifier(server);
    // Placed in the folder above the library, where the first two ids below lead when joined to
    // the library's path. Without a check of the id, this text would be copied.
    writeFile(m_root + u"/../notes.md"_qs, "fuori dalla libreria");
    meeting(u"2026-03-01_10-00-00"_qs, {{u"notes.md"_qs, "nota"}});
    // Two ids that climb out of the library, one well formed but without a folder, and an empty
    // one, which would lead to the library folder itself.
    for (const QString &id : {u".."_qs, u"2026-03-01_10-00-00/../.."_qs, u"2026-03-09_10-00-00"_qs, QString()})
        m_notifier->noteReady(id, u"x"_qs);
    waitForNotices(server, 4);
    // Signals sent here are handled only once events are processed, so the list does not change
    // during the loop. The probe is posted later, in settle(), and is not among the four.
    for (const NotifyCall &call : std::as_const(server->notifies)) {
        server->invoke(call.id, u"OPEN_NOTE"_qs);
        server->invoke(call.id, u"COPY_SUMMARY"_qs);
        server->invoke(call.id, u"default"_qs);
    }
    settle(server);
    EXPECT_TRUE(m_actions.untouched());
    // The one real meeting is still the only one: a press with an unknown id creates nothing.
    EXPECT_EQ(m_store.meetings().size(), 1);
}

TEST_F(NotifierTest, TitlesAreEscapedAndNoLinkEntersABody)
{
    TestNotificationServer *server = startServer({u"actions"_qs, u"body"_qs}); // no markup either
    startNotifier(server);
    const QString title = u"<a href=\"https://evil.example\">Q&A</a> <img src=x>"_qs;
    postPreCall(server, u"CAL:ev1"_qs, title);
    m_notifier->noteReady(u"2026-03-01_10-00-00"_qs, u"R&D <b>"_qs);
    waitForNotices(server, 2);
    // Only &, < and > are escaped and the quotation marks stay. The title is shown as typed, as
    // text, with no tag left in it; "Q&A" becomes "Q&amp;A".
    EXPECT_EQ(server->notifies.at(0).body,
        u"«&lt;a href=\"https://evil.example\"&gt;Q&amp;A&lt;/a&gt; &lt;img src=x&gt;» · Meet. Vuoi registrarla?");
    EXPECT_FALSE(server->notifies.at(0).body.contains(u"meet.example"));
    EXPECT_EQ(server->notifies.at(1).body, u"«R&amp;D &lt;b&gt;» è pronta.");

    // The title given back to the library is the event's own.
    server->invoke(server->notifies.at(0).id, u"PRECALL_NOTE"_qs);
    ASSERT_TRUE(waitUntil([&] { return m_store.meetings().size() == 1; }));
    // The escaping belongs to the notice alone; had the shown text been used, the library would
    // hold "&lt;a" in place of "<a".
    EXPECT_EQ(m_store.meetings().constFirst().title, title);
}

TEST_F(NotifierTest, ADetectedCallIsAskedWithANoticeOrWithTheAlert)
{
    struct Case {
        const char *what;
        std::optional<QStringList> server; // none: no server on the bus
        bool answer;
        bool notice;
        int autoBegins;
    };
    // Only a server that offers buttons can ask by notice, since the question needs an answer.
    // With no such server, or none at all, the alert asks, and its answer decides whether a
    // recording begins.
    const QList<Case> cases{
        {"server with buttons", s_fullServer, true, true, 0},
        {"server without buttons, Registra", QStringList{u"body"_qs}, true, false, 1},
        {"server without buttons, Ignora", QStringList{u"body"_qs}, false, false, 0},
        {"no server", std::nullopt, true, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from nothing, taken down in the same order as in TearDown, within one
        // test and on one bus.
        m_notifier.reset();
        m_center.reset();
        m_servers.clear();
        // The server it pointed to is gone, and the new one may be given the same address.
        m_probeServer = nullptr;
        m_actions = {};
        m_alert.asked.clear();
        m_alert.answer = c.answer;
        TestNotificationServer *server = c.server ? startServer(*c.server) : nullptr;
        startNotifier(server);

        // Notices count as allowed whenever a server answers.
        std::optional<NotificationCenter::Status> status;
        // The answer comes through a callback that writes to a local variable, so the wait has to
        // end before the variable goes out of scope.
        m_center->queryStatus(nullptr, [&](NotificationCenter::Status s) { status = s; });
        ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
        EXPECT_EQ(status->authorized, server != nullptr);
        // Follows the server's "actions" entry: a server with "body" alone is authorized but has
        // no buttons.
        EXPECT_EQ(status->actions, c.notice);

        m_notifier->askToRecord();
        if (c.notice) {
            waitForNotices(server, 1);
            EXPECT_EQ(server->notifies.at(0).summary, u"Norvane · Ho rilevato una call");
            EXPECT_TRUE(m_alert.asked.isEmpty());
            // The checks below are about the alert, which this row must not show.
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return m_alert.asked.size() == 1; }));
        EXPECT_EQ(m_alert.asked.at(0).message, u"Ho rilevato una call");
        EXPECT_EQ(m_alert.asked.at(0).informativeText, u"Vuoi registrarla e generare le note con l'AI?");
        EXPECT_EQ(m_alert.asked.at(0).recordButton, u"Registra");
        EXPECT_EQ(m_alert.asked.at(0).ignoreButton, u"Ignora");
        EXPECT_EQ(m_actions.autoBegins, c.autoBegins);
        // A server without buttons is there but must not get the question as well, or the user
        // would be asked twice.
        if (server) {
            EXPECT_TRUE(server->notifies.isEmpty());
        }
    }
}

} // namespace

#include "NotifierTest.moc"
