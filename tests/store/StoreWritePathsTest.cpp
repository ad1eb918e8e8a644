// The store's paths that read less than a full reload: the reload in the background, the
// writes of one meeting's "meta.json", and the project rename or deletion of many meetings
// written off the main thread. Each must leave what a full reload of the same files gives.
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MetaFile.h"
#include "Core/store/RenameJournal.h"
#include "tests/store/StoreFixture.h"

#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class StoreWritePathsTest : public StoreTest
{
protected:
    // What a store of its own reads from the same files.
    struct FullRead {
        QList<Meeting> meetings;
        QList<ActionItem> actions;
        QList<DecisionItem> decisions;
    };
    static FullRead fullRead()
    {
        MeetingStore fresh;
        fresh.reload();
        fresh.reloadDecisions();
        return {fresh.meetings(), fresh.actions(), fresh.decisions()};
    }
    // The decisions only when the store has read them.
    void expectSameAsFullRead(const MeetingStore &store, bool decisions = false)
    {
        const FullRead read = fullRead();
        EXPECT_EQ(store.meetings(), read.meetings);
        EXPECT_EQ(store.actions(), read.actions);
        if (decisions) {
            EXPECT_EQ(store.decisions(), read.decisions);
        }
    }
    void library(int count, const QString &project = {}, bool decisions = false)
    {
        const QDateTime first(QDate(2025, 3, 1), QTime(8, 0));
        for (int i = 0; i < count; ++i) {
            const QString id = first.addSecs(3600 * i).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
            QByteArray meta = R"({"title":"Riunione )" + QByteArray::number(i) + '"';
            if (!project.isEmpty())
                meta += R"(,"folder":")" + project.toUtf8() + '"';
            meeting(id,
                {{QStringLiteral("meta.json"), meta + '}'},
                    {QStringLiteral("notes.md"),
                        QByteArray("# R\n## Azioni\n- [ ] Chiamare Anna\n- [x] Fatto\n")
                            + (decisions ? "## Decisioni\n- Si parte a maggio\n" : "")}});
        }
    }
};

TEST_F(StoreWritePathsTest, AReloadInTheBackgroundPublishesWhatAReloadReads)
{
    library(6);
    meeting(QStringLiteral("2025-02-01_09-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Kick-off","folder":"Acme"})"},
            {QStringLiteral("notes.md"),
                "# Kick-off\n## Decisioni\n- Si parte\n## Azioni\n- [ ] Preventivo @Marco\n"}});
    MeetingStore store;
    QSignalSpy meetings(&store, &MeetingStore::meetingsChanged);
    QSignalSpy rows(&store, &MeetingStore::meetingRowsChanged);
    QSignalSpy reloaded(&store, &MeetingStore::meetingsReloaded);
    QSignalSpy decisions(&store, &MeetingStore::decisionsChanged);

    store.reloadInBackground(true);
    EXPECT_TRUE(store.isReloadingInBackground());
    EXPECT_TRUE(store.meetings().isEmpty()); // nothing yet: the reading runs elsewhere
    store.reloadInBackground(); // folded into one more run
    ASSERT_TRUE(waitUntil([&] { return reloaded.count() == 2; }, 20s));
    EXPECT_FALSE(store.isReloadingInBackground());
    EXPECT_EQ(meetings.count(), 1); // the second run found the same list
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.first().first().value<RowChanges>().added.size(), 7);
    EXPECT_EQ(decisions.count(), 1);
    ASSERT_EQ(store.decisions().size(), 1);
    EXPECT_EQ(store.decisions().first().text, QStringLiteral("Si parte"));
    EXPECT_EQ(store.folders(), QStringList{QStringLiteral("Acme")});
    expectSameAsFullRead(store);

    // A change and a reload made here while the worker reads win over the worker's result.
    meeting(QStringLiteral("2025-02-02_09-00-00"), {{QStringLiteral("meta.json"), R"({"title":"Nuova"})"}});
    store.reloadInBackground();
    store.reload();
    const QList<Meeting> now = store.meetings();
    EXPECT_EQ(now.size(), 8);
    ASSERT_TRUE(waitUntil([&] { return !store.isReloadingInBackground(); }, 20s));
    EXPECT_EQ(store.meetings(), now);
    expectSameAsFullRead(store);

    // Edits in the background's wake keep working on the lists it published.
    const ActionItem first = store.actions().first();
    ASSERT_TRUE(store.toggleAction(first));
    EXPECT_NE(store.actions().first().done, first.done);
    expectSameAsFullRead(store);
    MeetingIndex::shared().waitForIdle();
}

TEST_F(StoreWritePathsTest, AnEditBetweenTheMeetingsAndTheActionsOfABackgroundReloadIsKept)
{
    // The meetings are published a turn before the actions and decisions read with them: an
    // edit made in between, by a listener of the meetings or on a turn of its own, must survive,
    // and the new notes' actions must still come.
    library(3);
    MeetingStore store;
    store.reload();
    QSignalSpy reloaded(&store, &MeetingStore::meetingsReloaded);
    const struct {
        const char *name;
        const char *id;
        bool nextTurn;
    } cases[] = {
        {"a listener of the meetings", "2025-04-01_09-00-00", false},
        {"the next turn", "2025-04-02_09-00-00", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reloaded.clear();
        meeting(QString::fromLatin1(c.id),
            {{QStringLiteral("meta.json"), R"({"title":"Nuova"})"},
                {QStringLiteral("notes.md"), "# Nuova\n## Decisioni\n- Si va\n## Azioni\n- [ ] Inviare il piano\n"}});
        const qsizetype before = store.actions().size();
        const ActionItem toggled = store.actions().last();
        bool edited = false;
        const auto edit = [&] { edited = bool(store.toggleAction(toggled)); };
        QObject::connect(
            &store,
            &MeetingStore::meetingsChanged,
            &store,
            [&] {
                EXPECT_EQ(store.actions().size(), before); // still the list it had, whole
                if (c.nextTurn)
                    QMetaObject::invokeMethod(&store, edit, Qt::QueuedConnection);
                else
                    edit();
            },
            Qt::SingleShotConnection);

        store.reloadInBackground(true);
        ASSERT_TRUE(waitUntil([&] { return reloaded.count() == 1 && edited; }, 20s));
        EXPECT_FALSE(store.isReloadingInBackground());
        EXPECT_EQ(store.actions().size(), before + 1);
        const auto kept = std::find_if(store.actions().cbegin(), store.actions().cend(), [&](const ActionItem &item) {
            return item.id() == toggled.id();
        });
        ASSERT_NE(kept, store.actions().cend());
        EXPECT_NE(kept->done, toggled.done);
        EXPECT_EQ(store.decisions().size(), c.nextTurn ? 2 : 1);
        expectSameAsFullRead(store);
    }
    MeetingIndex::shared().waitForIdle();
}

TEST_F(StoreWritePathsTest, ATitleDateOrProjectWriteReadsThatMeetingAloneAndPublishesItsRow)
{
    library(5, QStringLiteral("Acme"), true);
    MeetingStore store;
    store.reload();
    store.reloadDecisions(); // as the window has them: a write brings them up to date too
    (void)store.createFolder(QStringLiteral("Beta"));
    MeetingIndex::shared().waitForIdle();
    QSignalSpy rows(&store, &MeetingStore::meetingRowsChanged);
    QSignalSpy actionRows(&store, &MeetingStore::actionRowsChanged);
    QSignalSpy reloaded(&store, &MeetingStore::meetingsReloaded);

    struct Case {
        const char *name;
        std::function<StoreResult(const Meeting &)> write;
        bool moves;
    };
    const Case cases[] = {
        {"rename", [&](const Meeting &m) { return store.rename(m, QStringLiteral("Nuovo titolo")); }, false},
        {"assign", [&](const Meeting &m) { return store.assign(m, QStringLiteral("Beta")); }, false},
        {"unassign", [&](const Meeting &m) { return store.assign(m, std::nullopt); }, false},
        {"a new project", [&](const Meeting &m) { return store.assign(m, QStringLiteral("Gamma")); }, false},
        // The list is newest first: a later date moves it up, an earlier one down, and one equal
        // to another meeting's puts it where the listing's order puts it among them.
        {"setDate",
            [&](const Meeting &m) { return store.setDate(m, QDateTime(QDate(2030, 1, 1), QTime(9, 0))); },
            true},
        {"an earlier date",
            [&](const Meeting &m) { return store.setDate(m, QDateTime(QDate(2020, 1, 1), QTime(9, 0))); },
            true},
        {"another meeting's date",
            [&](const Meeting &m) { return store.setDate(m, store.meetings().at(4).date); },
            true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rows.clear();
        actionRows.clear();
        reloaded.clear();
        const Meeting target = store.meetings().at(2);
        ASSERT_TRUE(c.write(target));
        ASSERT_EQ(rows.count(), 1);
        const RowChanges changes = rows.first().first().value<RowChanges>();
        EXPECT_EQ(changes.changed, QStringList{target.id});
        EXPECT_TRUE(changes.added.isEmpty());
        EXPECT_TRUE(changes.removed.isEmpty());
        EXPECT_EQ(changes.reordered, c.moves);
        EXPECT_EQ(reloaded.count(), 1);
        ASSERT_EQ(actionRows.count(), 1); // the meeting's actions carry its title, date and project
        // Shown before it is written; once written, the row is what its files say.
        store.waitForWrites();
        EXPECT_EQ(rows.count(), 1);
        // The decisions carry the meeting's date (its title and project only from a reload).
        expectSameAsFullRead(store, c.moves);
        if (QString::fromLatin1(c.name) == u"a new project") {
            EXPECT_TRUE(store.folders().contains(QStringLiteral("Gamma"))); // adopted as a reload would
        }
    }
    EXPECT_EQ(store.meetings().last().date, QDateTime(QDate(2020, 1, 1), QTime(9, 0)));

    MeetingIndex::shared().waitForIdle();
    // The index was told of each: the new title is found.
    const auto hits = MeetingIndex::shared().search(QStringLiteral("Nuovo titolo"), 10);
    ASSERT_TRUE(hits);
    EXPECT_FALSE(hits->isEmpty());
    // Several in one batch are shown together, each with its last fields.
    rows.clear();
    {
        MeetingStore::Batch batch(store);
        const Meeting first = store.meetings().at(0);
        const Meeting second = store.meetings().at(1);
        ASSERT_TRUE(store.rename(first, QStringLiteral("Primo")));
        ASSERT_TRUE(store.assign(second, QStringLiteral("Beta")));
        const auto renamed = std::find_if(store.meetings().cbegin(), store.meetings().cend(), [&](const Meeting &m) {
            return m.id == first.id;
        });
        ASSERT_NE(renamed, store.meetings().cend());
        ASSERT_TRUE(store.setDate(*renamed, QDateTime(QDate(2019, 5, 5), QTime(9, 0))));
        EXPECT_TRUE(rows.isEmpty());
    }
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.first().first().value<RowChanges>().changed.size(), 2);
    EXPECT_EQ(store.meetings().last().title, QStringLiteral("Primo"));
    store.waitForWrites();
    expectSameAsFullRead(store, true);
}

TEST_F(StoreWritePathsTest, ALargeProjectIsRenamedOffTheMainThreadAndKeepsEditsMadeMeanwhile)
{
    library(80, QStringLiteral("Acme"));
    const QString damagedID = QStringLiteral("2025-03-01_12-00-00");
    MeetingStore store;
    store.reload();
    ASSERT_EQ(store.meetingsIn(QStringLiteral("Acme")).size(), 80);
    QSignalSpy progress(&store, &MeetingStore::projectWorkProgressed);

    // A member whose file goes bad after the library was read is kept as it is.
    const QByteArray damaged = R"({"folder":"Acme","title":"Tagli)";
    writeFile(MetaFile::path(folder(damagedID)), damaged);
    ASSERT_TRUE(store.renameFolder(QStringLiteral("Acme"), QStringLiteral("Zeta")));
    // Shown at once; the files follow.
    EXPECT_TRUE(store.isProjectWorkRunning());
    EXPECT_EQ(store.folders(), QStringList{QStringLiteral("Zeta")});
    EXPECT_EQ(store.meetingsIn(QStringLiteral("Zeta")).size(), 80);
    for (const ActionItem &item : store.actions())
        EXPECT_EQ(item.folderName, QStringLiteral("Zeta")) << qPrintable(item.id());
    // One rename at a time.
    EXPECT_FALSE(store.renameFolder(QStringLiteral("Zeta"), QStringLiteral("Altro")));
    // An edit of a member made meanwhile is kept with the new project.
    const Meeting edited = store.meetings().at(10);
    ASSERT_TRUE(store.rename(edited, QStringLiteral("Titolo cambiato")));

    ASSERT_TRUE(settled(store));
    // The damaged member kept the journal; it reads as no project's, so the next reload's
    // completion has nothing left to do and ends it.
    EXPECT_TRUE(QFile::exists(RenameJournal::path()));
    store.reload();
    ASSERT_TRUE(settled(store));
    EXPECT_FALSE(QFile::exists(RenameJournal::path()));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toLongLong(), 80);
    EXPECT_EQ(progress.last().at(1).toLongLong(), 80);
    EXPECT_EQ(metaBytes(folder(damagedID)), damaged);
    const QJsonObject meta = MetaFile::read(edited.folder);
    EXPECT_EQ(meta.value(QStringLiteral("title")).toString(), QStringLiteral("Titolo cambiato"));
    EXPECT_EQ(meta.value(QStringLiteral("folder")).toString(), QStringLiteral("Zeta"));
    for (const Meeting &m : store.meetings()) {
        if (m.id != damagedID) {
            EXPECT_EQ(m.folderName, QStringLiteral("Zeta")) << qPrintable(m.id);
        }
        EXPECT_FALSE(QFile::exists(m.folder + QStringLiteral("/.meta.json.rewrite"))) << qPrintable(m.id);
    }
    expectSameAsFullRead(store);

    // Deleted the same way: every member leaves the project.
    writeFile(MetaFile::path(folder(damagedID)), R"({"title":"Riparato","folder":"Zeta"})");
    store.reload();
    ASSERT_TRUE(store.deleteFolder(QStringLiteral("Zeta")));
    EXPECT_TRUE(store.folders().isEmpty());
    ASSERT_TRUE(settled(store));
    EXPECT_TRUE(store.folders().isEmpty());
    for (const Meeting &m : store.meetings())
        EXPECT_FALSE(m.folderName) << qPrintable(m.id);
    expectSameAsFullRead(store);
    MeetingIndex::shared().waitForIdle();
}

} // namespace
