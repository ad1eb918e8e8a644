#include "Core/store/PeopleDirectory.h"

#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/store/PersonGroupsFile.h"
#include "tests/store/StoreFixture.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

using Groups = PeopleDirectory::Groups;
using Kind = StoreError::Kind;

class PeopleDirectoryTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Log::setSinkForTests([this](Log::Area, const QString &text) { m_log.append(text); });
    }
    void TearDown() override
    {
        Log::setSinkForTests({});
        StoreTest::TearDown();
    }

    QString peopleFile() const { return folder(u"_people.json"_qs); }
    void writePeople(const Groups &groups) const { writeFile(peopleFile(), PersonGroupsFile::bytes(groups)); }

    // What each notification saw of the directory when it ran.
    struct Seen {
        QList<Groups> before; // the groups at each willChange
        QList<Groups> after; // the groups at each changed
        QList<QString> canonicalBefore; // canonical name of "didar" at each willChange
    };
    std::unique_ptr<PeopleDirectory> makeDirectory()
    {
        auto directory = std::make_unique<PeopleDirectory>(
            [this] {
                m_seen.before.append(m_directory->groups());
                m_seen.canonicalBefore.append(m_directory->canonicalName(u"didar"_qs));
            },
            [this] { m_seen.after.append(m_directory->groups()); });
        m_directory = directory.get();
        return directory;
    }

    PeopleDirectory *m_directory = nullptr;
    Seen m_seen;
    QStringList m_log;
};

TEST_F(PeopleDirectoryTest, ObserversHearBeforeAndAfterEachChangeOnly)
{
    const Groups didar{{u"Didar Rossi"_qs, {u"Didar"_qs}}};
    writePeople(didar);
    const auto people = makeDirectory();

    // A load: the lookup is already in place when observers hear of it, the groups are not yet.
    people->load();
    EXPECT_EQ(m_seen.before, QList<Groups>{Groups()});
    EXPECT_EQ(m_seen.canonicalBefore, QStringList{u"Didar Rossi"_qs});
    EXPECT_EQ(m_seen.after, QList<Groups>{didar});
    EXPECT_EQ(people->aliasMap(), (QHash<QString, QString>{{u"didar"_qs, u"Didar Rossi"_qs}}));

    // The same file again, and a merge refused for being the same person: nothing is heard.
    people->load();
    const StoreResult refused = people->merge(u"DIDAR ROSSI"_qs, u"didar"_qs);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::refused);
    EXPECT_EQ(m_seen.before.size(), 1);
    EXPECT_EQ(readFile(peopleFile()), PersonGroupsFile::bytes(didar));

    // A merge is heard before and after; a detach of a name nobody holds is heard before only,
    // and still writes the file.
    ASSERT_TRUE(people->merge(u"D. Rossi"_qs, u"Didar"_qs));
    const Groups merged{{u"Didar Rossi"_qs, {u"Didar"_qs, u"D. Rossi"_qs}}};
    EXPECT_EQ(m_seen.before.last(), didar);
    EXPECT_EQ(m_seen.after.last(), merged);
    QFile::remove(peopleFile());
    ASSERT_TRUE(people->unmerge(u"Nessuno"_qs));
    EXPECT_EQ(m_seen.before.size(), 3);
    EXPECT_EQ(m_seen.after.size(), 2);
    EXPECT_EQ(readFile(peopleFile()), PersonGroupsFile::bytes(merged));
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(u'\n').toStdString();
}

TEST_F(PeopleDirectoryTest, TheLookupFollowsEveryChangeAndNeverHoldsACanonicalName)
{
    writePeople({{u"Anna B"_qs, {u"Annina"_qs}}, {u"Élodie Martin"_qs, {u"Élodie"_qs}}});
    const auto people = makeDirectory();
    people->load();

    ASSERT_TRUE(people->merge(u"Anna B"_qs, u"Anna Bianchi"_qs));
    ASSERT_TRUE(people->merge(u"elo"_qs, u"ELODIE"_qs));
    const Groups expected{{u"Anna Bianchi"_qs, {u"Anna B"_qs, u"Annina"_qs}},
        {u"Élodie Martin"_qs, {u"Élodie"_qs, u"elo"_qs}}};
    EXPECT_EQ(people->groups(), expected);
    const QHash<QString, QString> lookup{{u"anna b"_qs, u"Anna Bianchi"_qs},
        {u"annina"_qs, u"Anna Bianchi"_qs},
        {u"elodie"_qs, u"Élodie Martin"_qs},
        {u"elo"_qs, u"Élodie Martin"_qs}};
    EXPECT_EQ(people->aliasMap(), lookup);
    EXPECT_EQ(people->canonicalName(u"ANNINA"_qs), u"Anna Bianchi");
    EXPECT_EQ(people->canonicalName(u"Anna Bianchi"_qs), u"Anna Bianchi");
    EXPECT_EQ(people->variants(u"Élodie Martin"_qs), QStringList({u"Élodie Martin"_qs, u"Élodie"_qs, u"elo"_qs}));
    EXPECT_EQ(people->variants(u"elodie martin"_qs), QStringList{u"elodie martin"_qs});

    ASSERT_TRUE(people->unmerge(u"ANNINA"_qs));
    ASSERT_TRUE(people->unmerge(u"anna b"_qs));
    EXPECT_FALSE(people->groups().contains(u"Anna Bianchi"_qs)) << "the last variant takes the group along";
    EXPECT_EQ(people->canonicalName(u"Annina"_qs), u"Annina");

    // What was written is what the next load finds.
    PeopleDirectory reread([] {}, [] {});
    reread.load();
    EXPECT_EQ(reread.groups(), people->groups());
    EXPECT_EQ(reread.aliasMap(), people->aliasMap());
}

// A file written elsewhere may list one spelling under two people: on reading it is one
// person's, and a merge or detach afterwards keeps it so.
TEST_F(PeopleDirectoryTest, ASpellingListedUnderTwoPeopleBelongsToOne)
{
    const struct {
        const char *name;
        Groups file;
        Groups read;
    } cases[] = {
        {"a variant under two people: the first keeps it",
            {{u"Anna"_qs, {u"Marco"_qs}}, {u"Luca"_qs, {u"marco"_qs, u"Lu"_qs}}},
            {{u"Anna"_qs, {u"Marco"_qs}}, {u"Luca"_qs, {u"Lu"_qs}}}},
        {"a person's own name under another: the person's",
            {{u"Anna"_qs, {u"MARCO"_qs, u"Annina"_qs}}, {u"Marco"_qs, {u"Marchino"_qs}}},
            {{u"Anna"_qs, {u"Annina"_qs}}, {u"Marco"_qs, {u"Marchino"_qs}}}},
        {"two people spelled alike: one, the first, with every variant",
            {{u"Marco"_qs, {u"Marchino"_qs}}, {u"marco"_qs, {u"Mark"_qs, u"marchino"_qs}}},
            {{u"Marco"_qs, {u"Marchino"_qs, u"Mark"_qs}}}},
        {"a group of its own name alone is no person",
            {{u"Élodie Martin"_qs, {u"Élodie"_qs}}, {u"Elodie"_qs, {u"ELODIE"_qs}}},
            {{u"Élodie Martin"_qs, {u"Élodie"_qs}}}},
        {"a person's own name among its variants, and a person left with none",
            {{u"Anna"_qs, {u"anna"_qs, u"Annina"_qs, u"ANNINA"_qs}}, {u"Bruno"_qs, {u"annina"_qs}}},
            {{u"Anna"_qs, {u"Annina"_qs}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writePeople(c.file);
        PeopleDirectory people([] {}, [] {});
        people.load();
        EXPECT_EQ(people.groups(), c.read);
        // Reading writes nothing: the file stays as it came.
        EXPECT_EQ(readFile(peopleFile()), PersonGroupsFile::bytes(c.file));
    }

    // A detach then leaves the spelling with no one, and a merge into its owner changes nothing.
    writePeople({{u"Anna"_qs, {u"Marco"_qs}}, {u"Luca"_qs, {u"marco"_qs}}});
    PeopleDirectory people([] {}, [] {});
    people.load();
    ASSERT_TRUE(people.merge(u"marco"_qs, u"Anna"_qs));
    EXPECT_EQ(people.groups(), (Groups{{u"Anna"_qs, {u"Marco"_qs}}}));
    ASSERT_TRUE(people.unmerge(u"MARCO"_qs));
    EXPECT_TRUE(people.groups().isEmpty());
    EXPECT_EQ(people.canonicalName(u"marco"_qs), u"marco");
}

TEST_F(PeopleDirectoryTest, AChangeThatCannotBeSavedIsNotSavedAndChangesNothing)
{
    const Groups before{{u"Didar Rossi"_qs, {u"Didar"_qs}}};
    struct Case {
        const char *what;
        std::function<void()> breakStore;
        bool fileKept; // the bytes on disk must stay as they were
    };
    const Case cases[] = {
        {"a file cut short", [this] { writeFile(peopleFile(), R"({"Didar Rossi":["Di)"); }, true},
        {"a file that is not UTF-8", [this] { writeFile(peopleFile(), "{\"Didar Rossi\":[\"Did\xff\"]}"); }, true},
        {"a folder in place of the file",
            [this] {
                QFile::remove(peopleFile());
                ASSERT_TRUE(QDir().mkpath(peopleFile()));
            },
            false},
        {"a storage root that cannot be made",
            [this] {
                const QString blocker = tempPath(u"blocker"_qs);
                writeFile(blocker, "a file where the root's parent should be");
                Defaults::shared().set(u"recordingsFolder"_qs, QString(blocker + u"/root"_qs));
            },
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Defaults::shared().remove(u"recordingsFolder"_qs);
        QDir(peopleFile()).removeRecursively();
        writePeople(before);
        const auto people = makeDirectory();
        people->load();
        m_seen = {};
        m_log.clear();

        c.breakStore();
        const QByteArray onDisk = c.fileKept ? readFile(peopleFile()) : QByteArray();
        const QList<StoreResult> results{people->merge(u"Anna"_qs, u"Anna Bianchi"_qs), people->unmerge(u"Didar"_qs)};
        for (const StoreResult &result : results) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, Kind::notSaved);
            EXPECT_TRUE(result.error().title.isEmpty()) << "nothing is shown to the user";
        }
        EXPECT_EQ(m_log.size(), 2) << m_log.join(u'\n').toStdString();
        EXPECT_TRUE(m_log.value(0).contains(u"_people.json"));
        if (c.fileKept) {
            EXPECT_EQ(readFile(peopleFile()), onDisk);
        }
        // Shown groups are stored groups: the old ones stay, and observers never hear of a change.
        EXPECT_EQ(people->groups(), before);
        EXPECT_EQ(people->canonicalName(u"anna"_qs), u"anna");
        EXPECT_EQ(people->canonicalName(u"didar"_qs), u"Didar Rossi");
        EXPECT_TRUE(m_seen.after.isEmpty());
    }
}

} // namespace
