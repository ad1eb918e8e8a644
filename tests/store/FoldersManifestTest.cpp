/*
 * Pins the folder manifest's file format and its rules for project identity, along with the name
 * comparison and the rename and colour marks that belong to projects. Most tests go through the
 * file at FoldersManifest::path(): they write a record or raw JSON, read it back, and compare
 * fields, bytes or modification time. The fixture captures sync log lines, because the log is
 * where an identifier minted for a new project differs from one minted for a project that lost its
 * own.
 */
#include "Core/store/FoldersManifest.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/ProjectMarks.h"
#include "Core/store/ProjectNames.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

class FoldersManifestTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // The sink captures this fixture and keeps sync lines only; text from other areas is
        // dropped.
        Log::setSinkForTests([this](Log::Area area, const QString &text) {
            if (area == Log::Area::sync)
                m_syncLines.append(text);
        });
    }
    void TearDown() override
    {
        // Removed before the fixture goes away, since a later log line would otherwise reach a
        // destroyed m_syncLines.
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    static QString file() { return FoldersManifest::path(); }

    // Nanoseconds make a rewrite within the same second visible. A failed stat gives -1, and two
    // failures would compare equal, so the caller first asserts that the file exists.
    static qint64 mtimeNanoseconds(const QString &path)
    {
        struct stat st {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        // The cast comes before the multiplication so that the product is computed in 64 bits
        // whatever the width of time_t.
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }

    static QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()); }

    QStringList m_syncLines;
};

TEST_F(FoldersManifestTest, StableIdentifierIsTheHashOfTheLowerCasedName)
{
    // The expected value is the first 16 bytes of the SHA-256 of "abc", in upper-case hex grouped
    // 8-4-4-4-12. Changing the derivation would give existing projects different identifiers.
    EXPECT_EQ(FoldersManifest::stableProjectID(QStringLiteral("abc")), u"BA7816BF-8F01-CFEA-4141-40DE5DAE2223");
    EXPECT_EQ(FoldersManifest::stableProjectID(QStringLiteral("ABC")), u"BA7816BF-8F01-CFEA-4141-40DE5DAE2223");
    // Nothing is trimmed: callers trim before a name reaches the manifest.
    EXPECT_NE(FoldersManifest::stableProjectID(QStringLiteral("  Alpha")),
        FoldersManifest::stableProjectID(QStringLiteral("Alpha")));
    // Composed and decomposed accents are one name; an accent-less spelling is another.
    const QString composed = QStringLiteral("Attivit\u00e0");
    // Here the accent is a plain "a" followed by a combining grave, and the initial is lower case
    // too, so normalisation and case folding are tested together.
    const QString decomposed = QStringLiteral("attivita\u0300");
    EXPECT_EQ(ProjectNames::key(composed), ProjectNames::key(decomposed));
    EXPECT_EQ(FoldersManifest::stableProjectID(composed), FoldersManifest::stableProjectID(decomposed));
    EXPECT_NE(ProjectNames::key(composed), ProjectNames::key(QStringLiteral("Attivita")));
}

TEST_F(FoldersManifestTest, EmptyAndListedManifestsHaveFixedBytes)
{
    // Folders and tombstones are written even when empty, while empty colors and ids are left out.
    EXPECT_EQ(FoldersManifest::bytes({}), QByteArray(R"({"folders":[],"tombstones":{}})"));

    FoldersManifest::write({});
    EXPECT_EQ(readFile(file()), QByteArray(R"({"folders":[],"tombstones":{}})"));

    FoldersManifest manifest;
    manifest.folders = {QStringLiteral("abc")};
    // Milliseconds become fractional seconds in the file: 1700000000250 is written as
    // 1700000000.25.
    manifest.tombstones.insert(QStringLiteral("old"), QDateTime::fromMSecsSinceEpoch(1700000000250, QTimeZone::utc()));
    manifest.colors.insert(QStringLiteral("abc"), QStringLiteral("verde"));
    FoldersManifest::write(manifest);
    // Keys come out in alphabetical order. The ids entry was not in the record given to write,
    // which added it for the listed folder.
    EXPECT_EQ(readFile(file()),
        QByteArray(R"({"colors":{"abc":"verde"},"folders":["abc"],)"
                   R"("ids":{"abc":"BA7816BF-8F01-CFEA-4141-40DE5DAE2223"},"tombstones":{"old":1700000000.25}})"));

    // Read back, the record is the same, so its bytes are too.
    manifest.ids.insert(QStringLiteral("abc"), QStringLiteral("BA7816BF-8F01-CFEA-4141-40DE5DAE2223"));
    EXPECT_EQ(FoldersManifest::read(), manifest);
    EXPECT_EQ(FoldersManifest::bytes(FoldersManifest::read()), readFile(file()));
}

TEST_F(FoldersManifestTest, UnchangedContentIsNotRewritten)
{
    FoldersManifest manifest;
    manifest.folders = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    manifest.colorTombstones.insert(QStringLiteral("alpha"), at(1700000000));
    FoldersManifest::write(manifest);
    ASSERT_TRUE(QFile::exists(file()));

    // Push the modification time into the past: a rewrite would bring it back to now.
    QFile handle(file());
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));
    handle.close();
    // Taken from disk rather than from the value just set, as the filesystem may keep it with less
    // precision.
    const qint64 before = mtimeNanoseconds(file());

    // This record has no ids while the file does, so write must fill them in before comparing. The
    // next call starts from the file's own content, ids included. Neither may touch the file.
    FoldersManifest::write(manifest);
    FoldersManifest::write(FoldersManifest::read());
    EXPECT_EQ(mtimeNanoseconds(file()), before);
}

TEST_F(FoldersManifestTest, BareArrayIsTheOlderFormAndGetsIdentifiersOnWrite)
{
    writeFile(file(), R"(["A","B"])");
    FoldersManifest manifest = FoldersManifest::read();
    EXPECT_EQ(manifest.folders, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(manifest.tombstones.isEmpty());
    EXPECT_TRUE(manifest.colors.isEmpty());
    EXPECT_TRUE(manifest.ids.isEmpty());

    FoldersManifest::write(manifest);
    const FoldersManifest written = FoldersManifest::read();
    EXPECT_EQ(written.folders, manifest.folders);
    // Identifiers are keyed by the lower-cased name, while folders keeps the spelling it was
    // given.
    EXPECT_EQ(written.ids.value(QStringLiteral("a")), FoldersManifest::stableProjectID(QStringLiteral("A")));
    EXPECT_EQ(written.ids.value(QStringLiteral("b")), FoldersManifest::stableProjectID(QStringLiteral("B")));
    // Both names were already listed in the file without an identifier, so each one is logged, in
    // the order of the list.
    ASSERT_EQ(m_syncLines.size(), 2);
    EXPECT_EQ(m_syncLines[0],
        QStringLiteral("identità coniata per il progetto «A» (se non è nuovo, qualcuno ha perso il suo id)"));
    EXPECT_TRUE(readFile(file()).startsWith('{'));
}

TEST_F(FoldersManifestTest, ANewProjectGetsItsIdentitySilentlyAndOnlyALostOneIsTold)
{
    FoldersManifest manifest;
    manifest.folders = {QStringLiteral("Nuovo")};
    FoldersManifest::write(manifest);
    EXPECT_EQ(FoldersManifest::read().ids.value(QStringLiteral("nuovo")),
        FoldersManifest::stableProjectID(QStringLiteral("Nuovo")));
    // There was no file before this write, so the name counts as new and nothing is logged.
    EXPECT_TRUE(m_syncLines.isEmpty()) << m_syncLines.join(u'\n').toStdString();

    // Listed in the file already, without its identity: it lost the one it had.
    writeFile(file(), R"({"folders":["Nuovo","Vecchio"],"tombstones":{}})");
    // Read returns both names without ids, and write finds them already listed on disk, so both
    // are reported as lost, "Nuovo" first.
    FoldersManifest::write(FoldersManifest::read());
    ASSERT_EQ(m_syncLines.size(), 2);
    EXPECT_TRUE(m_syncLines[0].contains(u"«Nuovo»"_qs));
}

TEST_F(FoldersManifestTest, FieldOfTheWrongTypeReadsEmptyOnItsOwn)
{
    struct Case {
        const char *json;
        qsizetype folders, tombstones, colors, ids;
    };
    // One bad entry empties its whole field but leaves the others alone. In the first row
    // "y":"soon" discards the valid "x":1 as well, giving 0 tombstones, while the folder, colour
    // and id still count 1 each. Input that is neither an object nor an array of strings gives an
    // empty record.
    const Case cases[] = {
        {R"({"folders":["A"],"tombstones":{"x":1,"y":"soon"},"colors":{"A":"blu"},"ids":{"a":"ID"}})", 1, 0, 1, 1},
        {R"({"folders":["A",3],"tombstones":{"x":1},"colors":{"A":"blu"}})", 0, 1, 1, 0},
        {R"({"folders":"A","tombstones":[],"colors":{"A":1},"ids":{"a":"ID"}})", 0, 0, 0, 1},
        {R"(not json)", 0, 0, 0, 0},
        {R"(["A",{}])", 0, 0, 0, 0},
        {"\xff\xfe", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const FoldersManifest manifest = FoldersManifest::parse(QByteArray(c.json));
        EXPECT_EQ(manifest.folders.size(), c.folders) << c.json;
        EXPECT_EQ(manifest.tombstones.size(), c.tombstones) << c.json;
        EXPECT_EQ(manifest.colors.size(), c.colors) << c.json;
        EXPECT_EQ(manifest.ids.size(), c.ids) << c.json;
    }
    EXPECT_EQ(FoldersManifest::read(), FoldersManifest()); // no file at all
}

TEST_F(FoldersManifestTest, TombstoneLivesStrictlyWithinSixtyDays)
{
    const QDateTime now = at(1800000000);
    // Sixty days are 60 * 86400 = 5184000 seconds. At exactly that age a tombstone is dead; one
    // second younger, at 5183999, it still counts.
    EXPECT_FALSE(FoldersManifest::isLive(now.addSecs(-5184000), now));
    EXPECT_TRUE(FoldersManifest::isLive(now.addSecs(-5183999), now));
}

TEST_F(FoldersManifestTest, ProjectIDStoresAnIdentifierForAnUnlistedName)
{
    FoldersManifest manifest;
    manifest.folders = {QStringLiteral("Alpha")};
    manifest.ids.insert(QStringLiteral("alpha"), QStringLiteral("KEPT-ACROSS-RENAMES"));
    FoldersManifest::write(manifest);
    // Drops anything logged by the setup write, so the last check speaks only for projectID.
    m_syncLines.clear();

    // The stored identifier wins over the hash of the name, and the lookup ignores case.
    EXPECT_EQ(FoldersManifest::projectID(QStringLiteral("ALPHA")), u"KEPT-ACROSS-RENAMES");
    EXPECT_EQ(FoldersManifest::projectID(QStringLiteral("Gamma")), FoldersManifest::stableProjectID(u"gamma"_qs));
    // Read again from disk to show that asking for Gamma saved its identifier without adding it to
    // the folders, and without a log line.
    const FoldersManifest after = FoldersManifest::read();
    EXPECT_EQ(after.folders, QStringList{QStringLiteral("Alpha")});
    EXPECT_EQ(after.ids.value(QStringLiteral("gamma")), FoldersManifest::stableProjectID(u"Gamma"_qs));
    EXPECT_TRUE(m_syncLines.isEmpty());
}

TEST_F(FoldersManifestTest, RenameAndColourMarks)
{
    EXPECT_FALSE(ProjectMarks::renamedAt(QStringLiteral("P1")));
    // One millisecond of slack, because the mark is stored as a double and may come back rounded
    // slightly down.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    ProjectMarks::markRenamed(QStringLiteral("P1"));
    ProjectMarks::markColored(QStringLiteral("P2"));
    ASSERT_TRUE(ProjectMarks::renamedAt(QStringLiteral("P1")));
    EXPECT_GE(*ProjectMarks::renamedAt(QStringLiteral("P1")), before);
    EXPECT_FALSE(ProjectMarks::coloredAt(QStringLiteral("P1")));
    EXPECT_TRUE(ProjectMarks::coloredAt(QStringLiteral("P2")));
    // Pins the stored form: one map under a single key, from project id to a double.
    EXPECT_EQ(Defaults::shared().value(u"projectRenamedAt"_qs).toMap().value(u"P1"_qs).typeId(), QMetaType::Double);

    ProjectMarks::clearRenamed(QStringLiteral("P1"));
    EXPECT_FALSE(ProjectMarks::renamedAt(QStringLiteral("P1")));
    EXPECT_TRUE(ProjectMarks::coloredAt(QStringLiteral("P2")));

    // A dictionary holding anything but numbers is no mark at all, and marking starts afresh.
    Defaults::shared().set(u"projectColoredAt"_qs, QVariantMap{{u"P2"_qs, 5.0}, {u"P3"_qs, u"x"_qs}});
    // P2's own value is a valid number, but the text under P3 voids the whole dictionary.
    EXPECT_FALSE(ProjectMarks::coloredAt(QStringLiteral("P2")));
    ProjectMarks::clearColored(QStringLiteral("P2"));
    // Clearing leaves the unusable dictionary as it was, with both entries. Marking is what
    // replaces it, so P4 ends up alone.
    EXPECT_EQ(Defaults::shared().value(u"projectColoredAt"_qs).toMap().size(), 2);
    ProjectMarks::markColored(QStringLiteral("P4"));
    EXPECT_EQ(Defaults::shared().value(u"projectColoredAt"_qs).toMap().keys(), QStringList{u"P4"_qs});
}

TEST_F(FoldersManifestTest, LooseComparisonIgnoresCaseButNotAccents)
{
    EXPECT_TRUE(ProjectNames::looseEquals(u"alpha"_qs, u"ALPHA"_qs));
    EXPECT_FALSE(ProjectNames::looseEquals(u"Attivita"_qs, u"Attivit\u00e0"_qs));
    // Decided at the third letter, "f" before "p"; the differing initials play no part.
    EXPECT_TRUE(ProjectNames::looseLess(u"Alfa"_qs, u"alpha"_qs));
    // "Alpha" and "alpha" tie when case is ignored. The expected order puts "Alpha" first, which
    // is also their order in the input.
    EXPECT_EQ(ProjectNames::looseSorted({u"beta"_qs, u"Alpha"_qs, u"alpha"_qs, u"Alfa"_qs}),
        QStringList({u"Alfa"_qs, u"Alpha"_qs, u"alpha"_qs, u"beta"_qs}));
}

} // namespace
