/*
 * Checks how MeetingStore groups the names of people, each group being a canonical name with its
 * list of variants, both in memory and in _people.json. The fixture writes and reads that file
 * without going through the store, so a test can arrange what is on disk and compare it with what
 * the store believes. A store takes the file in at reload(), which is why each test prepares the
 * file, reloads, then merges or detaches. Log lines are collected in the fixture and signals are
 * counted by watch(), so a test can also prove that nothing was written or announced.
 */
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/store/MeetingStore.h"
#include "tests/store/StoreFixture.h"

#include <QJsonArray>

namespace {

using Groups = MeetingStore::PersonGroups;

class PeopleTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The sink captures this fixture, so it must not outlive it; TearDown replaces it with an
        // empty one.
        Log::setSinkForTests([this](Log::Area area, const QString &text) { m_log.append(Log::prefix(area) + text); });
    }
    void TearDown() override
    {
        // Removed before the base teardown, so nothing logged from there on reaches m_log.
        Log::setSinkForTests({});
        StoreTest::TearDown();
    }

    QString peopleFile() const { return folder(u"_people.json"_qs); }
    // Goes straight to disk: a store already loaded knows nothing of it until its next reload().
    void writePeople(const Groups &groups) const
    {
        QJsonObject object;
        for (auto it = groups.cbegin(); it != groups.cend(); ++it)
            object.insert(it.key(), QJsonArray::fromStringList(it.value()));
        writeFile(peopleFile(), Json::write(object));
    }
    // The groups as the file holds them; none when it is not an object of string arrays.
    std::optional<Groups> fileGroups() const
    {
        const std::optional<QJsonObject> object = Json::parseObject(readFile(peopleFile()));
        // No value is distinct from empty groups: comparing the result with Groups() passes only
        // when the file really holds an empty object.
        if (!object)
            return std::nullopt;
        Groups groups;
        for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
            if (!it.value().isArray())
                return std::nullopt;
            QStringList variants;
            // toString() gives an empty string for an element that is not a string, so such an
            // element shows as a mismatch with the expected names.
            for (const QJsonValue &v : it.value().toArray())
                variants.append(v.toString());
            groups.insert(it.key(), variants);
        }
        return groups;
    }

    // Counts the store's notifications.
    struct Signals {
        int willChange = 0;
        int groupsChanged = 0;
    };
    // Counting starts here, so call it after the reload() that sets the scene. The counters are
    // shared by both lambdas and the caller, and stay valid whichever goes first, the store or the
    // test's handle.
    static std::shared_ptr<Signals> watch(MeetingStore &store)
    {
        auto seen = std::make_shared<Signals>();
        QObject::connect(&store, &MeetingStore::objectWillChange, [seen] { ++seen->willChange; });
        QObject::connect(&store, &MeetingStore::personGroupsChanged, [seen] { ++seen->groupsChanged; });
        return seen;
    }

    QStringList m_log;
};

// One call on the store: merge passes name and into to mergePerson, unmerge passes name alone to
// unmergePerson.
struct Step {
    enum Kind { merge, unmerge } kind;
    QString name;
    QString into; // merge only
};

TEST_F(PeopleTest, MergingAndDetachingFollowTheGroups)
{
    struct Case {
        const char *what;
        Groups before;
        QList<Step> steps;
        // Variants are compared as ordered lists. A merged person is appended after the variants
        // already there, the name first and then its own variants: "Anna B" with Annina and AB,
        // joined to a group holding "A. Bianchi", gives A. Bianchi, Anna B, Annina, AB.
        Groups after;
        QMap<QString, QString> canonical; // name -> expected canonical name afterwards
    };
    // Names match whatever their case or accents, but the spelling given to the merge is the one
    // kept: merging "marco" into "Luca" turns Marco with Marchino into Luca with marco and
    // Marchino.
    const Case cases[] = {
        {"a name becomes a variant",
            {},
            {{Step::merge, u"Didar"_qs, u"Didar Rossi"_qs}},
            {{u"Didar Rossi"_qs, {u"Didar"_qs}}},
            {{u"DIDAR"_qs, u"Didar Rossi"_qs},
                {u"didar"_qs, u"Didar Rossi"_qs},
                {u"Didar Rossi"_qs, u"Didar Rossi"_qs},
                {u"Anna"_qs, u"Anna"_qs}}},
        {"merging the canonical name into its own variant does nothing",
            {{u"Didar Rossi"_qs, {u"Didar"_qs}}},
            {{Step::merge, u"Didar Rossi"_qs, u"Didar"_qs}},
            {{u"Didar Rossi"_qs, {u"Didar"_qs}}},
            {{u"didar"_qs, u"Didar Rossi"_qs}}},
        {"merging into a variant joins that variant's person",
            {{u"Didar Rossi"_qs, {u"Didar"_qs}}},
            {{Step::merge, u"D. Rossi"_qs, u"DIDAR"_qs}},
            {{u"Didar Rossi"_qs, {u"Didar"_qs, u"D. Rossi"_qs}}},
            {{u"d. rossi"_qs, u"Didar Rossi"_qs}}},
        {"a person with variants moves whole and stops being canonical",
            {{u"Anna B"_qs, {u"Annina"_qs, u"AB"_qs}}, {u"Anna Bianchi"_qs, {u"A. Bianchi"_qs}}},
            {{Step::merge, u"Anna B"_qs, u"Anna Bianchi"_qs}},
            {{u"Anna Bianchi"_qs, {u"A. Bianchi"_qs, u"Anna B"_qs, u"Annina"_qs, u"AB"_qs}}},
            {{u"annina"_qs, u"Anna Bianchi"_qs}, {u"Anna B"_qs, u"Anna Bianchi"_qs}}},
        // A file that also holds a group "Elodie" of that name alone reads without it
        // (PeopleDirectoryTest).
        {"a folded duplicate is not added",
            {{u"Élodie Martin"_qs, {u"Élodie"_qs}}},
            {{Step::merge, u"ELODIE"_qs, u"Élodie Martin"_qs}},
            {{u"Élodie Martin"_qs, {u"Élodie"_qs}}},
            {{u"elodie"_qs, u"Élodie Martin"_qs}}},
        {"a person's name in another case brings that person whole",
            {{u"Marco"_qs, {u"Marchino"_qs}}},
            {{Step::merge, u"marco"_qs, u"Luca"_qs}},
            {{u"Luca"_qs, {u"marco"_qs, u"Marchino"_qs}}},
            {{u"Marco"_qs, u"Luca"_qs}, {u"marchino"_qs, u"Luca"_qs}}},
        {"a target in another case is that person",
            {{u"Marco"_qs, {u"Marchino"_qs}}},
            {{Step::merge, u"Luca"_qs, u"MARCO"_qs}},
            {{u"Marco"_qs, {u"Marchino"_qs, u"Luca"_qs}}},
            {{u"luca"_qs, u"Marco"_qs}}},
        {"a name that is another person's variant stays with that person",
            {{u"Marco"_qs, {u"Marchino"_qs}}, {u"Luca"_qs, {u"Lu"_qs}}},
            {{Step::merge, u"marchino"_qs, u"Luca"_qs}, {Step::merge, u"MARCHINO"_qs, u"Lu"_qs}},
            {{u"Marco"_qs, {u"Marchino"_qs}}, {u"Luca"_qs, {u"Lu"_qs}}},
            {{u"Marchino"_qs, u"Marco"_qs}}},
        {"a variant merged again into its own person changes nothing",
            {{u"Marco"_qs, {u"Marchino"_qs}}},
            {{Step::merge, u"MARCHINO"_qs, u"marco"_qs}},
            {{u"Marco"_qs, {u"Marchino"_qs}}},
            {{u"marchino"_qs, u"Marco"_qs}}},
        {"a person is never merged into itself",
            {},
            {{Step::merge, u"didar rossi"_qs, u"Didar Rossi"_qs}},
            {},
            {{u"didar rossi"_qs, u"didar rossi"_qs}}},
        {"detaching the last variant removes the group",
            {{u"Didar Rossi"_qs, {u"Didar"_qs}}},
            {{Step::unmerge, u"didar"_qs, {}}},
            {},
            {{u"Didar"_qs, u"Didar"_qs}}},
        // A spelling is one person's (see PeopleDirectoryTest for a file that says otherwise).
        {"detaching takes a spelling from its one person in any case",
            {{u"A"_qs, {u"Élodie"_qs, u"Elo"_qs}}, {u"B"_qs, {u"Bea"_qs}}},
            {{Step::unmerge, u"ELODIE"_qs, {}}},
            {{u"A"_qs, {u"Elo"_qs}}, {u"B"_qs, {u"Bea"_qs}}},
            {{u"elo"_qs, u"A"_qs}, {u"élodie"_qs, u"élodie"_qs}}},
        {"merge then detach gives the name back",
            {},
            {{Step::merge, u"Didar"_qs, u"Didar Rossi"_qs},
                {Step::merge, u"Dida"_qs, u"Didar Rossi"_qs},
                {Step::unmerge, u"Didar"_qs, {}}},
            {{u"Didar Rossi"_qs, {u"Dida"_qs}}},
            {{u"Didar"_qs, u"Didar"_qs}, {u"dida"_qs, u"Didar Rossi"_qs}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so the file of the previous case would otherwise be loaded
        // by this one. An empty starting state is tested as no file at all.
        QFile::remove(peopleFile());
        if (!c.before.isEmpty())
            writePeople(c.before);
        MeetingStore store;
        store.reload();
        // Confirms the starting groups load unaltered; otherwise a wrong result below could come
        // from the load and not from the steps.
        ASSERT_EQ(store.personGroups(), c.before);
        for (const Step &step : c.steps) {
            // Results are dropped because the table mixes merges that succeed, do nothing or are
            // refused; the groups left afterwards are the verdict.
            if (step.kind == Step::merge)
                (void)store.mergePerson(step.name, step.into);
            else
                (void)store.unmergePerson(step.name);
        }
        EXPECT_EQ(store.personGroups(), c.after);
        // Where the groups end as they began, the store may have written nothing, so the file is
        // not compared. When the last variant is detached the file must still hold an object, now
        // empty.
        if (c.before != c.after) {
            EXPECT_EQ(fileGroups(), c.after);
        }
        // A name in no group comes back exactly as asked: "didar rossi" stays in lower case.
        for (auto it = c.canonical.cbegin(); it != c.canonical.cend(); ++it)
            EXPECT_EQ(store.canonicalPersonName(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(PeopleTest, ANoOpMergeSavesNothingWhileAnUnknownDetachRewritesAndNotifies)
{
    writePeople({{u"Didar Rossi"_qs, {u"Didar"_qs}}});
    MeetingStore store;
    store.reload();
    const auto seen = watch(store);

    // With the file gone, its existence tells whether the store wrote; the groups remain in
    // memory.
    QFile::remove(peopleFile());
    (void)store.mergePerson(u"Didar Rossi"_qs, u"didar"_qs);
    EXPECT_FALSE(QFileInfo::exists(peopleFile()));
    EXPECT_EQ(seen->willChange, 0);

    (void)store.unmergePerson(u"Nessuno"_qs);
    // The content can only have come from memory, since the file was deleted above.
    EXPECT_EQ(fileGroups(), Groups({{u"Didar Rossi"_qs, {u"Didar"_qs}}}));
    EXPECT_EQ(seen->willChange, 1);
    // The unknown name left the groups equal, so only the general notification was sent. The
    // counts are cumulative: the real merge below brings them to 2 and 1.
    EXPECT_EQ(seen->groupsChanged, 0);

    (void)store.mergePerson(u"Dida"_qs, u"Didar Rossi"_qs);
    EXPECT_EQ(seen->willChange, 2);
    EXPECT_EQ(seen->groupsChanged, 1);
}

TEST_F(PeopleTest, ANameThatIsAnotherPersonsIsRefusedWithAReasonAndNothingWritten)
{
    writePeople({{u"Marco"_qs, {u"Marchino"_qs}}});
    MeetingStore store;
    store.reload();
    const QByteArray before = readFile(peopleFile());
    const auto seen = watch(store);

    const StoreResult refused = store.mergePerson(u"marchino"_qs, u"Luca"_qs);
    // Asserted, not just expected, because error() may be read only when there is no value.
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, StoreError::Kind::refused);
    EXPECT_TRUE(refused.error().title.isEmpty()) << "no desktop notice";
    // The text quotes the name as it was typed and, next, the canonical name of the person who has
    // it.
    EXPECT_TRUE(refused.error().body.contains(u"«marchino»"_qs)) << refused.error().body.toStdString();
    EXPECT_TRUE(refused.error().body.contains(u"«Marco»"_qs)) << refused.error().body.toStdString();
    EXPECT_EQ(readFile(peopleFile()), before);
    EXPECT_EQ(seen->willChange, 0);
    // Already the target's: done, with nothing written.
    EXPECT_TRUE(store.mergePerson(u"MARCHINO"_qs, u"Marco"_qs).has_value());
    EXPECT_EQ(seen->willChange, 0);
}

TEST_F(PeopleTest, GroupsSurviveTheFileAndVariantsAreAnExactLookup)
{
    {
        // This store is gone before the second one is made, so what the second one knows must come
        // from the file.
        MeetingStore store;
        store.reload();
        (void)store.mergePerson(u"Didar"_qs, u"Didar Rossi"_qs);
        (void)store.mergePerson(u"Élodie"_qs, u"Élodie Martin"_qs);
        (void)store.mergePerson(u"Elo"_qs, u"élodie"_qs);
    }
    const QByteArray bytes = readFile(peopleFile());
    EXPECT_FALSE(bytes.contains('\n')) << "compact output";

    MeetingStore store;
    EXPECT_TRUE(store.personGroups().isEmpty()) << "filled by the first reload";
    store.reload();
    const Groups expected{{u"Didar Rossi"_qs, {u"Didar"_qs}}, {u"Élodie Martin"_qs, {u"Élodie"_qs, u"Elo"_qs}}};
    EXPECT_EQ(store.personGroups(), expected);
    EXPECT_EQ(store.canonicalPersonName(u"ELO"_qs), u"Élodie Martin");
    EXPECT_EQ(store.canonicalPersonName(u"elodie"_qs), u"Élodie Martin");

    // The list starts with the name asked for. Unlike canonicalPersonName, the lookup does not
    // fold case: "didar rossi" finds no group and returns just itself.
    EXPECT_EQ(store.personVariants(u"Didar Rossi"_qs), QStringList({u"Didar Rossi"_qs, u"Didar"_qs}));
    EXPECT_EQ(store.personVariants(u"didar rossi"_qs), QStringList({u"didar rossi"_qs}));
    EXPECT_EQ(store.personVariants(u"Anna"_qs), QStringList({u"Anna"_qs}));

    // Changes another Mac writes arrive with the next reload.
    writePeople({{u"Anna Bianchi"_qs, {u"Anna"_qs}}});
    store.reload();
    // A reload replaces the groups and does not add to them: Didar, merged earlier, is on its own
    // again.
    EXPECT_EQ(store.personGroups(), Groups({{u"Anna Bianchi"_qs, {u"Anna"_qs}}}));
    EXPECT_EQ(store.canonicalPersonName(u"Didar"_qs), u"Didar");
}

TEST_F(PeopleTest, AFileOfTheWrongShapeLoadsEmptyAndIsReplaced)
{
    // Readable content that does not describe groups. One element of the wrong type is enough to
    // discard the group it sits in: the number 3 takes "Didar" with it.
    const QByteArray shapes[] = {
        R"(["Didar"])",
        R"({"Didar Rossi":"Didar"})",
        R"({"Didar Rossi":["Didar", 3]})",
        "",
    };
    for (const QByteArray &shape : shapes) {
        SCOPED_TRACE(shape.constData());
        writeFile(peopleFile(), shape);
        MeetingStore store;
        store.reload();
        EXPECT_TRUE(store.personGroups().isEmpty());
        (void)store.mergePerson(u"Anna"_qs, u"Anna Bianchi"_qs);
        // The merge writes over the old content, leaving the new group alone in the file.
        EXPECT_EQ(fileGroups(), Groups({{u"Anna Bianchi"_qs, {u"Anna"_qs}}}));
    }
    // Nothing is logged for these shapes, in contrast to the damaged files of the next test.
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(PeopleTest, ADamagedFileIsKeptAndTheWriteRefused)
{
    // The second entry is an ordinary literal because a raw one would keep \xff as four
    // characters; the byte 0xFF never occurs in UTF-8.
    const QByteArray damaged[] = {
        R"({"Didar Rossi":["Didar"],"Anna Bi)", // cut short
        "{\"Didar Rossi\":[\"Did\xff\"]}", // not UTF-8
    };
    for (const QByteArray &bytes : damaged) {
        // The log belongs to the fixture and the count below is for one file.
        m_log.clear();
        writeFile(peopleFile(), bytes);
        MeetingStore store;
        store.reload();
        EXPECT_TRUE(store.personGroups().isEmpty());

        EXPECT_FALSE(store.mergePerson(u"Anna"_qs, u"Anna Bianchi"_qs).has_value());
        (void)store.unmergePerson(u"Anna"_qs);
        // A second attempt, after a refused merge and a detach, shows that neither of them cleared
        // the way for writing over the file.
        EXPECT_FALSE(store.mergePerson(u"Zore"_qs, u"Zore Neri"_qs).has_value());
        EXPECT_EQ(readFile(peopleFile()), bytes);
        // The load's line, then for each refused merge its line and its notice.
        EXPECT_EQ(m_log.size(), 5) << m_log.join(u'\n').toStdString();
        EXPECT_TRUE(m_log.value(0).contains(u"_people.json"));
        // A change that could not be stored is not shown: it would be gone at the next load.
        EXPECT_EQ(store.canonicalPersonName(u"zore"_qs), u"zore");
        EXPECT_TRUE(store.personGroups().isEmpty());
    }
}

} // namespace
