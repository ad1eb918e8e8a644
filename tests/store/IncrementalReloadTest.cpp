#include "Core/store/MeetingLibrary.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/PageNotesLook.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/MeetingFixtures.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

inline void PrintTo(const Meeting &meeting, std::ostream *out)
{
    *out << QString(meeting.id + u' ' + meeting.title).toStdString();
}

inline void PrintTo(const ActionItem &item, std::ostream *out)
{
    *out << QString(item.id() + u' ' + item.text + (item.done ? u" [x]" : u" [ ]")).toStdString();
}

inline void PrintTo(const DecisionItem &decision, std::ostream *out)
{
    *out << QString(decision.id() + u' ' + decision.text).toStdString();
}

namespace {

// Sets a file's modification time to `seconds` since 1970, nanoseconds included.
void setModified(const QString &path, qint64 seconds, long nanoseconds = 0)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

void ageEverything(const QString &root, qint64 seconds)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        setModified(it.next(), seconds);
}

// Writes into the file itself (same inode), as an editor saving in place does.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A meeting keeps its id; an action or a decision makes its own.
QString idOf(const Meeting &meeting)
{
    return meeting.id;
}
template <typename T> QString idOf(const T &item)
{
    return item.id();
}

// The ids of a list after applying the row changes to the ids before: what a list model holds.
template <typename T> void expectRowsFollow(const QList<T> &before, const QList<T> &after, const RowChanges &changes)
{
    QHash<QString, const T *> old;
    for (const T &item : before)
        old.insert(idOf(item), &item);
    QSet<QString> held(old.keyBegin(), old.keyEnd());
    for (const QString &id : changes.removed)
        EXPECT_TRUE(held.remove(id)) << "removed twice or never there: " << id.toStdString();
    for (const QString &id : changes.added) {
        EXPECT_FALSE(held.contains(id)) << "added twice: " << id.toStdString();
        held.insert(id);
    }
    QSet<QString> now;
    for (const T &item : after)
        now.insert(idOf(item));
    EXPECT_EQ(held, now);
    const QSet<QString> changed(changes.changed.cbegin(), changes.changed.cend());
    for (const T &item : after) {
        const auto found = old.constFind(idOf(item));
        if (found == old.cend() || changes.removed.contains(idOf(item)))
            continue;
        // A row left out of every change is the same row.
        if (!changed.contains(idOf(item))) {
            EXPECT_TRUE(**found == item) << "changed without saying so: " << idOf(item).toStdString();
        }
    }
}

// Row changes as a store sends them, gathered until taken.
class RowListener
{
public:
    explicit RowListener(MeetingStore &store)
    {
        QObject::connect(&store, &MeetingStore::meetingRowsChanged, &m_context, [this](const RowChanges &changes) {
            m_meetings.append(changes);
            ++m_signals;
        });
        QObject::connect(&store, &MeetingStore::actionRowsChanged, &m_context, [this](const RowChanges &changes) {
            m_actions.append(changes);
            ++m_signals;
        });
        QObject::connect(&store, &MeetingStore::decisionRowsChanged, &m_context, [this](const RowChanges &changes) {
            m_decisions.append(changes);
            ++m_signals;
        });
    }

    RowChanges takeMeetings() { return std::exchange(m_meetings, {}); }
    RowChanges takeActions() { return std::exchange(m_actions, {}); }
    RowChanges takeDecisions() { return std::exchange(m_decisions, {}); }
    // How many row signals came since the last call.
    int takeSignals() { return std::exchange(m_signals, 0); }

private:
    QObject m_context;
    RowChanges m_meetings;
    RowChanges m_actions;
    RowChanges m_decisions;
    int m_signals = 0;
};

class IncrementalReloadTest : public StoreTest
{
protected:
    // The store after a full read of the library, as a fresh start would see it.
    static void expectEqualsFullRebuild(const MeetingStore &store)
    {
        MeetingStore fresh;
        fresh.reload();
        fresh.reloadDecisions();
        ASSERT_EQ(store.meetings(), fresh.meetings());
        ASSERT_EQ(store.actions(), fresh.actions());
        ASSERT_EQ(store.decisions(), fresh.decisions());
        EXPECT_EQ(store.dockBadgeCount(), fresh.dockBadgeCount());
        EXPECT_EQ(store.openActionCount(), fresh.openActionCount());
    }

    // Where the store says each meeting's actions stand is where they stand in the list: the
    // places it keeps follow every move instead of being worked out again.
    static void expectRangesMatchRows(MeetingStore &store)
    {
        const QList<ActionItem> &actions = store.actions();
        QHash<QString, std::pair<qsizetype, qsizetype>> rows;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            auto &range = rows[actions[i].meetingID];
            if (range.second == 0)
                range.first = i;
            ++range.second;
        }
        for (const Meeting &meeting : store.meetings()) {
            SCOPED_TRACE(meeting.id.toStdString());
            const std::pair<qsizetype, qsizetype> expected = rows.value(meeting.id, {0, 0});
            ASSERT_EQ(store.actionRangeOf(meeting.id), expected);
        }
        EXPECT_EQ(store.actionRangeOf(QStringLiteral("2099-01-01_00-00-00")), (std::pair<qsizetype, qsizetype>{0, 0}));
    }
};

// Random edits through the store, and additions, removals and writes from outside, on a
// generated library: after each step the kept state is what a full read gives, in content and
// order, and the row signals take a list model from the old rows to the new ones.
TEST_F(IncrementalReloadTest, randomStepsKeepTheStateOfAFullRebuild)
{
    MeetingFixtures::Options options;
    options.newest = QDateTime(QDate(2025, 6, 30), QTime(17, 0));
    options.untitledEvery = 4;
    const QStringList generated = MeetingFixtures::generate(root(), 24, options);
    // A day old: folders the library may trust as unchanged while their stamps stay the same.
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
    ageEverything(root(), dayAgo);
    qint64 outsideTime = dayAgo + 1; // each outside write gets a time of its own, a day old too

    for (const quint32 seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        MeetingStore store;
        RowListener rows(store);
        store.reload();
        store.reloadDecisions();
        (void)rows.takeMeetings();
        (void)rows.takeActions();
        (void)rows.takeDecisions();
        int added = 0;

        for (int step = 0; step < 40; ++step) {
            const QList<Meeting> meetingsBefore = store.meetings();
            const QList<ActionItem> actionsBefore = store.actions();
            const QList<DecisionItem> decisionsBefore = store.decisions();
            const QStringList ownersBefore = store.actionOwners();
            const quint64 ownersRevision = store.actionOwnersRevision();
            const QList<Meeting> &meetings = store.meetings();
            ASSERT_FALSE(meetings.isEmpty());
            const Meeting meeting = meetings[random.bounded(int(meetings.size()))];
            const QString notes = meeting.folder + QStringLiteral("/notes.md");
            const int kind = random.bounded(10);
            SCOPED_TRACE(QStringLiteral("step %1 kind %2 on %3").arg(step).arg(kind).arg(meeting.id).toStdString());
            switch (kind) {
            case 0: // an action ticked through the store
                if (!store.actions().isEmpty())
                    (void)store.toggleAction(store.actions()[random.bounded(int(store.actions().size()))]);
                break;
            case 1: // a manual action
                (void)store.addManualAction(QStringLiteral("Azione %1").arg(step),
                    meeting,
                    QStringLiteral("Sara"),
                    std::nullopt,
                    false);
                break;
            case 2: // renamed through the store
                (void)store.rename(meeting, QStringLiteral("Titolo %1").arg(step));
                break;
            case 3: // moved in time through the store: the order changes
                (void)store.setDate(meeting, meeting.date.addDays(random.bounded(-30, 30)));
                break;
            case 4: { // the notes ticked from outside, same size, in place
                QByteArray bytes = readFile(notes);
                const qsizetype open = bytes.indexOf("- [ ]");
                if (open >= 0)
                    bytes[open + 3] = 'x';
                else if (const qsizetype done = bytes.indexOf("- [x]"); done >= 0)
                    bytes[done + 3] = ' ';
                writeInPlace(notes, bytes);
                setModified(notes, ++outsideTime);
                store.reload();
                break;
            }
            case 5: { // a new heading and decision from outside
                writeFile(notes,
                    QStringLiteral("# Fuori %1\n\n## Decisioni\n- Deciso %1\n\n## Azioni\n- [ ] Fare %1\n")
                        .arg(step)
                        .toUtf8());
                setModified(notes, ++outsideTime);
                store.reload();
                break;
            }
            case 6: { // a meeting added from outside
                const QString id = QStringLiteral("2025-07-%1_09-00-00").arg(1 + added++, 2, 10, QLatin1Char('0'));
                const QString folder = makeMeetingFolder(root(),
                    id,
                    {{QStringLiteral("meta.json"), QByteArrayLiteral("{\"title\":\"Nuova\"}")},
                        {QStringLiteral("notes.md"), QByteArrayLiteral("## Decisioni\n- Sì\n\n- [ ] Una cosa\n")}});
                ageEverything(folder, ++outsideTime);
                store.reload();
                break;
            }
            case 7: // a meeting removed from outside
                if (meetings.size() > 4) {
                    ASSERT_TRUE(QDir(meeting.folder).removeRecursively());
                    store.reload();
                }
                break;
            case 8: { // the title changed from outside, same size, in place
                const QString meta = meeting.folder + QStringLiteral("/meta.json");
                QByteArray bytes = readFile(meta);
                const qsizetype at = bytes.indexOf("Riunione");
                if (at < 0)
                    break;
                bytes[at] = bytes[at] == 'R' ? 'X' : 'R';
                writeInPlace(meta, bytes);
                setModified(meta, ++outsideTime);
                store.reload();
                break;
            }
            case 9: // an action deleted through the store
                if (!store.actions().isEmpty())
                    (void)store.deleteAction(store.actions()[random.bounded(int(store.actions().size()))]);
                break;
            }
            store.reloadDecisions();
            // What the store showed at once is what its files say once written.
            store.waitForWrites();
            ASSERT_NO_FATAL_FAILURE(expectEqualsFullRebuild(store));
            ASSERT_NO_FATAL_FAILURE(expectRangesMatchRows(store));
            // Whoever counts the owners again only when the revision moves counts them right.
            if (store.actionOwnersRevision() == ownersRevision) {
                EXPECT_EQ(store.actionOwners(), ownersBefore);
            }
            expectRowsFollow(meetingsBefore, store.meetings(), rows.takeMeetings());
            expectRowsFollow(actionsBefore, store.actions(), rows.takeActions());
            expectRowsFollow(decisionsBefore, store.decisions(), rows.takeDecisions());
        }
    }
    (void)generated;
}

// Meetings moved to another project on disk: the actions of one whose notes stayed as they were
// take the new project without a reread, those of one whose notes changed too are read again.
TEST_F(IncrementalReloadTest, aProjectChangedOnDiskMovesTheActionsAndRereadsChangedNotes)
{
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
    QStringList folders;
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("2025-04-%1_%2-00-00")
                               .arg(1 + i / 10, 2, 10, QLatin1Char('0'))
                               .arg(8 + i % 10, 2, 10, QLatin1Char('0'));
        folders.append(makeMeetingFolder(root(),
            id,
            {{QStringLiteral("meta.json"), R"({"title":"R )" + QByteArray::number(i) + R"(","folder":"Acme"})"},
                {QStringLiteral("notes.md"), "## Azioni\n- [ ] Uno " + QByteArray::number(i) + "\n- [x] Due\n"}}));
    }
    ageEverything(root(), dayAgo);
    MeetingStore store;
    store.reload();
    ASSERT_EQ(store.meetings().size(), 40);

    const auto move = [&](const QString &folder, int i, qint64 at) {
        const QString meta = folder + QStringLiteral("/meta.json");
        writeFile(meta, R"({"title":"R )" + QByteArray::number(i) + R"(","folder":"Beta"})");
        setModified(meta, at);
    };
    move(folders[0], 0, dayAgo + 1);
    move(folders[1], 1, dayAgo + 2);
    const QString notes = folders[1] + QStringLiteral("/notes.md");
    writeFile(notes, "## Azioni\n- [ ] Un'altra cosa da fare\n");
    setModified(notes, dayAgo + 3);
    const QList<ActionItem> before = store.actions();
    RowListener rows(store);
    store.reload();
    ASSERT_NO_FATAL_FAILURE(expectEqualsFullRebuild(store));
    expectRowsFollow(before, store.actions(), rows.takeActions());
    QStringList beta;
    for (const ActionItem &item : store.actions())
        if (item.folderName == QStringLiteral("Beta"))
            beta.append(item.text);
    beta.sort();
    EXPECT_EQ(beta,
        QStringList({QStringLiteral("Due"), QStringLiteral("Un'altra cosa da fare"), QStringLiteral("Uno 0")}));
}

// The look at the notes a page asks for when it appears, made on the reading pool: with notes
// changed on disk before it, an edit made through the store while it runs, and more looks asked
// meanwhile, it ends with what a full read gives, the row signals take a list model there, and
// a list not asked for is not published.
TEST_F(IncrementalReloadTest, aLookAtTheNotesOffThisThreadEndsAsAFullRebuild)
{
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
    const QStringList folders = MeetingFixtures::generate(root(), 60);
    ageEverything(root(), dayAgo);
    const auto notesOf
        = [&](int i, const char *file) -> QString { return root() + u'/' + folders[i] + u'/' + QLatin1String(file); };

    struct Case {
        const char *name;
        bool actions;
        bool decisions;
        std::function<void()> beforeLook; // on disk
        std::function<void(MeetingStore &)> whileLooking; // through the store
        int asksMeanwhile;
    };
    const QList<Case> cases{
        {"nothing changed", true, true, [] {}, {}, 0},
        {"notes rewritten and removed",
            true,
            true,
            [&] {
                writeFile(notesOf(3, "notes.md"), "## Decisioni\n- Nuova decisione\n\n## Azioni\n- [ ] Nuova cosa\n");
                setModified(notesOf(3, "notes.md"), dayAgo + 5);
                ASSERT_TRUE(QFile::remove(notesOf(7, "notes.md")));
                writeFile(notesOf(11, "mynotes.md"), "- [ ] Mia cosa\n");
                setModified(notesOf(11, "mynotes.md"), dayAgo + 6);
            },
            {},
            0},
        {"an action toggled while looking",
            true,
            true,
            [&] {
                writeFile(notesOf(21, "notes.md"), "## Azioni\n- [ ] Dopo\n");
                setModified(notesOf(21, "notes.md"), dayAgo + 7);
            },
            [](MeetingStore &store) { ASSERT_TRUE(store.toggleAction(store.actions().first())); },
            0},
        {"looks asked meanwhile fold into one",
            true,
            false,
            [&] {
                writeFile(notesOf(31, "notes.md"), "## Azioni\n- [x] Fatto\n");
                setModified(notesOf(31, "notes.md"), dayAgo + 8);
            },
            {},
            3},
        {"decisions alone",
            false,
            true,
            [&] {
                writeFile(notesOf(41, "notes.md"), "## Decisioni\n- Un'altra\n");
                setModified(notesOf(41, "notes.md"), dayAgo + 9);
            },
            {},
            0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MeetingStore store;
        store.setNotesLookOffThreadFrom(0);
        store.reload();
        store.reloadDecisions();
        ASSERT_NO_FATAL_FAILURE(c.beforeLook());
        const QList<ActionItem> actionsBefore = store.actions();
        const QList<DecisionItem> decisionsBefore = store.decisions();
        RowListener rows(store);
        QSignalSpy actionsPublished(&store, &MeetingStore::actionsChanged);
        QSignalSpy decisionsPublished(&store, &MeetingStore::decisionsChanged);

        store.reloadNotesInBackground(c.actions, c.decisions);
        ASSERT_TRUE(store.isLookingAtNotes());
        // Nothing of the look is published on the turn that asks for it.
        EXPECT_EQ(actionsPublished.count(), 0);
        EXPECT_EQ(decisionsPublished.count(), 0);
        int editsPublished = 0;
        if (c.whileLooking) {
            ASSERT_NO_FATAL_FAILURE(c.whileLooking(store));
            editsPublished = int(actionsPublished.count());
        }
        for (int i = 0; i < c.asksMeanwhile; ++i)
            store.reloadNotesInBackground(c.actions, c.decisions);
        ASSERT_TRUE(waitUntil([&] { return !store.isLookingAtNotes(); }, std::chrono::seconds(20)));

        const int looks = c.asksMeanwhile > 0 ? 2 : 1;
        EXPECT_EQ(actionsPublished.count(), c.actions ? editsPublished + looks : 0);
        EXPECT_EQ(decisionsPublished.count(), c.decisions ? looks : 0);
        if (c.actions) {
            expectRowsFollow(actionsBefore, store.actions(), rows.takeActions());
        }
        if (c.decisions) {
            expectRowsFollow(decisionsBefore, store.decisions(), rows.takeDecisions());
        }
        if (c.actions && c.decisions) {
            ASSERT_NO_FATAL_FAILURE(expectEqualsFullRebuild(store));
        }
    }
}

// A page that appears looks at the notes once: over a library whose look runs on the reading
// pool it starts while the page is made, before its first frame, and the page's drawn frame
// asks for nothing more; over a small one it waits for that frame, as it reads on this thread.
// The next appearance looks again, and sees a note changed on disk since.
TEST_F(IncrementalReloadTest, aPageLooksAtTheNotesOnceEachTimeItAppears)
{
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
    const QStringList folders = MeetingFixtures::generate(root(), 30);
    ageEverything(root(), dayAgo);
    const QString notes = root() + u'/' + folders[7] + QStringLiteral("/notes.md");
    for (const bool offThread : {true, false}) {
        SCOPED_TRACE(offThread ? "off this thread" : "on this thread");
        MeetingStore store;
        store.setNotesLookOffThreadFrom(offThread ? 0 : 1'000'000);
        store.reload();
        QSignalSpy published(&store, &MeetingStore::actionsChanged);
        const auto settled
            = [&] { return waitUntil([&] { return !store.isLookingAtNotes(); }, std::chrono::seconds(20)); };

        for (int appearance = 1; appearance <= 2; ++appearance) {
            SCOPED_TRACE(appearance);
            PageNotesLook look(true, false);
            look.ahead(&store);
            EXPECT_EQ(store.isLookingAtNotes(), offThread);
            EXPECT_EQ(published.count(), appearance - 1); // nothing read on this thread yet
            ASSERT_TRUE(settled());
            look.drawn(&store);
            ASSERT_TRUE(settled());
            EXPECT_EQ(published.count(), appearance);
            // Another program changes a note before the page appears again.
            writeFile(notes, "## Azioni\n- [ ] Scritta altrove " + QByteArray::number(appearance) + "\n");
            setModified(notes, dayAgo + appearance);
        }
        const QString seen = QStringLiteral("Scritta altrove 1");
        EXPECT_TRUE(std::any_of(store.actions().cbegin(), store.actions().cend(), [&](const ActionItem &item) {
            return item.text == seen;
        }));
        // A page gone before it drew asked for one look; a later page is not owed one.
        PageNotesLook gone(true, false);
        gone.ahead(&store);
        ASSERT_TRUE(settled());
        const qsizetype before = published.count();
        PageNotesLook next(true, false);
        next.drawn(&store);
        ASSERT_TRUE(settled());
        EXPECT_EQ(published.count(), before + 1);
    }
}

// An editor that saves a note in place within the same clock tick leaves size, time and inode
// as they were: the library reads such a fresh folder again rather than trust its stamps.
TEST_F(IncrementalReloadTest, aFolderWrittenInTheTickOfItsReadIsReadAgain)
{
    const QString folder = meeting(QStringLiteral("2025-03-04_10-00-00"),
        {{QStringLiteral("notes.md"), QByteArrayLiteral("# Primo titolo\n- [ ] A\n")}});
    const QString notes = folder + QStringLiteral("/notes.md");
    struct stat written {
    };
    ASSERT_EQ(::stat(QFile::encodeName(notes).constData(), &written), 0);

    MeetingLibrary library;
    ASSERT_EQ(library.load(root()).value(0).title, QStringLiteral("Primo titolo"));
    writeInPlace(notes, QByteArrayLiteral("# Altro titolo\n- [x] A\n"));
    setModified(notes, written.st_mtim.tv_sec, written.st_mtim.tv_nsec);
    EXPECT_EQ(library.load(root()).value(0).title, QStringLiteral("Altro titolo"));

    MeetingStore store;
    store.reload();
    ASSERT_EQ(store.actions().size(), 1);
    writeInPlace(notes, QByteArrayLiteral("# Altro titolo\n- [ ] A\n"));
    setModified(notes, written.st_mtim.tv_sec, written.st_mtim.tv_nsec);
    store.reloadActions();
    EXPECT_FALSE(store.actions().value(0).done);
}

// Each file a load stamps, and the folder itself, when it alone changes, has the folder read again
// and only then; the stamps of the notes and the fingerprint's times given out are those on disk.
TEST_F(IncrementalReloadTest, aChangeOfAnyStampedFileAloneIsReadAgain)
{
    const QString name = QStringLiteral("2025-03-04_10-00-00");
    const QString other = QStringLiteral("2025-03-05_10-00-00");
    const QMap<QString, QByteArray> files{{QStringLiteral("meta.json"), QByteArrayLiteral("{\"title\": \"Uno\"}")},
        {QStringLiteral("notes.md"), QByteArrayLiteral("- [ ] A\n")},
        {QStringLiteral("mynotes.md"), QByteArrayLiteral("mie")},
        {QStringLiteral("transcript.txt"), QByteArrayLiteral("parole")}};
    const QString folder = meeting(name, files);
    meeting(other, files);
    qint64 time = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
    ageEverything(root(), time);

    MeetingLibrary library;
    library.load(root());
    library.load(root());
    EXPECT_TRUE(library.lastRead().isEmpty());
    EXPECT_FALSE(library.noteStamps(QStringLiteral("2025-01-01_10-00-00")));
    EXPECT_FALSE(library.fingerprintTimes(QStringLiteral("2025-01-01_10-00-00")));
    for (const QString &file : {QString(),
             QStringLiteral("meta.json"),
             QStringLiteral("notes.md"),
             QStringLiteral("mynotes.md"),
             QStringLiteral("transcript.txt")}) {
        SCOPED_TRACE(file.toStdString());
        setModified(file.isEmpty() ? folder : folder + u'/' + file, ++time, 5);
        library.load(root());
        EXPECT_EQ(library.lastRead(), QSet<QString>{name});
        library.load(root());
        EXPECT_TRUE(library.lastRead().isEmpty());

        const MeetingFolder::Stamps stamps = MeetingFolder::stamps(folder);
        EXPECT_EQ(library.noteStamps(name), MeetingFolder::noteStamps(folder));
        const std::optional<MeetingLibrary::FingerprintTimes> times = library.fingerprintTimes(name);
        ASSERT_TRUE(times);
        const MeetingLibrary::FingerprintTimes expected = MeetingLibrary::FingerprintTimes::of(stamps);
        EXPECT_EQ(times->notes, expected.notes);
        EXPECT_EQ(times->myNotes, expected.myNotes);
        EXPECT_EQ(times->transcript, expected.transcript);
        EXPECT_NE(expected.transcript, 0.0);
    }
}

// The row signals of single changes: which rows, and nothing when nothing changed.
TEST_F(IncrementalReloadTest, rowSignalsNameTheRowsAChangeTouched)
{
    const QString older = QStringLiteral("2025-03-01_10-00-00");
    const QString newer = QStringLiteral("2025-03-04_10-00-00");
    meeting(older, {{QStringLiteral("notes.md"), QByteArrayLiteral("# Vecchia\n## Decisioni\n- Uno\n- [ ] A\n")}});
    meeting(newer, {{QStringLiteral("notes.md"), QByteArrayLiteral("# Nuova\n- [ ] B\n- [ ] C\n")}});
    MeetingStore store;
    RowListener rows(store);
    store.reload();
    store.reloadDecisions();
    EXPECT_EQ(rows.takeMeetings().added, (QStringList{newer, older}));
    EXPECT_EQ(rows.takeActions().added.size(), 3);
    EXPECT_EQ(rows.takeDecisions().added, QStringList{older + QStringLiteral("|2")});
    (void)rows.takeSignals();

    store.reload();
    store.reloadDecisions();
    EXPECT_EQ(rows.takeSignals(), 0);

    const ActionItem b = store.actions().value(0);
    (void)store.toggleAction(b);
    EXPECT_EQ(rows.takeSignals(), 1);
    EXPECT_EQ(rows.takeActions(), (RowChanges{.changed = {b.id()}}));

    ASSERT_TRUE(store.rename(*find(store, older), QStringLiteral("Rinominata")));
    EXPECT_EQ(rows.takeMeetings(), (RowChanges{.changed = {older}}));
    // The actions carry the meeting's title.
    EXPECT_EQ(rows.takeActions().changed, QStringList{older + QStringLiteral("|notes.md|3")});

    // Moved before the other meeting: same rows, another order.
    ASSERT_TRUE(store.setDate(*find(store, older), QDateTime(QDate(2025, 3, 9), QTime(9, 0))));
    const RowChanges moved = rows.takeMeetings();
    EXPECT_TRUE(moved.reordered);
    EXPECT_TRUE(moved.added.isEmpty());
    EXPECT_TRUE(moved.removed.isEmpty());
    EXPECT_TRUE(rows.takeActions().reordered);

    ASSERT_TRUE(QDir(folder(newer)).removeRecursively());
    store.reload();
    EXPECT_EQ(rows.takeMeetings().removed, QStringList{newer});
    const RowChanges gone = rows.takeActions();
    EXPECT_EQ(QSet<QString>(gone.removed.cbegin(), gone.removed.cend()),
        (QSet<QString>{newer + QStringLiteral("|notes.md|1"), newer + QStringLiteral("|notes.md|2")}));
}

// Trashing and restoring move the one row: the meeting, its actions and nothing else change,
// the state is what a full read gives, and no other folder is read for it (one made behind the
// store's back shows only at the next reload).
TEST_F(IncrementalReloadTest, trashAndRestoreMoveTheOneRow)
{
    MeetingFixtures::Options options;
    const QStringList ids = MeetingFixtures::generate(root(), 40, options);
    MeetingStore store;
    store.reload();
    RowListener rows(store);
    const QString outsider = QStringLiteral("2030-01-01_10-00-00");

    for (const qsizetype pick : {qsizetype(0), qsizetype(17), ids.size() - 1}) {
        SCOPED_TRACE(pick);
        const QString id = ids.at(pick);
        const QList<Meeting> before = store.meetings();
        const QList<ActionItem> actionsBefore = store.actions();
        qsizetype own = 0;
        for (const ActionItem &item : actionsBefore)
            own += item.meetingID == id ? 1 : 0;
        meeting(outsider, {{QStringLiteral("notes.md"), QByteArrayLiteral("# Di nascosto\n- [ ] X\n")}});

        ASSERT_TRUE(store.trash(*find(store, id)));
        EXPECT_EQ(rows.takeMeetings(), (RowChanges{.removed = {id}}));
        const RowChanges gone = rows.takeActions();
        EXPECT_EQ(gone.removed.size(), own);
        EXPECT_TRUE(gone.added.isEmpty());
        EXPECT_FALSE(find(store, outsider)) << "the library was read again";
        ASSERT_TRUE(QDir(folder(outsider)).removeRecursively());
        store.reloadDecisions(); // the decisions list follows only when asked, as after any reload
        expectEqualsFullRebuild(store);
        ASSERT_NO_FATAL_FAILURE(expectRangesMatchRows(store));

        Meeting trashed;
        for (const Meeting &m : store.trashedMeetings())
            if (m.id == id)
                trashed = m;
        ASSERT_EQ(trashed.id, id);
        ASSERT_TRUE(store.restore(trashed));
        EXPECT_EQ(rows.takeMeetings(), (RowChanges{.added = {id}}));
        EXPECT_EQ(rows.takeActions().added.size(), own);
        EXPECT_EQ(store.meetings(), before);
        EXPECT_EQ(store.actions(), actionsBefore);
        store.reloadDecisions();
        expectEqualsFullRebuild(store);
        ASSERT_NO_FATAL_FAILURE(expectRangesMatchRows(store));
    }
}

} // namespace
