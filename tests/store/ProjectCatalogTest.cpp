#include "Core/store/ProjectCatalog.h"

#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/store/FolderKeyRewrite.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/MetaFile.h"
#include "Core/store/RenameJournal.h"
#include "Core/store/StoreWriter.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QString s_march = u"2025-03-01_10-00-00"_qs;

const QString s_may = u"2025-05-01_10-00-00"_qs;

// The catalog on its own, over real files, with a store around it that records what it was
// asked to do and applies it the way MeetingStore does.
class ProjectCatalogTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        QDir().mkpath(root());
        Log::setSinkForTests([this](Log::Area, const QString &line) { m_log.append(line); });
    }
    void TearDown() override
    {
        m_catalog.reset();
        Log::setSinkForTests({});
        StoreTest::TearDown();
    }

    // Made on first use, so that it starts from what the test has put on disk.
    ProjectCatalog &catalog()
    {
        if (!m_catalog)
            m_catalog = std::make_unique<ProjectCatalog>(m_meetings, m_writer, hooks());
        return *m_catalog;
    }
    // What the catalog queued on the write thread is written, and its outcome heard.
    void settle() { m_writer.waitForIdle(); }

    // The store's reload, as far as the catalog is concerned.
    void reload()
    {
        m_meetings = MeetingLibrary::list(root());
        MeetingLibrary::sortNewestFirst(m_meetings);
        catalog().adoptFoldersFromMeetings();
    }

    // Projects Alpha and Beta, the March meeting in Alpha and the May one in Beta, loaded and
    // settled; nothing recorded yet.
    void twoProjects()
    {
        FoldersManifest manifest;
        manifest.folders = {u"Alpha"_qs, u"Beta"_qs};
        (void)FoldersManifest::write(manifest);
        inProject(s_march, u"Alpha"_qs);
        inProject(s_may, u"Beta"_qs);
        reload();
        ASSERT_EQ(catalog().folders(), (QStringList{u"Alpha"_qs, u"Beta"_qs}));
        m_events.clear();
    }

    QString inProject(const QString &id, const QString &project)
    {
        return meeting(id, {{u"meta.json"_qs, MetaFile::bytes(QJsonObject{{u"folder"_qs, project}})}});
    }
    const Meeting &loaded(const QString &id) const
    {
        const auto found
            = std::find_if(m_meetings.cbegin(), m_meetings.cend(), [&](const Meeting &m) { return m.id == id; });
        EXPECT_NE(found, m_meetings.cend()) << id.toStdString();
        return *found;
    }
    static QString folderOf(const QString &meetingFolder)
    {
        return MetaFile::read(meetingFolder).value(u"folder"_qs).toString();
    }
    static QString shown(const ProjectCatalog::StringMap &colors)
    {
        QStringList pairs;
        for (auto it = colors.cbegin(); it != colors.cend(); ++it)
            pairs.append(it.key() + u'=' + it.value());
        return pairs.join(u',');
    }

    QList<Meeting> m_meetings;
    QStringList m_events; // what the store was asked, in order
    QStringList m_log; // notices too: with no desktop they go to the log
    StoreWriter m_writer;
    std::unique_ptr<ProjectCatalog> m_catalog;

private:
    ProjectCatalog::Hooks hooks()
    {
        return {
            // Recorded with the list as it still is: the store is told before the change.
            .willChange = [this] { m_events.append(u"will:"_qs + m_catalog->folders().join(u',')); },
            .foldersChanged = [this] { m_events.append(u"folders:"_qs + m_catalog->folders().join(u',')); },
            .folderColorsChanged = [this] { m_events.append(u"colors:"_qs + shown(m_catalog->folderColors())); },
            .respellMeetings =
                [this](const QHash<QString, QString> &folderNames, const QList<qsizetype> &) {
                    QStringList names;
                    for (auto it = folderNames.cbegin(); it != folderNames.cend(); ++it)
                        names.append(it.key() + u'=' + it.value());
                    names.sort();
                    m_events.append(u"respell:"_qs + names.join(u','));
                    for (Meeting &m : m_meetings)
                        if (folderNames.contains(m.id))
                            m.folderName = folderNames.value(m.id);
                },
            .publishMeetings =
                [this](QList<Meeting> meetings) {
                    m_events.append(u"publish"_qs);
                    m_meetings = std::move(meetings);
                },
            .workStarted = [this] { m_events.append(u"work"_qs); },
            .workProgressed = [](qsizetype, qsizetype) {},
            .workFinished =
                [this] {
                    m_events.append(u"reload"_qs);
                    reload();
                },
        };
    }
};

// ---- What the store is told

TEST_F(ProjectCatalogTest, TheStoreHearsBeforeAndAfterEachChangeAndReloadsWhereTheOperationSays)
{
    struct Case {
        const char *name;
        std::function<StoreResult(ProjectCatalog &)> run;
        // The first two things the store hears; every operation here changes the list or colours.
        QStringList first;
        int reloads;
        int publishes;
    };
    const Case cases[] = {
        {"createFolder",
            [](ProjectCatalog &c) { return c.createFolder(u"Gamma"_qs); },
            {u"will:Alpha,Beta"_qs, u"folders:Alpha,Beta,Gamma"_qs},
            0,
            0},
        {"renameFolder",
            [](ProjectCatalog &c) { return c.renameFolder(u"Alpha"_qs, u"Omega"_qs); },
            {u"will:Alpha,Beta"_qs, u"folders:Omega,Beta"_qs},
            1,
            0},
        {"moveFolder",
            [](ProjectCatalog &c) { return c.moveFolder(u"Beta"_qs, true); },
            {u"will:Alpha,Beta"_qs, u"folders:Beta,Alpha"_qs},
            0,
            0},
        {"reorderFolder",
            [](ProjectCatalog &c) { return c.reorderFolder(u"Beta"_qs, u"Alpha"_qs); },
            {u"will:Alpha,Beta"_qs, u"folders:Beta,Alpha"_qs},
            0,
            0},
        {"setFolderColor",
            [](ProjectCatalog &c) { return c.setFolderColor(u"Beta"_qs, u"verde"_qs); },
            {u"will:Alpha,Beta"_qs, u"colors:Beta=verde"_qs},
            0,
            0},
        {"deleteFolder",
            [](ProjectCatalog &c) { return c.deleteFolder(u"Alpha"_qs); },
            {u"will:Alpha,Beta"_qs, u"folders:Beta"_qs},
            1,
            0},
        // Its members' files are written as a rename's: the library is read again after them.
        {"applyRemoteRename",
            [](ProjectCatalog &c) { return c.applyRemoteRename(u"alpha"_qs, u"Omega"_qs); },
            {u"will:Alpha,Beta"_qs, u"folders:Omega,Beta"_qs},
            1,
            1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        m_catalog.reset();
        twoProjects();

        ASSERT_TRUE(c.run(catalog()).has_value());
        settle();
        EXPECT_EQ(m_events.mid(0, 2), c.first) << m_events.join(u' ').toStdString();
        EXPECT_EQ(m_events.count(u"reload"_qs), c.reloads);
        EXPECT_EQ(m_events.count(u"publish"_qs), c.publishes);
        // Every assignment is kept in the defaults as it is made.
        if (!m_events.filter(u"folders:"_qs).isEmpty()) {
            EXPECT_EQ(Defaults::shared().stringArray(u"folders"_qs), catalog().folders());
        }
        if (!m_events.filter(u"colors:"_qs).isEmpty()) {
            const QVariantMap stored = Defaults::shared().dictionary(u"folderColors"_qs).value_or(QVariantMap());
            EXPECT_EQ(stored.size(), catalog().folderColors().size());
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                EXPECT_EQ(catalog().folderColors().value(it.key()), it.value().toString());
        }
    }
}

TEST_F(ProjectCatalogTest, AdoptionRespellsTheStoresMeetingsInPlaceAndASettledLibraryHearsNothing)
{
    const QString march = inProject(s_march, u"Alpha"_qs);
    inProject(s_may, u"alpha"_qs);
    Defaults::shared().set(u"folders"_qs, QStringList{u"Alpha"_qs, u"Zeta"_qs});

    reload();
    EXPECT_EQ(m_events,
        (QStringList{u"respell:2025-03-01_10-00-00=alpha"_qs, u"will:Alpha,Zeta"_qs, u"folders:alpha,Zeta"_qs}));
    EXPECT_EQ(loaded(s_march).folderName, u"alpha"_qs);
    EXPECT_EQ(folderOf(march), u"alpha");

    m_events.clear();
    reload();
    reload();
    EXPECT_TRUE(m_events.isEmpty()) << m_events.join(u' ').toStdString();
}

TEST_F(ProjectCatalogTest, ARemoteRenamePublishesTheMeetingsRespelledAndWritesNoManifest)
{
    twoProjects();
    // Sync has written the manifest as it now stands: the rename leaves it as it is.
    FoldersManifest synced;
    synced.folders = {u"Omega"_qs, u"Beta"_qs};
    (void)FoldersManifest::write(synced);
    const QByteArray manifest = readFile(FoldersManifest::path());
    ASSERT_TRUE(catalog().applyRemoteRename(u"ALPHA"_qs, u"Omega"_qs).has_value());
    settle();
    EXPECT_EQ(loaded(s_march).folderName, u"Omega"_qs);
    EXPECT_EQ(loaded(s_may).folderName, u"Beta"_qs);
    EXPECT_EQ(folderOf(folder(s_march)), u"Omega");
    EXPECT_EQ(readFile(FoldersManifest::path()), manifest);
}

// ---- Refusals and failures

TEST_F(ProjectCatalogTest, RefusalsChangeNothingWriteNothingAndSayNothing)
{
    twoProjects();
    const QByteArray manifest = readFile(FoldersManifest::path());
    const QByteArray meta = metaBytes(folder(s_march));
    Defaults::shared().remove(u"folders"_qs);

    struct Case {
        const char *name;
        std::function<StoreResult(ProjectCatalog &)> run;
    };
    const Case cases[] = {
        {"create blank", [](ProjectCatalog &c) { return c.createFolder(u" \n\t"_qs); }},
        {"create taken in another case", [](ProjectCatalog &c) { return c.createFolder(u"  beta"_qs); }},
        {"rename to blank", [](ProjectCatalog &c) { return c.renameFolder(u"Alpha"_qs, u"\n"_qs); }},
        {"rename to itself", [](ProjectCatalog &c) { return c.renameFolder(u"Alpha"_qs, u" Alpha "_qs); }},
        {"rename onto another", [](ProjectCatalog &c) { return c.renameFolder(u"Alpha"_qs, u"BETA"_qs); }},
        {"move the first up", [](ProjectCatalog &c) { return c.moveFolder(u"Alpha"_qs, true); }},
        {"move the last down", [](ProjectCatalog &c) { return c.moveFolder(u"Beta"_qs, false); }},
        {"move an unlisted one", [](ProjectCatalog &c) { return c.moveFolder(u"alpha"_qs, false); }},
        {"reorder onto itself", [](ProjectCatalog &c) { return c.reorderFolder(u"Beta"_qs, u"Beta"_qs); }},
        {"reorder an unlisted one", [](ProjectCatalog &c) { return c.reorderFolder(u"Gamma"_qs, u"Alpha"_qs); }},
        {"reorder before an unlisted one", [](ProjectCatalog &c) { return c.reorderFolder(u"Beta"_qs, u"Gamma"_qs); }},
        {"remote rename from nothing", [](ProjectCatalog &c) { return c.applyRemoteRename(u""_qs, u"Omega"_qs); }},
        {"remote rename to nothing", [](ProjectCatalog &c) { return c.applyRemoteRename(u"Alpha"_qs, u""_qs); }},
        {"remote rename to itself", [](ProjectCatalog &c) { return c.applyRemoteRename(u"Alpha"_qs, u"Alpha"_qs); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StoreResult result = c.run(catalog());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), StoreError::refused());
        EXPECT_TRUE(m_events.isEmpty()) << m_events.join(u' ').toStdString();
        EXPECT_EQ(catalog().folders(), (QStringList{u"Alpha"_qs, u"Beta"_qs}));
        EXPECT_EQ(readFile(FoldersManifest::path()), manifest);
        EXPECT_EQ(metaBytes(folder(s_march)), meta);
        EXPECT_FALSE(Defaults::shared().contains(u"folders"_qs));
        EXPECT_FALSE(QFile::exists(RenameJournal::path()));
    }
}

TEST_F(ProjectCatalogTest, AManifestThatCannotBeWrittenHereIsNotSaved)
{
    struct Case {
        const char *name;
        std::function<StoreResult(ProjectCatalog &)> run;
        QStringList folders; // the list afterwards
    };
    const Case cases[] = {
        // Nothing is kept: a project the manifest lacks would be gone at the next launch.
        {"createFolder", [](ProjectCatalog &c) { return c.createFolder(u"Gamma"_qs); }, {u"Alpha"_qs, u"Beta"_qs}},
        {"setFolderColor",
            [](ProjectCatalog &c) { return c.setFolderColor(u"Alpha"_qs, u"blu"_qs); },
            {u"Alpha"_qs, u"Beta"_qs}},
        // The order is shown as asked all the same.
        {"moveFolder", [](ProjectCatalog &c) { return c.moveFolder(u"Beta"_qs, true); }, {u"Beta"_qs, u"Alpha"_qs}},
        {"reorderFolder",
            [](ProjectCatalog &c) { return c.reorderFolder(u"Beta"_qs, u"Alpha"_qs); },
            {u"Beta"_qs, u"Alpha"_qs}},
        {"sortFoldersAlphabetically",
            [](ProjectCatalog &c) { return c.sortFoldersAlphabetically(); },
            {u"Alpha"_qs, u"Beta"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        m_catalog.reset();
        twoProjects();
        // A folder where the file should be: its writes fail (also as root).
        (void)QFile::remove(FoldersManifest::path());
        ASSERT_TRUE(QDir().mkdir(FoldersManifest::path()));

        const StoreResult result = c.run(catalog());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), StoreError::notSaved());
        EXPECT_EQ(catalog().folders(), c.folders);
        EXPECT_TRUE(catalog().folderColors().isEmpty());
        if (c.folders == QStringList{u"Alpha"_qs, u"Beta"_qs}) {
            EXPECT_TRUE(m_events.isEmpty()) << m_events.join(u' ').toStdString();
        }
    }
}

// A rename or deletion is shown at once and written on the write thread: what could not be
// written there is told, and the journal of a rename left half done stays for a later reload.
TEST_F(ProjectCatalogTest, ARenameOrDeletionThatCannotBeWrittenIsToldAndARenameIsKeptForLater)
{
    const QString manifest = FoldersManifest::path();
    const QString journal = RenameJournal::path();
    struct Case {
        const char *name;
        QString blocked; // a folder where this file should be; none: no write at all succeeds
        std::function<StoreResult(ProjectCatalog &)> run;
        QStringList shown; // the list at once
        QStringList folders; // the list once written
        QString march; // the project the March meeting says afterwards, shown and on disk
        const char *told;
        bool journalKept;
    };
    const Case cases[] = {
        // The members follow; the manifest is written again at a later reload.
        {"renameFolder",
            manifest,
            [](ProjectCatalog &c) { return c.renameFolder(u"Alpha"_qs, u"Omega"_qs); },
            {u"Omega"_qs, u"Beta"_qs},
            {u"Omega"_qs, u"Beta"_qs},
            u"Omega"_qs,
            "Rinomina del progetto non finita",
            true},
        {"deleteFolder",
            manifest,
            [](ProjectCatalog &c) { return c.deleteFolder(u"Alpha"_qs); },
            {u"Beta"_qs},
            {u"Beta"_qs},
            QString(),
            "Progetto non aggiornato",
            false},
        // Not recorded (nothing can be written at all), not begun: what is shown goes back.
        {"renameFolder unrecorded",
            QString(),
            [](ProjectCatalog &c) { return c.renameFolder(u"Alpha"_qs, u"Omega"_qs); },
            {u"Omega"_qs, u"Beta"_qs},
            {u"Alpha"_qs, u"Beta"_qs},
            u"Alpha"_qs,
            "Progetto non rinominato",
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        m_catalog.reset();
        twoProjects();
        if (!c.blocked.isEmpty()) {
            (void)QFile::remove(c.blocked);
            ASSERT_TRUE(QDir().mkdir(c.blocked));
        }
        m_log.clear();

        {
            // No file grows past nothing: a full disk, as far as the catalog can tell.
            std::optional<FileSizeLimit> full;
            if (c.blocked.isEmpty())
                full.emplace(0);
            ASSERT_TRUE(c.run(catalog()).has_value());
            EXPECT_EQ(catalog().folders(), c.shown);
            settle();
        }
        EXPECT_EQ(catalog().folders(), c.folders);
        EXPECT_EQ(m_events.count(u"reload"_qs), 1);
        EXPECT_EQ(loaded(s_march).folderName.value_or(QString()), c.march);
        EXPECT_EQ(folderOf(folder(s_march)), c.march);
        EXPECT_EQ(m_log.filter(QString::fromUtf8(c.told)).size(), 1) << m_log.join(u'\n').toStdString();
        EXPECT_EQ(QFileInfo::exists(journal), c.journalKept);
    }
}

TEST_F(ProjectCatalogTest, AMeetingFileThatCannotBeWrittenIsKeptAndTold)
{
    const QString april = u"2025-04-01_10-00-00"_qs;
    struct Case {
        const char *name;
        std::function<StoreResult(ProjectCatalog &)> run;
        QString aprilAfter; // the other meeting of the project: still written
        bool journalKept; // a rename's: until every member says the new name
    };
    const Case cases[] = {
        {"renameFolder", [](ProjectCatalog &c) { return c.renameFolder(u"Alpha"_qs, u"Omega"_qs); }, u"Omega"_qs, true},
        {"deleteFolder", [](ProjectCatalog &c) { return c.deleteFolder(u"Alpha"_qs); }, u""_qs, false},
        {"applyRemoteRename",
            [](ProjectCatalog &c) { return c.applyRemoteRename(u"alpha"_qs, u"Omega"_qs); },
            u"Omega"_qs,
            true},
    };
    const QByteArray damaged = R"({"folder":"Alpha","title":"Tagliato)";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        m_catalog.reset();
        inProject(april, u"Alpha"_qs);
        twoProjects();
        // Cut short after the library was read (another computer's copy arriving, say).
        writeFile(MetaFile::path(folder(s_march)), damaged);
        m_log.clear();

        ASSERT_TRUE(c.run(catalog()).has_value());
        settle();
        EXPECT_EQ(metaBytes(folder(s_march)), damaged);
        EXPECT_EQ(folderOf(folder(april)), c.aprilAfter);
        EXPECT_EQ(QFile::exists(RenameJournal::path()), c.journalKept);
        EXPECT_EQ(m_log.filter(u"Norvane · "_qs).size(), 1) << m_log.join(u'\n').toStdString();
    }
}

// ---- On every reload

TEST_F(ProjectCatalogTest, ARenameCutShortIsCompletedFromItsJournal)
{
    FoldersManifest manifest;
    manifest.folders = {u"Vecchio"_qs};
    manifest.ids.insert(u"vecchio"_qs, u"ID-DEL-PROGETTO"_qs);
    (void)FoldersManifest::write(manifest);
    const QString live = inProject(s_march, u"Vecchio"_qs);
    const QString done = inProject(s_may, u"Nuovo"_qs);
    const QString trashed = makeMeetingFolder(root() + u"/_Cestino",
        u"2025-01-01_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"folder":"Vecchio"})"}});
    writeFile(RenameJournal::path(), R"({"from":"Vecchio","to":"Nuovo"})");
    // What a rename off the main thread leaves when it is cut short: new bytes beside the file.
    const QString left = FolderKeyRewrite::pendingPath(live);
    writeFile(left, R"({"folder":"Nuovo"})");

    reload();
    catalog().resumeInterruptedRename();
    // Shown at once; written on the write thread.
    EXPECT_EQ(loaded(s_march).folderName, u"Nuovo"_qs);
    settle();
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_EQ(catalog().folders(), QStringList{u"Nuovo"_qs});
    EXPECT_EQ(folderOf(live), u"Nuovo");
    EXPECT_EQ(folderOf(done), u"Nuovo");
    EXPECT_EQ(folderOf(trashed), u"Nuovo");
    const FoldersManifest after = FoldersManifest::read();
    EXPECT_EQ(after.folders, QStringList{u"Nuovo"_qs});
    EXPECT_EQ(after.ids.value(u"nuovo"_qs), u"ID-DEL-PROGETTO");
    EXPECT_TRUE(after.tombstones.contains(u"vecchio"_qs));
    EXPECT_FALSE(QFile::exists(RenameJournal::path()));

    // A journal that cannot be read says nothing that can be done: it only goes.
    writeFile(RenameJournal::path(), R"({"from":"Nuovo"})");
    m_events.clear();
    catalog().resumeInterruptedRename();
    settle();
    EXPECT_FALSE(QFile::exists(RenameJournal::path()));
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(folderOf(live), u"Nuovo");
}

} // namespace
