/*
 * Checks how the list of projects is kept in step across four places: the published list and
 * colours in Defaults, the folders manifest, the "folder" key in each meeting's meta.json, and the
 * store's memory. Tests prepare some of these, build a MeetingStore, reload it or call an
 * operation, then compare the others. The store takes the published list when it is built, so that
 * list must be set first; the manifest and the meetings are merged on reload. Manifest keys for
 * identifiers and tombstones are lowercase, while names and colours keep their spelling.
 */
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "Core/store/ProjectFiles.h"
#include "tests/store/StoreFixture.h"

#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

class ProjectOperationsTest : public StoreTest
{
protected:
    // A meeting at the given day of 2025 in a project (none: no "folder" key).
    QString dated(int month, int day, const std::optional<QString> &project = std::nullopt, int hour = 10)
    {
        // Month, day and hour are padded to two digits, so dated(3, 1) gives
        // "2025-03-01_10-00-00".
        const QString id = QStringLiteral("2025-%1-%2_%3-00-00")
                               .arg(month, 2, 10, QLatin1Char('0'))
                               .arg(day, 2, 10, QLatin1Char('0'))
                               .arg(hour, 2, 10, QLatin1Char('0'));
        QMap<QString, QByteArray> files{{u"notes.md"_qs, "# Riunione"}};
        // An empty project name still writes a "folder" key with empty text, which differs from
        // passing none, where meta.json is not created at all.
        if (project)
            files.insert(u"meta.json"_qs, MetaFile::bytes(QJsonObject{{u"folder"_qs, *project}}));
        return meeting(id, files);
    }

    static void publishedList(const QStringList &folders) { Defaults::shared().set(u"folders"_qs, folders); }
    // Reads the file and not the store, so it shows what was really written.
    static QString folderOf(const QString &meetingFolder)
    {
        return MetaFile::read(meetingFolder).value(u"folder"_qs).toString();
    }
    static QDateTime daysAgo(int days) { return QDateTime::currentDateTimeUtc().addDays(-days); }
    // Works in nanoseconds so that a second write within the same second is noticed. The struct
    // starts zeroed, so a path that stat cannot read gives 0.
    static qint64 mtime(const QString &path)
    {
        struct stat st {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
};

// ---- Adoption on reload

TEST_F(ProjectOperationsTest, TheNewestMeetingSpellsTheProject)
{
    // The older meeting uses the spelling in the published list, the newer one of May does not.
    // The newer must win over both.
    const QString march = dated(3, 1, u"Alpha"_qs);
    dated(5, 1, u"alpha"_qs);
    publishedList({u"Alpha"_qs, u"Zeta"_qs});
    MeetingStore store;
    store.reload();
    // Only the spelling changes: "alpha" takes the place of "Alpha" ahead of "Zeta" and is not
    // added as a second project.
    EXPECT_EQ(store.folders(), QStringList({u"alpha"_qs, u"Zeta"_qs}));
    // The older meeting's file is rewritten to the winning spelling, so later reloads find a
    // single one.
    EXPECT_EQ(folderOf(march), u"alpha");
    EXPECT_EQ(find(store, u"2025-03-01_10-00-00"_qs)->folderName, u"alpha"_qs);
    EXPECT_EQ(Defaults::shared().stringArray(u"folders"_qs), store.folders());
    EXPECT_EQ(FoldersManifest::read().folders, store.folders());
}

TEST_F(ProjectOperationsTest, NewProjectsJoinAHandMadeOrderAtTheEndAndASortedOneInPlace)
{
    struct Case {
        QStringList published;
        QStringList manifest;
        QStringList meetings;
        QStringList expected;
    };
    // Beta, Alpha is not sorted, so Delta from the manifest and Gamma from a meeting go to the
    // end. Alpha, Beta is sorted, so Alfa goes in at its place. A single name counts as sorted,
    // which puts Alpha before Zeta. Names that differ only in case collapse into one, here "beta".
    // An empty name in a meeting adds no project.
    const Case cases[] = {
        {{u"Beta"_qs, u"Alpha"_qs}, {u"Delta"_qs}, {u"Gamma"_qs}, {u"Beta"_qs, u"Alpha"_qs, u"Delta"_qs, u"Gamma"_qs}},
        {{u"Alpha"_qs, u"Beta"_qs}, {}, {u"Alfa"_qs}, {u"Alfa"_qs, u"Alpha"_qs, u"Beta"_qs}},
        {{u"Zeta"_qs}, {}, {u"Alpha"_qs}, {u"Alpha"_qs, u"Zeta"_qs}},
        {{u"Beta"_qs, u"beta"_qs, u"Alpha"_qs}, {}, {}, {u"beta"_qs, u"Alpha"_qs}},
        {{}, {}, {u""_qs}, {}},
    };
    for (const Case &c : cases) {
        // The root is emptied for each case, because a manifest or meeting left from the previous
        // one would add its projects.
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        publishedList(c.published);
        MeetingStore store; // no manifest yet: it starts from the published list
        ASSERT_EQ(store.folders(), c.published);
        // Written after the store was built, so its names can only come in through the reload.
        FoldersManifest manifest;
        manifest.folders = c.manifest;
        FoldersManifest::write(manifest);
        int day = 1;
        // A new day for each project keeps the meeting ids apart.
        for (const QString &project : c.meetings)
            dated(4, day++, project);
        store.reload();
        EXPECT_EQ(store.folders(), c.expected) << c.published.join(u',').toStdString();
    }
}

TEST_F(ProjectOperationsTest, TombstonesDropUnusedNamesAndMeetingsReviveThem)
{
    // "Old" is both listed and marked as deleted. With no meeting using it, the tombstone wins and
    // the reload drops the name.
    FoldersManifest manifest;
    manifest.folders = {u"Old"_qs, u"Keep"_qs};
    manifest.tombstones.insert(u"old"_qs, daysAgo(10));
    manifest.tombstones.insert(u"ancient"_qs, daysAgo(61));
    FoldersManifest::write(manifest);
    MeetingStore store;
    store.reload();
    EXPECT_EQ(store.folders(), QStringList{u"Keep"_qs});
    FoldersManifest after = FoldersManifest::read();
    EXPECT_EQ(after.tombstones.keys(), QStringList{u"old"_qs}); // the 61-day one is forgotten
    EXPECT_FALSE(after.ids.contains(u"old"_qs));

    // A meeting that uses the name outweighs its tombstone: the project returns in the meeting's
    // spelling and the tombstone is cleared.
    const QString used = dated(6, 1, u"old"_qs);
    store.reload();
    EXPECT_EQ(store.folders(), QStringList({u"Keep"_qs, u"old"_qs}));
    after = FoldersManifest::read();
    EXPECT_TRUE(after.tombstones.isEmpty());
    EXPECT_EQ(folderOf(used), u"old");
}

TEST_F(ProjectOperationsTest, ColoursSettleAgainstTheManifestAndItsTombstones)
{
    Defaults::shared().set(u"folderColors"_qs, QVariantMap{{u"Alpha"_qs, u"verde"_qs}, {u"Beta"_qs, u"rosso"_qs}});
    publishedList({u"Alpha"_qs, u"Beta"_qs});
    MeetingStore store;
    // The manifest arrives after the store has taken its colours from Defaults, so the reload has
    // to settle a conflict over Beta, while Alpha is known only locally.
    FoldersManifest manifest;
    manifest.folders = {u"Alpha"_qs, u"Beta"_qs};
    manifest.colors.insert(u"Beta"_qs, u"blu"_qs);
    FoldersManifest::write(manifest);

    store.reload();
    // For Beta the manifest's "blu" replaces the local "rosso". Alpha has no entry there and no
    // tombstone, so its local colour stays and is added to the manifest.
    EXPECT_EQ(store.folderColors(), (MeetingStore::StringMap{{u"Alpha"_qs, u"verde"_qs}, {u"Beta"_qs, u"blu"_qs}}));
    EXPECT_EQ(FoldersManifest::read().colors, store.folderColors());

    manifest = FoldersManifest::read();
    // The tombstone's key is lowercase while the colour is stored under "Alpha", so the match must
    // ignore case. It removes the colour from the store as well as from the manifest.
    manifest.colorTombstones.insert(u"alpha"_qs, daysAgo(1));
    FoldersManifest::write(manifest);
    store.reload();
    EXPECT_EQ(store.folderColors(), (MeetingStore::StringMap{{u"Beta"_qs, u"blu"_qs}}));
    EXPECT_FALSE(FoldersManifest::read().colors.contains(u"Alpha"_qs));
}

TEST_F(ProjectOperationsTest, ASettledLibraryWritesNothingOnReload)
{
    const QString m = dated(3, 1, u"Alpha"_qs);
    MeetingStore store;
    store.reload();
    ASSERT_EQ(store.folders(), QStringList{u"Alpha"_qs});
    // The first reload adopts Alpha and writes the manifest, so the times are taken only after it.
    // Even a rewrite of identical bytes would change them.
    const qint64 manifestTime = mtime(FoldersManifest::path());
    const qint64 metaTime = mtime(m + u"/meta.json");
    store.reload();
    store.reload();
    EXPECT_EQ(mtime(FoldersManifest::path()), manifestTime);
    EXPECT_EQ(mtime(m + u"/meta.json"), metaTime);
}

// ---- Operations

TEST_F(ProjectOperationsTest, CreateInsertsBeforeTheFirstNameThatSortsAfter)
{
    publishedList({u"Gamma"_qs, u"Alpha"_qs});
    MeetingStore store;
    // The name is trimmed first, and nothing is left of this one, so no project is created.
    EXPECT_FALSE(store.createFolder(u" \n "_qs));
    (void)store.createFolder(u"alpha"_qs);
    // "alpha" is already there as "Alpha" when case is ignored, so neither a second entry nor a
    // new spelling results.
    EXPECT_EQ(store.folders(), QStringList({u"Gamma"_qs, u"Alpha"_qs}));

    FoldersManifest manifest = FoldersManifest::read();
    // Both tombstones must go when the name is created again; a deletion mark left in place would
    // drop the still unused project on the next reload.
    manifest.tombstones.insert(u"beta"_qs, daysAgo(3));
    manifest.colorTombstones.insert(u"beta"_qs, daysAgo(3));
    FoldersManifest::write(manifest);
    EXPECT_TRUE(store.createFolder(u"  Beta\n"_qs));
    // The search runs from the front and Gamma is the first name that sorts after Beta, so Beta
    // goes to the very start. The hand-made order of the others is not touched.
    EXPECT_EQ(store.folders(), QStringList({u"Beta"_qs, u"Gamma"_qs, u"Alpha"_qs}));
    manifest = FoldersManifest::read();
    EXPECT_EQ(manifest.folders, store.folders());
    EXPECT_TRUE(manifest.tombstones.isEmpty());
    EXPECT_TRUE(manifest.colorTombstones.isEmpty());
    // The identifier is derived from the project's name and stored under the lowercase key.
    EXPECT_EQ(manifest.ids.value(u"beta"_qs), FoldersManifest::stableProjectID(u"Beta"_qs));
}

TEST_F(ProjectOperationsTest, RenameCarriesIdentifierColourMeetingsTrashAndFiles)
{
    const QString live = dated(3, 1, u"Alpha"_qs);
    MeetingStore store;
    store.reload();
    EXPECT_TRUE(store.setFolderColor(u"Alpha"_qs, u"verde"_qs));
    // Kept from before the rename, to show that the identifier is carried over and not derived
    // again from the new name.
    const QString id = FoldersManifest::read().ids.value(u"alpha"_qs);
    ASSERT_FALSE(id.isEmpty());
    // A meeting in the trash must follow the rename too, or it would come back under the old
    // project's name when restored.
    const QString trashed = makeMeetingFolder(root() + u"/_Cestino",
        u"2025-01-01_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"folder":"Alpha"})"}});
    (void)ProjectFiles::saveDictionary(u"Alpha"_qs, {u"ACME"_qs});

    (void)store.renameFolder(u"Alpha"_qs, u"  Beta "_qs);
    // The next checks read the meetings' files, so the store's pending writes have to finish
    // first.
    ASSERT_TRUE(settled(store));
    EXPECT_EQ(store.folders(), QStringList{u"Beta"_qs});
    EXPECT_EQ(store.folderColors(), (MeetingStore::StringMap{{u"Beta"_qs, u"verde"_qs}}));
    const FoldersManifest manifest = FoldersManifest::read();
    // The old key is gone and the new one holds the same identifier, so the project stays the same
    // one under its new name.
    EXPECT_EQ(manifest.ids, (QMap<QString, QString>{{u"beta"_qs, id}}));
    // The tombstone keeps the old name from returning through a manifest that still lists it.
    EXPECT_TRUE(manifest.tombstones.contains(u"alpha"_qs));
    EXPECT_EQ(manifest.colors, (QMap<QString, QString>{{u"Beta"_qs, u"verde"_qs}}));
    // The time of the rename is recorded under the identifier, which does not change with the
    // name.
    EXPECT_TRUE(MeetingStore::projectRenamedAt(id));
    EXPECT_EQ(folderOf(live), u"Beta");
    EXPECT_EQ(folderOf(trashed), u"Beta");
    EXPECT_EQ(ProjectFiles::readDictionary().value(u"Beta"_qs), QStringList{u"ACME"_qs});

    // A change of case alone keeps the key: no tombstone, the identifier stays.
    (void)store.renameFolder(u"Beta"_qs, u"BETA"_qs);
    ASSERT_TRUE(settled(store));
    EXPECT_EQ(store.folders(), QStringList{u"BETA"_qs});
    EXPECT_FALSE(FoldersManifest::read().tombstones.contains(u"beta"_qs));
    EXPECT_EQ(FoldersManifest::read().ids.value(u"beta"_qs), id);
    EXPECT_EQ(folderOf(live), u"BETA");

    // A name another project has (in any case) is refused.
    (void)store.createFolder(u"gamma"_qs);
    (void)store.renameFolder(u"BETA"_qs, u"Gamma"_qs);
    // "Gamma" equals the existing "gamma" when case is ignored, so the two projects are not merged
    // and both names stay as they were.
    EXPECT_EQ(store.folders(), QStringList({u"BETA"_qs, u"gamma"_qs}));
}

TEST_F(ProjectOperationsTest, MovingReorderingAndSorting)
{
    publishedList({u"A"_qs, u"B"_qs, u"C"_qs});
    MeetingStore store;
    (void)store.moveFolder(u"A"_qs, true);
    (void)store.moveFolder(u"C"_qs, false);
    (void)store.moveFolder(u"X"_qs, false);
    // A is already first, C is already last and X is not in the list, so none of the three moves
    // has anywhere to go.
    EXPECT_EQ(store.folders(), QStringList({u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_FALSE(QFile::exists(FoldersManifest::path())); // refused moves write nothing

    (void)store.reorderFolder(u"C"_qs, u"A"_qs);
    // The first name is placed directly before the second: C leaves the end and lands ahead of A.
    EXPECT_EQ(store.folders(), QStringList({u"C"_qs, u"A"_qs, u"B"_qs}));
    (void)store.moveFolder(u"A"_qs, true);
    // A move up swaps with the neighbour above, here C.
    EXPECT_EQ(store.folders(), QStringList({u"A"_qs, u"C"_qs, u"B"_qs}));
    (void)store.sortFoldersAlphabetically();
    EXPECT_EQ(store.folders(), QStringList({u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(FoldersManifest::read().folders, store.folders());
}

TEST_F(ProjectOperationsTest, RemovedColourStaysRemovedAgainstOtherComputers)
{
    publishedList({u"Alpha"_qs});
    MeetingStore store;
    EXPECT_TRUE(store.setFolderColor(u"Alpha"_qs, u"rosso"_qs));
    // Passing no colour removes it and leaves a tombstone, which is what tells a removed colour
    // from one never set.
    EXPECT_TRUE(store.setFolderColor(u"Alpha"_qs, std::nullopt));
    EXPECT_TRUE(store.folderColors().isEmpty());
    const QString id = FoldersManifest::stableProjectID(u"Alpha"_qs);
    // The time of a colour change is recorded under the project's identifier, and a removal does
    // not erase it.
    EXPECT_TRUE(MeetingStore::projectColoredAt(id));

    // Another computer's copy of the colour comes back in the manifest: the tombstone wins.
    FoldersManifest manifest = FoldersManifest::read();
    EXPECT_TRUE(manifest.colorTombstones.contains(u"alpha"_qs));
    manifest.colors.insert(u"Alpha"_qs, u"blu"_qs);
    FoldersManifest::write(manifest);
    store.reload();
    EXPECT_TRUE(store.folderColors().isEmpty());
    // The reload also cleans the manifest, so the returned colour does not linger there.
    EXPECT_TRUE(FoldersManifest::read().colors.isEmpty());
}

TEST_F(ProjectOperationsTest, DeleteKeepsTheMeetingsWithoutAProject)
{
    // This meeting's meta.json holds nothing but the "folder" key, while the next one also has a
    // title. Deleting the project has to treat the two files differently.
    const QString only = dated(3, 1, u"Alpha"_qs);
    const QString other
        = meeting(u"2025-03-02_10-00-00"_qs, {{u"meta.json"_qs, R"({"folder":"Alpha","title":"Resta"})"}});
    const QString stray = dated(3, 3, u"Unlisted"_qs);
    MeetingStore store;
    store.reload();
    const QString id = FoldersManifest::read().ids.value(u"alpha"_qs);
    // Marks a rename by hand, so the test can show that deleting the project clears the record
    // kept under its identifier.
    MeetingStore::markProjectRenamed(id);
    (void)store.deleteFolder(u"Unlisted"_qs); // adopted on the reload; its meeting loses the project too
    (void)store.deleteFolder(u"Alpha"_qs);
    ASSERT_TRUE(settled(store));

    EXPECT_TRUE(store.folders().isEmpty());
    EXPECT_FALSE(hasMeta(only)); // its only key went
    // Only the "folder" key is taken out, and the title beside it survives.
    EXPECT_EQ(metaBytes(other), QByteArray(R"({"title":"Resta"})"));
    // The meetings themselves are not deleted: the two of Alpha and the one of Unlisted now count
    // as having no project.
    EXPECT_EQ(store.meetingsIn(std::nullopt).size(), 3);
    const FoldersManifest manifest = FoldersManifest::read();
    EXPECT_TRUE(manifest.tombstones.contains(u"alpha"_qs));
    // A colour tombstone is left even though Alpha never had a colour here, so one still held in
    // another manifest cannot come back.
    EXPECT_TRUE(manifest.colorTombstones.contains(u"alpha"_qs));
    EXPECT_FALSE(manifest.ids.contains(u"alpha"_qs));
    EXPECT_FALSE(MeetingStore::projectRenamedAt(id));
    Q_UNUSED(stray);
}

TEST_F(ProjectOperationsTest, AssignAndTheMeetingsOfAProject)
{
    dated(3, 1);
    dated(3, 2, u"Gone"_qs);
    MeetingStore store;
    store.reload();
    (void)store.deleteFolder(u"Gone"_qs);
    (void)store.assign(*find(store, u"2025-03-01_10-00-00"_qs), u"Clienti"_qs);
    ASSERT_TRUE(settled(store));
    // Assigning to a name that is not listed creates the project, while the deleted "Gone" does
    // not return.
    EXPECT_EQ(store.folders(), QStringList{u"Clienti"_qs});
    ASSERT_EQ(store.meetingsIn(u"Clienti"_qs).size(), 1);
    EXPECT_EQ(store.meetingsIn(u"Clienti"_qs).first().id, u"2025-03-01_10-00-00");
    // The one meeting left without a project is the one that belonged to "Gone".
    EXPECT_EQ(store.meetingsIn(std::nullopt).size(), 1);

    // The empty text takes the meeting out, like no project; the listed project stays.
    (void)store.assign(*find(store, u"2025-03-01_10-00-00"_qs), u""_qs);
    ASSERT_TRUE(settled(store));
    // The "folder" key was the only one the assignment had written, so the whole file goes and the
    // meeting is as it was at the start.
    EXPECT_FALSE(hasMeta(folder(u"2025-03-01_10-00-00"_qs)));
    EXPECT_EQ(store.meetingsIn(std::nullopt).size(), 2);
    EXPECT_EQ(store.folders(), QStringList{u"Clienti"_qs});
}

TEST_F(ProjectOperationsTest, RemoteRenameRespellsLooselyEqualNames)
{
    const QString a = dated(3, 1, u"alpha"_qs);
    const QString trashed = makeMeetingFolder(root() + u"/_Cestino",
        u"2025-01-01_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"folder":"ALPHA"})"}});
    publishedList({u"Alpha"_qs});
    Defaults::shared().set(u"folderColors"_qs, QVariantMap{{u"Alpha"_qs, u"viola"_qs}});
    MeetingStore store;
    store.reload();
    // The reload takes the meeting's spelling, so the remote rename below names "Alpha" while the
    // list holds "alpha".
    ASSERT_EQ(store.folders(), QStringList{u"alpha"_qs});
    ProjectFiles::saveSynthesis(u"alpha"_qs, u"testo"_qs, u"sig"_qs);
    const QByteArray manifestBefore = readFile(FoldersManifest::path());

    (void)store.applyRemoteRename(u"Alpha"_qs, u"Omega"_qs);
    EXPECT_EQ(store.folders(), QStringList{u"Omega"_qs});
    // The list changes at once, but the meetings' files are written later, so they can be read
    // only after this wait.
    store.waitForWrites();
    EXPECT_EQ(folderOf(a), u"Omega");
    // The trashed meeting spelled the name "ALPHA", a third way, and is matched all the same.
    EXPECT_EQ(folderOf(trashed), u"Omega");
    EXPECT_EQ(find(store, u"2025-03-01_10-00-00"_qs)->folderName, u"Omega"_qs);
    EXPECT_EQ(readFile(FoldersManifest::path()), manifestBefore); // sync writes the manifest itself
    // The synthesis moves only under the exact old name.
    EXPECT_TRUE(ProjectFiles::readSyntheses().contains(u"alpha"_qs));
}

} // namespace
