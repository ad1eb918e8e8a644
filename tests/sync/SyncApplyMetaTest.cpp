/*
 * Applies single sync records for people, projects and settings to a storage root of real files,
 * then checks what ended up on disk, in the store and in the engine. The rule under test is a
 * three-way merge of the local state, the arriving record and the base, the record text last taken
 * in. Cases prepare a local state and a base, call apply(), and read back the files, the base,
 * what is to be sent again and the log. Project order is a separate step, applyProjectOrder(), run
 * after the project records. The last tests cover failed writes and files changed between records.
 */
#include "Core/base/FileIO.h"
#include "Core/store/PersonGroupsFile.h"
#include "Core/store/ProjectFiles.h"
#include "Core/store/ProjectNames.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/SyncShadow.h"
#include "tests/sync/SyncRecordFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The modification time a project record gets unless its case gives another. It is earlier than
// the 12:00 at which SetUp puts the clock.
const QDateTime at1000(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);

QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 4), QTime(hour, minute), Qt::UTC);
}

QString projectID(const QString &name)
{
    // The tests take an id computed from a project's first name, but from then on the id is what
    // identifies the project: a record may carry Clienti's id under another name.
    return MeetingStore::stableProjectID(name);
}

QString personName(const QString &canonical)
{
    return u"per-"_qs + MeetingStore::stableProjectID(canonical);
}

// Writes through this one path are refused while it is set: a local write that does not land.
QString s_refused;
bool refuseOnePath(const QString &path)
{
    // True lets the write go ahead. The match is on the exact text, so the path set must be
    // spelled as the writer spells it; an empty one refuses nothing.
    return s_refused.isEmpty() || path != s_refused;
}

class RefusedWrites
{
public:
    explicit RefusedWrites(const QString &path)
    {
        // The path is set before the gate goes in, and on the way out the gate is removed before
        // the path is cleared, so the gate never runs over a half-set state. There is one path for
        // the whole process, so only one of these may live at a time.
        s_refused = path;
        FileIO::setWriteGate(refuseOnePath);
    }
    ~RefusedWrites()
    {
        FileIO::setWriteGate(nullptr);
        s_refused.clear();
    }
    // A copy would take the gate away when the first of the two is destroyed, while the other
    // still counts on it.
    RefusedWrites(const RefusedWrites &) = delete;
    RefusedWrites &operator=(const RefusedWrites &) = delete;
};

// The engine's appliers over a storage root of real files, called through the one dispatch
// the batch uses.
class SyncApplyMetaTest : public SyncRecordTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the engine is built over its store. The shared
        // clock becomes the test clock too, so code that asks for the shared one sees the engine's
        // time.
        SyncRecordTest::SetUp();
        Clock::setShared(&m_clock);
        m_clock.set(at(12, 0));
        freshEngine();
    }
    void TearDown() override
    {
        // The engine was given the clock and the store, so it goes before either is withdrawn.
        m_engine.reset();
        Clock::setShared(nullptr);
        SyncRecordTest::TearDown();
    }

    // A new engine: the sets a batch empties start empty.
    SyncEngine &freshEngine()
    {
        // The old engine is destroyed first: with the assignment alone the new one would be built
        // while the old still lived, over the same store and defaults.
        m_engine.reset();
        m_engine = std::make_unique<SyncEngine>(Defaults::shared(), m_clock);
        m_engine->setStore(&store());
        m_engine->setSettingsReload([this] { ++m_reloads; });
        return *m_engine;
    }
    SyncEngine &engine() { return *m_engine; }

    QString path(const QString &file) const { return root() + u'/' + file; }
    void writeManifest(const FoldersManifest &manifest)
    {
        // Goes straight to the file, without telling the store or the engine, so it can also play
        // a change made by someone else.
        writeFile(path(u"_folders.json"_qs), manifest.bytes(manifest));
    }
    static FoldersManifest manifest() { return FoldersManifest::read(); }
    PersonGroupsFile::Groups people() const { return PersonGroupsFile::parse(readFile(path(u"_people.json"_qs))); }

    static SyncRecord person(const QString &canonical, const QString &aliases)
    {
        // The variants are a JSON array carried as text in a string field, which is why a case can
        // send text that does not parse.
        SyncRecord record(SyncRecordType::person, personName(canonical));
        record.setString(u"canonical"_qs, canonical);
        record.setString(u"aliases"_qs, aliases);
        return record;
    }
    static SyncRecord project(const QString &id, const QString &name, const QDateTime &modified = at1000)
    {
        // Only the name is set. What a missing field means depends on the field: no colour is
        // taken as no colour there and may remove the one here, while no terms or no synthesis
        // leaves those here alone.
        SyncRecord record(SyncRecordType::project, u"prj-"_qs + id);
        record.setString(u"name"_qs, name);
        record.system().modified = modified;
        record.system().tag = u"5"_qs;
        return record;
    }

    std::unique_ptr<SyncEngine> m_engine;
    int m_reloads = 0;
};

struct PersonCase {
    const char *what;
    QByteArray file; // "_people.json"; empty: none
    // The base tells an addition from a removal. A variant in the file but not in the base was
    // added here; one in the base but not in the file was removed here.
    QString base; // the person base; empty: none
    // Empty sends a record with an empty canonical name, though its record name is still Anna's.
    QString canonical;
    QString aliases;
    std::optional<PersonGroupsFile::Groups> after; // none: the file stays as it was
    // Whether the engine must note the person for sending, which follows when the merged set
    // differs from the record's.
    bool resend;
};

} // namespace

TEST_F(SyncApplyMetaTest, PersonRecordsMergeTheirVariantsAsSets)
{
    const QString anna = u"Anna"_qs;
    // Take the removal with two additions: here a, b, c, base a, b, record b, d. The record
    // dropped a and added d, this side added c, so b, c, d remain, and c is news to the other
    // side. Without a base nothing can count as removed, so the sets are united. For a person gone
    // here the local set is empty: a and b count as removed here, and only e, unknown to the base,
    // comes in.
    const PersonCase cases[] = {
        {"an empty canonical name is ignored", {}, {}, {}, uR"(["a"])"_qs, std::nullopt, false},
        {"variants that are not JSON are ignored", {}, uR"(["a"])"_qs, anna, u"[a"_qs, std::nullopt, false},
        {"variants that are not all texts are ignored", {}, {}, anna, uR"(["a",1])"_qs, std::nullopt, false},
        {"first arrival without a base: sorted, not sent back",
            {},
            {},
            anna,
            uR"(["b","a"])"_qs,
            PersonGroupsFile::Groups{{anna, {u"a"_qs, u"b"_qs}}},
            false},
        {"known on both sides without a base: united, sent back for what only this side has",
            R"({"Anna":["c","a"]})",
            {},
            anna,
            uR"(["a","b"])"_qs,
            PersonGroupsFile::Groups{{anna, {u"a"_qs, u"b"_qs, u"c"_qs}}},
            true},
        {"a removal and two additions",
            R"({"Anna":["a","b","c"]})",
            uR"(["a","b"])"_qs,
            anna,
            uR"(["b","d"])"_qs,
            PersonGroupsFile::Groups{{anna, {u"b"_qs, u"c"_qs, u"d"_qs}}},
            true},
        {"a variant removed here stays removed",
            R"({"Anna":["a"]})",
            uR"(["a","b"])"_qs,
            anna,
            uR"(["a","b"])"_qs,
            PersonGroupsFile::Groups{{anna, {u"a"_qs}}},
            true},
        {"a person gone here keeps only what the other side added since",
            R"({"Bruno":["B","b"]})",
            uR"(["a","b"])"_qs,
            anna,
            uR"(["a","b","e"])"_qs,
            PersonGroupsFile::Groups{{anna, {u"e"_qs}}, {u"Bruno"_qs, {u"B"_qs, u"b"_qs}}},
            true},
    };
    for (const PersonCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The names to send again pile up over an engine's life, so a shared engine would carry
        // Anna from one case into the next.
        freshEngine();
        QFile::remove(path(u"_people.json"_qs));
        if (!c.file.isEmpty())
            writeFile(path(u"_people.json"_qs), c.file);
        const SyncRecord record = person(c.canonical.isEmpty() ? anna : c.canonical, c.aliases);
        SyncRecord arriving = record;
        if (c.canonical.isEmpty())
            arriving.setString(u"canonical"_qs, QString());
        // Forgetting comes first, since a case with no base must not inherit the one an earlier
        // case stored.
        SyncShadow::forget(SyncShadow::metaOwner, record.name());
        if (!c.base.isEmpty())
            SyncShadow::record(c.base, SyncShadow::metaOwner, record.name());

        engine().apply(arriving);
        if (c.after) {
            EXPECT_EQ(people(), *c.after);
            // For the first arrival this means ["b","a"] in the base while the file holds a, b.
            EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, record.name()), c.aliases)
                << "the base is the record's own text";
        } else {
            // An ignored record moves neither the file nor the base, so a readable record that
            // comes later still merges from the old one.
            EXPECT_EQ(readFile(path(u"_people.json"_qs)), c.file);
            EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, record.name()), c.base);
        }
        EXPECT_EQ(engine().resendPeople().contains(anna), c.resend);
    }
    // The other person's entry keeps its bytes' order of variants: only the arrived one changed.
    EXPECT_EQ(people().value(u"Bruno"_qs), (QStringList{u"B"_qs, u"b"_qs}));
}

namespace {

// One project record against a fixture of the manifest, the project files and the base.
struct ProjectCase {
    const char *what;
    // In a manifest the list of folders holds the names as written, in their order, and colours go
    // by that same name. Ids, tombstones and colour tombstones go by a folded key, so Clienti
    // appears there as clienti.
    FoldersManifest before;
    ProjectFiles::Dictionary dictionary;
    ProjectFiles::Syntheses syntheses;
    // None means this project has never been agreed between the two sides. A base with just a name
    // means it was agreed without colour, terms or synthesis.
    std::optional<ProjectBase> base;
    QString id;
    QString name;
    QDateTime modified;
    std::function<void(SyncRecord &)> fill;
    // What follows.
    bool applied; // the record became the base
    FoldersManifest after; // tombstone and colour-tombstone dates are compared by key only
    ProjectFiles::Dictionary dictionaryAfter;
    ProjectFiles::Syntheses synthesesAfter;
    bool resend;
    // Positions the record brought, by the project's local name. apply() only notes them; the
    // folders are not moved until applyProjectOrder().
    QHash<QString, int> arrived;
    QString logged; // the beginning of a line that must be logged
};

QStringList keysOf(const QMap<QString, QDateTime> &dates)
{
    // QMap gives its keys sorted, so two maps with the same keys compare equal whatever their
    // dates.
    return dates.keys();
}

} // namespace

TEST_F(SyncApplyMetaTest, ProjectRecordsCreateAdoptRefuseAndMerge)
{
    const QString c = projectID(u"Clienti"_qs);
    const QString other = projectID(u"Altro"_qs);
    const QString alfa = projectID(u"Alfa"_qs);
    const QString beta = projectID(u"Beta"_qs);
    const ProjectFiles::ProjectSynthesis synthesis{u"s1"_qs, u"testo"_qs};
    const ProjectFiles::ProjectSynthesis arrivedSynthesis{u"s2"_qs, u"nuovo"_qs};
    const FoldersManifest alfaOnly{.folders = {u"Alfa"_qs}, .ids = {{u"alfa"_qs, alfa}}};
    const FoldersManifest clienti{.folders = {u"Clienti"_qs}, .ids = {{u"clienti"_qs, c}}};
    const ProjectBase clientiBase{.name = u"Clienti"_qs};
    // Leaves the record with just a name. Whether the missing colour counts as a removal depends
    // on the base: green in the base is removed, while pink set here over a base without colour
    // stays.
    const auto noFields = [](SyncRecord &) {};
    // The id settles which project a record means. With the id unknown here, the name decides: a
    // folder without an id is adopted under its local spelling, one with another id is refused,
    // and a free name is appended unless a tombstone is later than the record's change. A deletion
    // at 10:05 beats a change at 10:00 and loses to one at 10:10. With the id known, a rename onto
    // another project's name is not followed, but the record still becomes the base.
    const QList<ProjectCase> cases{
        {"a new project is appended with its colour, terms and synthesis",
            alfaOnly,
            {},
            {},
            std::nullopt,
            c,
            u"Clienti"_qs,
            at1000,
            [](SyncRecord &r) {
                // The terms arrive as y, x and end up sorted in the file. The colour goes to the
                // manifest, the synthesis to its own file, and position 1 is only kept aside as
                // arrived.
                r.setString(u"colorHex"_qs, u"verde"_qs);
                r.setString(u"dictionary"_qs, uR"(["y","x"])"_qs);
                r.setString(u"synthesis"_qs, uR"({"sig":"s2","text":"nuovo"})"_qs);
                r.setInt(u"sortIndex"_qs, 1);
            },
            true,
            {.folders = {u"Alfa"_qs, u"Clienti"_qs},
                .colors = {{u"Clienti"_qs, u"verde"_qs}},
                .ids = {{u"alfa"_qs, alfa}, {u"clienti"_qs, c}}},
            {{u"Clienti"_qs, {u"x"_qs, u"y"_qs}}},
            {{u"Clienti"_qs, arrivedSynthesis}},
            false,
            {{u"Clienti"_qs, 1}},
            {}},
        {"a name of the order without an id is adopted as written, not doubled",
            {.folders = {u"Clienti"_qs, u"Alfa"_qs}, .ids = {{u"alfa"_qs, alfa}}},
            {},
            {},
            std::nullopt,
            c,
            u"clienti"_qs,
            at1000,
            noFields,
            true,
            {.folders = {u"Clienti"_qs, u"Alfa"_qs},
                .colorTombstones = {{u"clienti"_qs, {}}},
                .ids = {{u"alfa"_qs, alfa}, {u"clienti"_qs, c}}},
            {},
            {},
            false,
            {},
            {}},
        {"a new project whose name is another project's here is refused",
            {.folders = {u"Clienti"_qs}, .ids = {{u"clienti"_qs, other}}},
            {},
            {},
            std::nullopt,
            c,
            u"Clienti"_qs,
            at1000,
            [](SyncRecord &r) { r.setInt(u"sortIndex"_qs, 0); },
            false,
            {.folders = {u"Clienti"_qs}, .ids = {{u"clienti"_qs, other}}},
            {},
            {},
            false,
            {},
            u"⚠️ progetto "_qs + c.left(8)
                + u"… si chiama «Clienti», ma qui quel nome è già di un altro progetto: "
                  u"non lo adotto (rinominane uno dei due)"_qs},
        {"deleted here at 10:05 after their change at 10:00: not brought back",
            {.folders = {u"Alfa"_qs}, .tombstones = {{u"clienti"_qs, at(10, 5)}}, .ids = {{u"alfa"_qs, alfa}}},
            {},
            {},
            std::nullopt,
            c,
            u"Clienti"_qs,
            at(10, 0),
            noFields,
            false,
            {.folders = {u"Alfa"_qs}, .tombstones = {{u"clienti"_qs, {}}}, .ids = {{u"alfa"_qs, alfa}}},
            {},
            {},
            false,
            {},
            u"progetto «Clienti»: cancellato qui dopo la loro modifica — non lo resuscito"_qs},
        {"deleted here at 10:05 before their change at 10:10: back, tombstone gone",
            {.folders = {u"Alfa"_qs}, .tombstones = {{u"clienti"_qs, at(10, 5)}}, .ids = {{u"alfa"_qs, alfa}}},
            {},
            {},
            std::nullopt,
            c,
            u"Clienti"_qs,
            at(10, 10),
            noFields,
            true,
            {.folders = {u"Alfa"_qs, u"Clienti"_qs},
                .colorTombstones = {{u"clienti"_qs, {}}},
                .ids = {{u"alfa"_qs, alfa}, {u"clienti"_qs, c}}},
            {},
            {},
            false,
            {},
            {}},
        {"renamed there to a name another project holds here: kept, sent back, never merged",
            {.folders = {u"Clienti"_qs, u"Beta"_qs}, .ids = {{u"beta"_qs, beta}, {u"clienti"_qs, c}}},
            {},
            {},
            clientiBase,
            c,
            u"Beta"_qs,
            at1000,
            noFields,
            true,
            {.folders = {u"Clienti"_qs, u"Beta"_qs},
                .colorTombstones = {{u"clienti"_qs, {}}},
                .ids = {{u"beta"_qs, beta}, {u"clienti"_qs, c}}},
            {},
            {},
            true,
            {},
            u"⚠️ progetto «Clienti»: un altro computer lo ha rinominato «Beta», ma qui quel nome è di un "
            u"ALTRO "
            u"progetto "
            u"— "
            u"non li fondo, tengo «Clienti» e lo rispedisco"_qs},
        {"a colour removed there, unchanged here: removed, with a colour tombstone",
            {.folders = {u"Clienti"_qs}, .colors = {{u"Clienti"_qs, u"verde"_qs}}, .ids = {{u"clienti"_qs, c}}},
            {},
            {},
            ProjectBase{.name = u"Clienti"_qs, .color = u"verde"_qs},
            c,
            u"Clienti"_qs,
            at1000,
            noFields,
            true,
            {.folders = {u"Clienti"_qs}, .colorTombstones = {{u"clienti"_qs, {}}}, .ids = {{u"clienti"_qs, c}}},
            {},
            {},
            false,
            {},
            {}},
        {"a colour set here over a base without one stays and is sent",
            {.folders = {u"Clienti"_qs},
                .colors = {{u"Clienti"_qs, u"rosa"_qs}},
                .colorTombstones = {{u"clienti"_qs, at(9, 0)}},
                .ids = {{u"clienti"_qs, c}}},
            {},
            {},
            clientiBase,
            c,
            u"Clienti"_qs,
            at1000,
            noFields,
            true,
            {.folders = {u"Clienti"_qs}, .colors = {{u"Clienti"_qs, u"rosa"_qs}}, .ids = {{u"clienti"_qs, c}}},
            {},
            {},
            true,
            {},
            {}},
        {"terms merge as a set against the base and a synthesis always replaces",
            clienti,
            {{u"Clienti"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}}, {u"Beta"_qs, {u"z"_qs}}},
            {{u"Clienti"_qs, synthesis}},
            ProjectBase{.name = u"Clienti"_qs, .dictionary = {u"a"_qs, u"b"_qs}, .synthesisSig = u"s1"_qs},
            c,
            u"Clienti"_qs,
            at1000,
            [](SyncRecord &r) {
                // Against base a, b and local a, b, c, a record with only a means that b was
                // removed there and c was added here: a and c stay, and c makes the project one to
                // send. The synthesis is not merged: s2 takes the place of s1. Beta's terms must
                // come through untouched.
                r.setString(u"dictionary"_qs, uR"(["a"])"_qs);
                r.setString(u"synthesis"_qs, uR"({"sig":"s2","text":"nuovo"})"_qs);
            },
            true,
            {.folders = {u"Clienti"_qs}, .colorTombstones = {{u"clienti"_qs, {}}}, .ids = {{u"clienti"_qs, c}}},
            {{u"Clienti"_qs, {u"a"_qs, u"c"_qs}}, {u"Beta"_qs, {u"z"_qs}}},
            {{u"Clienti"_qs, arrivedSynthesis}},
            true,
            {},
            {}},
        {"a record without terms, or with terms that do not read, leaves them alone",
            clienti,
            {{u"Clienti"_qs, {u"a"_qs}}},
            {{u"Clienti"_qs, synthesis}},
            ProjectBase{.name = u"Clienti"_qs, .dictionary = {u"a"_qs, u"b"_qs}},
            c,
            u"Clienti"_qs,
            at1000,
            [](SyncRecord &r) {
                // Fields that cannot be used count as missing: a synthesis that is not JSON, a
                // position sent as text and a colour sent as an integer. The record is applied all
                // the same, and since it names no colour, a colour tombstone is written.
                r.setString(u"synthesis"_qs, u"{non json"_qs);
                r.setString(u"sortIndex"_qs, u"3"_qs);
                r.setInt(u"colorHex"_qs, 4);
            },
            true,
            {.folders = {u"Clienti"_qs}, .colorTombstones = {{u"clienti"_qs, {}}}, .ids = {{u"clienti"_qs, c}}},
            {{u"Clienti"_qs, {u"a"_qs}}},
            {{u"Clienti"_qs, synthesis}},
            false,
            {},
            {}},
        {"an empty name is ignored",
            clienti,
            {},
            {},
            std::nullopt,
            c,
            QString(),
            at1000,
            [](SyncRecord &r) { r.setInt(u"sortIndex"_qs, 0); },
            false,
            clienti,
            {},
            {},
            false,
            {},
            {}},
    };
    for (const ProjectCase &k : cases) {
        SCOPED_TRACE(k.what);
        freshEngine();
        writeManifest(k.before);
        // A case with empty terms or syntheses starts without the file at all, not with one left
        // by the case before.
        QFile::remove(ProjectFiles::dictionaryPath());
        QFile::remove(ProjectFiles::synthesisPath());
        if (!k.dictionary.isEmpty()) {
            ASSERT_TRUE(ProjectFiles::writeDictionary(k.dictionary));
        }
        if (!k.syntheses.isEmpty()) {
            ASSERT_TRUE(ProjectFiles::writeSyntheses(k.syntheses));
        }
        SyncShadow::forget(SyncShadow::metaOwner, u"prj-"_qs + k.id);
        if (k.base)
            SyncShadow::record(k.base->json(), SyncShadow::metaOwner, u"prj-"_qs + k.id);
        // Drops what the preparation logged, so the lines taken after apply() are its own.
        takeLog();

        SyncRecord record = project(k.id, k.name, k.modified);
        k.fill(record);
        engine().apply(record);

        const FoldersManifest after = manifest();
        EXPECT_EQ(after.folders, k.after.folders);
        EXPECT_EQ(after.ids, k.after.ids);
        EXPECT_EQ(after.colors, k.after.colors);
        EXPECT_EQ(keysOf(after.tombstones), keysOf(k.after.tombstones));
        EXPECT_EQ(keysOf(after.colorTombstones), keysOf(k.after.colorTombstones));
        EXPECT_EQ(ProjectFiles::readDictionary(), k.dictionaryAfter);
        EXPECT_EQ(ProjectFiles::readSyntheses(), k.synthesesAfter);
        // Projects to send go by id, while arrived positions go by name.
        EXPECT_EQ(engine().resendProjects().contains(k.id), k.resend);
        EXPECT_EQ(engine().arrivedOrder(), k.arrived);
        const std::optional<ProjectBase> base = SyncBases::projectBase(k.id);
        if (k.applied) {
            ASSERT_TRUE(base);
            // After the rename to Beta that is not followed, the base says Beta while the folder
            // is still Clienti.
            EXPECT_EQ(base->name, k.name) << "the base is the record, whatever the merge kept";
        } else {
            EXPECT_EQ(base, k.base);
        }
        const QStringList lines = takeLog();
        if (!k.logged.isEmpty()) {
            EXPECT_TRUE(lines.contains(k.logged)) << qPrintable(lines.join(u'\n'));
        }
        // In a case that expects no line a warning is a failure, while ordinary lines may pass.
        for (const QString &line : lines)
            EXPECT_FALSE(line.startsWith(u"⚠️ "_qs) && k.logged.isEmpty()) << qPrintable(line);
    }
}

TEST_F(SyncApplyMetaTest, ARenameThereMovesTheProjectAndItsMeetingsHere)
{
    const QString c = projectID(u"Clienti"_qs);
    const QString b = projectID(u"Beta"_qs);
    writeManifest({.folders = {u"Clienti"_qs, u"Beta"_qs},
        .colors = {{u"Clienti"_qs, u"rosso"_qs}},
        .ids = {{u"beta"_qs, b}, {u"clienti"_qs, c}}});
    ASSERT_TRUE(ProjectFiles::writeDictionary({{u"Clienti"_qs, {u"gara"_qs}}}));
    ASSERT_TRUE(ProjectFiles::writeSyntheses({{u"Clienti"_qs, {u"s"_qs, u"sintesi"_qs}}}));
    meeting(u"2026-03-01_09-00-00"_qs, {{u"meta.json"_qs, R"({"folder":"Clienti","title":"Uno"})"}});
    // A meeting under _Cestino, with the project's name in lower case: it must follow the rename
    // too, so neither its place nor its spelling may hide it.
    makeMeetingFolder(root() + u"/_Cestino"_qs,
        u"2026-03-02_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"folder":"clienti","title":"Due"})"}});
    // The files were put in place by hand, so the store has to read them before it can move
    // anything.
    reload();
    // The reload may have put the new list in its own order: the project keeps its place.
    const QStringList order = manifest().folders;
    const qsizetype place = order.indexOf(u"Clienti"_qs);
    ASSERT_GE(place, 0);
    // The one base for all three cases. The project's name here changes along the way, but both
    // sides are still measured against Clienti.
    const ProjectBase base{.name = u"Clienti"_qs, .color = u"rosso"_qs, .dictionary = {u"gara"_qs}};

    struct Case {
        const char *what;
        std::optional<QDateTime> renamedHere; // none: not renamed here since the base
        QString localName;
        QDateTime theirs;
        QString expected;
        bool resend;
        QString logged;
    };
    // The cases build on one another: the first leaves the project named Clienti 2024, which is
    // the local name the next two start from. With the base still at Clienti and the record now
    // saying Clienti Nord, both sides have renamed it. A local rename at 10:15 beats a record of
    // 10:10, but at 10:20 against 10:20 the record wins, so the local one has to be strictly
    // later.
    const QList<Case> cases{
        {"renamed there only: it follows",
            std::nullopt,
            u"Clienti"_qs,
            at1000,
            u"Clienti 2024"_qs,
            false,
            u"progetto rinominato altrove: «Clienti» → «Clienti 2024»"_qs},
        {"renamed on both sides, here later: the local name stays and is sent",
            at(10, 15),
            u"Clienti 2024"_qs,
            at(10, 10),
            u"Clienti 2024"_qs,
            true,
            u"progetto «Clienti 2024»: il server è fermo a «Clienti Nord» — tengo il mio nome e lo rispedisco"_qs},
        {"renamed on both sides at the same moment: the record's name wins",
            at(10, 20),
            u"Clienti 2024"_qs,
            at(10, 20),
            u"Clienti Nord"_qs,
            false,
            u"progetto rinominato altrove: «Clienti 2024» → «Clienti Nord»"_qs},
    };
    QString theirName = u"Clienti 2024"_qs;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        freshEngine();
        // apply() replaces the base, so it is put back for the next case, and the mark of an
        // earlier local rename is cleared with it.
        SyncShadow::record(base.json(), SyncShadow::metaOwner, u"prj-"_qs + c);
        MeetingStore::clearProjectRenamed(c);
        if (k.renamedHere) {
            // The rename is stamped with the clock's time, so the clock is moved for this one call
            // and then set back to noon.
            m_clock.set(*k.renamedHere);
            MeetingStore::markProjectRenamed(c);
            m_clock.set(at(12, 0));
        }
        SyncRecord record = project(c, theirName, k.theirs);
        // The same colour as in the base. Without it the record would say that the colour was
        // removed there, and the colour check below would fail.
        record.setString(u"colorHex"_qs, u"rosso"_qs);
        record.setInt(u"sortIndex"_qs, 3);
        takeLog();
        engine().apply(record);
        store().waitForWrites(); // the members' and the project's files follow on the store's write thread

        const FoldersManifest after = manifest();
        // The new name takes the old one's place in the list rather than going to the end.
        QStringList expectedOrder = order;
        expectedOrder[place] = k.expected;
        EXPECT_EQ(after.folders, expectedOrder);
        EXPECT_EQ(after.ids.value(ProjectNames::key(k.expected)), c);
        // Two ids still: the key of the old name is gone, not left beside the new one.
        EXPECT_EQ(after.ids.size(), 2);
        EXPECT_EQ(after.colors, (QMap<QString, QString>{{k.expected, u"rosso"_qs}}));
        EXPECT_EQ(store().folders(), after.folders);
        EXPECT_EQ(store().folderColors().value(k.expected), u"rosso"_qs);
        // One key each: the record brought neither terms nor synthesis, and those found here are
        // kept under the name the project ends with.
        EXPECT_EQ(ProjectFiles::readDictionary().keys(), QStringList{k.expected});
        EXPECT_EQ(ProjectFiles::readSyntheses().keys(), QStringList{k.expected});
        for (const QString &folder :
            QStringList{root() + u"/2026-03-01_09-00-00"_qs, root() + u"/_Cestino/2026-03-02_09-00-00"_qs}) {
            const QJsonObject meta = QJsonDocument::fromJson(readFile(folder + u"/meta.json"_qs)).object();
            EXPECT_EQ(meta.value(u"folder"_qs).toString(), k.expected) << qPrintable(folder);
        }
        EXPECT_EQ(engine().arrivedOrder(), (QHash<QString, int>{{k.expected, 3}})) << "under the name it has now";
        EXPECT_EQ(engine().resendProjects().contains(c), k.resend);
        EXPECT_TRUE(takeLog().contains(k.logged));
        // The later cases need a record name that differs from both the base and the name held
        // here.
        theirName = u"Clienti Nord"_qs;
    }
}

TEST_F(SyncApplyMetaTest, TheOrderAppliesOnlyWhenTheBatchCoversEveryProject)
{
    const QString a = projectID(u"A"_qs);
    const QString b = projectID(u"B"_qs);
    const QString c = projectID(u"C"_qs);
    struct Case {
        const char *what;
        QStringList local;
        QList<std::pair<QString, int>> positions; // project names as the records carry them
        // What applyProjectOrder() returns: true when every project in the manifest has an arrived
        // position, also when nothing needed moving.
        bool complete;
        QStringList after;
        QString logged;
    };
    // With A at 2, B at 0 and C at 1 the list becomes B, C, A. In the tie A and B both have 0, so
    // their order here decides and B stays in front. Numbers may have gaps, as 0, 0, 5 shows; just
    // their order counts. Two positions for three projects change nothing, since the place of the
    // third would be a guess.
    const QList<Case> cases{
        {"no project in the batch", {u"A"_qs, u"B"_qs, u"C"_qs}, {}, false, {u"A"_qs, u"B"_qs, u"C"_qs}, {}},
        {"a whole order is applied",
            {u"A"_qs, u"B"_qs, u"C"_qs},
            {{u"A"_qs, 2}, {u"B"_qs, 0}, {u"C"_qs, 1}},
            true,
            {u"B"_qs, u"C"_qs, u"A"_qs},
            u"ordine dei progetti aggiornato: B · C · A"_qs},
        {"ties keep their order; the same order writes nothing",
            {u"B"_qs, u"A"_qs, u"C"_qs},
            {{u"A"_qs, 0}, {u"B"_qs, 0}, {u"C"_qs, 5}},
            true,
            {u"B"_qs, u"A"_qs, u"C"_qs},
            {}},
        {"a partial order is refused",
            {u"A"_qs, u"B"_qs, u"C"_qs},
            {{u"A"_qs, 1}, {u"B"_qs, 0}},
            false,
            {u"A"_qs, u"B"_qs, u"C"_qs},
            u"ordine non applicato: il gruppo porta 2 progetti su 3"_qs},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        freshEngine();
        writeManifest({.folders = k.local, .ids = {{u"a"_qs, a}, {u"b"_qs, b}, {u"c"_qs, c}}});
        for (const auto &[name, index] : k.positions) {
            SyncRecord record = project(projectID(name), name);
            record.setInt(u"sortIndex"_qs, index);
            engine().apply(record);
        }
        // Read after the records are applied, since apply() may write the manifest itself, for
        // instance a colour tombstone. The comparison below is then about the order step alone.
        const QByteArray before = readFile(path(u"_folders.json"_qs));
        takeLog();
        EXPECT_EQ(engine().applyProjectOrder(), k.complete);
        EXPECT_EQ(manifest().folders, k.after);
        const QStringList lines = takeLog();
        if (k.logged.isEmpty()) {
            EXPECT_EQ(readFile(path(u"_folders.json"_qs)), before) << "nothing written";
            EXPECT_TRUE(lines.isEmpty()) << qPrintable(lines.join(u'\n'));
        } else {
            EXPECT_EQ(lines, QStringList{k.logged});
        }
        if (k.complete && k.after != k.local) {
            // A changed order also has to reach the store's list and the list kept in the
            // defaults.
            EXPECT_EQ(store().folders(), k.after);
            EXPECT_EQ(Defaults::shared().stringArray(u"folders"_qs), k.after);
        }
    }

    // A project renamed by the batch is placed under its new name; a position whose project is
    // gone by then is ignored.
    freshEngine();
    writeManifest({.folders = {u"A"_qs, u"C"_qs}, .ids = {{u"a"_qs, a}, {u"c"_qs, c}}});
    SyncShadow::record(ProjectBase{.name = u"A"_qs}.json(), SyncShadow::metaOwner, u"prj-"_qs + a);
    SyncRecord renamed = project(a, u"Z"_qs);
    renamed.setInt(u"sortIndex"_qs, 9);
    engine().apply(renamed);
    SyncRecord kept = project(c, u"C"_qs);
    kept.setInt(u"sortIndex"_qs, 1);
    engine().apply(kept);
    // B is unknown to the manifest, so this record adds it and leaves a position for B behind.
    SyncRecord gone = project(b, u"B"_qs);
    gone.setInt(u"sortIndex"_qs, 0);
    engine().apply(gone);
    // B disappears from the file again while its position 0 stays noted. What remains is Z at 9
    // and C at 1, which covers every project left, so the order counts as whole and gives C, Z.
    writeManifest({.folders = {u"Z"_qs, u"C"_qs}, .ids = {{u"z"_qs, a}, {u"c"_qs, c}}});
    EXPECT_TRUE(engine().applyProjectOrder());
    EXPECT_EQ(manifest().folders, (QStringList{u"C"_qs, u"Z"_qs}));
}

namespace {

struct SettingsCase {
    const char *what;
    // May include syncSettingsEditedAt, the time of the last edit here, which is weighed against
    // the record's editedAt.
    QVariantMap mine; // the user defaults here
    QString base; // the settings base as stored
    QString profile; // the record's parts; empty: absent
    QString theme;
    QString prefs;
    // None: the record carries no edit time. With no time here either, the record wins.
    std::optional<QDateTime> editedThere;
    QVariantMap after; // defaults that must hold these values afterwards
    QStringList absent; // defaults that must stay absent
    bool resend;
};

QString profileJson(const QString &role,
    const QString &company = u"Acme"_qs,
    const QString &bio = u"Fa cose"_qs,
    const QString &aliases = uR"(["Bob"])"_qs)
{
    // The texts go in as they are, without escaping, so an argument must not hold a quote or a
    // backslash; aliases has to be a JSON array already.
    return uR"({"aliases":%4,"bio":"%3","company":"%2","name":"Bob","role":"%1"})"_qs.arg(role, company, bio, aliases);
}

QString snapshotOf(const QString &profile, const QString &theme = u"{}"_qs, const QString &prefs = u"{}"_qs)
{
    // The form in which the settings base is stored: three texts in a fixed order with the
    // separator between them. The defaults here are empty objects, whereas a part missing from a
    // record leaves an empty text.
    return profile + SyncSettings::separator + theme + SyncSettings::separator + prefs;
}

} // namespace

TEST_F(SyncApplyMetaTest, SettingsMergeFieldByFieldByTheirEditTimes)
{
    // The local side has role CEO. With PM in the base and CTO in the record, both sides have
    // changed the role, which is where the edit times come in.
    const QVariantMap bob{{u"userName"_qs, u"Bob"_qs},
        {u"userRole"_qs, u"CEO"_qs},
        {u"userCompany"_qs, u"Acme"_qs},
        {u"userCompanyDescription"_qs, u"Fa cose"_qs},
        {u"userAliases"_qs, QStringList{u"Bob"_qs}}};
    const auto with = [](QVariantMap map, const QString &key, const QVariant &value) {
        map.insert(key, value);
        return map;
    };
    const QString pmBase = snapshotOf(profileJson(u"PM"_qs));
    // Not every field follows the clock. The company is not emptied by a record, and an empty one
    // there makes the local one worth sending. An empty bio here takes the arriving one, even
    // though the local edit at 11:00 is later than 10:10. Aliases merge as a set: Bob and Roberto
    // here, Bob and Rob there, Bob in the base give Bob, Rob, Roberto. A profile that lacks its
    // bio is dropped as a whole, yet theme and preferences are still taken.
    const QList<SettingsCase> cases{
        {"both changed the role: theirs at 10:10 wins over mine at 10:05",
            with(bob, u"syncSettingsEditedAt"_qs, at(10, 5)),
            pmBase,
            profileJson(u"CTO"_qs),
            {},
            {},
            at(10, 10),
            {{u"userRole"_qs, u"CTO"_qs}},
            {},
            false},
        {"both changed the role: mine at 10:15 stays and is sent",
            with(bob, u"syncSettingsEditedAt"_qs, at(10, 15)),
            pmBase,
            profileJson(u"CTO"_qs),
            {},
            {},
            at(10, 10),
            {{u"userRole"_qs, u"CEO"_qs}},
            {},
            true},
        {"no times on either side: the record wins",
            bob,
            pmBase,
            profileJson(u"CTO"_qs),
            {},
            {},
            std::nullopt,
            {{u"userRole"_qs, u"CTO"_qs}},
            {},
            false},
        {"a company cleared there never clears one here",
            with(bob, u"syncSettingsEditedAt"_qs, at(9, 0)),
            pmBase,
            profileJson(u"CEO"_qs, QString()),
            {},
            {},
            at(10, 10),
            {{u"userCompany"_qs, u"Acme"_qs}},
            {},
            true},
        {"an empty bio here takes theirs without asking base or times",
            with(with(bob, u"userCompanyDescription"_qs, QString()), u"syncSettingsEditedAt"_qs, at(11, 0)),
            snapshotOf(profileJson(u"CEO"_qs, u"Acme"_qs, u"Vecchia"_qs)),
            profileJson(u"CEO"_qs, u"Acme"_qs, u"Nuova"_qs),
            {},
            {},
            at(10, 10),
            {{u"userCompanyDescription"_qs, u"Nuova"_qs}},
            {},
            false},
        {"aliases merge as a set",
            with(bob, u"userAliases"_qs, QStringList{u"Bob"_qs, u"Roberto"_qs}),
            snapshotOf(profileJson(u"CEO"_qs)),
            profileJson(u"CEO"_qs, u"Acme"_qs, u"Fa cose"_qs, uR"(["Bob","Rob"])"_qs),
            {},
            {},
            at(10, 10),
            {{u"userAliases"_qs, QStringList{u"Bob"_qs, u"Rob"_qs, u"Roberto"_qs}}},
            {},
            true},
        {"a theme without textSize keeps mine and sends it",
            with(bob, u"textSize"_qs, qint64(2)),
            {},
            {},
            uR"({"presetID":"pesca"})"_qs,
            {},
            at(10, 10),
            {{u"textSize"_qs, qint64(2)}, {u"themePresetID"_qs, u"pesca"_qs}},
            {},
            true},
        {"a profile without bio is skipped whole; the theme and preferences still apply",
            bob,
            {},
            uR"({"aliases":[],"company":"","name":"Altro","role":"X"})"_qs,
            uR"({"appearance":"scuro"})"_qs,
            uR"({"noteTemplate":"breve"})"_qs,
            at(10, 10),
            {{u"userName"_qs, u"Bob"_qs}, {u"appearance"_qs, u"scuro"_qs}, {u"noteTemplate"_qs, u"breve"_qs}},
            {u"aiProvider"_qs, u"summaryDetail"_qs},
            false},
    };
    for (const SettingsCase &k : cases) {
        SCOPED_TRACE(k.what);
        Defaults &defaults = Defaults::shared();
        // The shared defaults outlive a case, so all keys go before the case's own are set.
        for (const QString &key : defaults.keys())
            defaults.remove(key);
        for (auto it = k.mine.cbegin(); it != k.mine.cend(); ++it)
            defaults.set(it.key(), it.value());
        SyncShadow::record(k.base, SyncShadow::metaOwner, u"settings"_qs);
        freshEngine();
        m_reloads = 0;
        SyncRecord record(SyncRecordType::settings, u"settings"_qs);
        if (!k.profile.isEmpty())
            record.setString(u"profile"_qs, k.profile);
        if (!k.theme.isEmpty())
            record.setString(u"theme"_qs, k.theme);
        if (!k.prefs.isEmpty())
            record.setString(u"prefs"_qs, k.prefs);
        if (k.editedThere)
            record.setDate(u"editedAt"_qs, *k.editedThere);
        // Taken before apply() so that the check below can show it unmoved. Were it set to the
        // clock's noon, values from a 10:10 record would pass for an edit made here at 12:00 and
        // beat one made there at 11:00.
        const std::optional<QDateTime> editedHere = defaults.date(u"syncSettingsEditedAt"_qs);
        takeLog();

        engine().apply(record);
        for (auto it = k.after.cbegin(); it != k.after.cend(); ++it) {
            if (it.value().typeId() == QMetaType::QStringList) {
                EXPECT_EQ(defaults.stringArray(it.key()), it.value().toStringList()) << qPrintable(it.key());
            } else {
                EXPECT_EQ(defaults.value(it.key()), it.value()) << qPrintable(it.key());
            }
        }
        for (const QString &key : k.absent)
            EXPECT_FALSE(defaults.contains(key)) << qPrintable(key);
        EXPECT_EQ(engine().resendSettings(), k.resend);
        EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, u"settings"_qs), snapshotOf(k.profile, k.theme, k.prefs))
            << "the base is the record's texts as they are";
        EXPECT_EQ(defaults.date(u"syncSettingsEditedAt"_qs), editedHere) << "applying never moves the edit time";
        // The snapshot is of the defaults after the merge, so it may differ from the base: where
        // mine stays it holds CEO while the base holds CTO.
        EXPECT_EQ(engine().lastSettingsSnapshot(), SyncSettings::snapshot());
        // Once for the record, also when the merge kept the local values.
        EXPECT_EQ(m_reloads, 1);
        EXPECT_EQ(takeLog(), QStringList{u"impostazioni applicate (profilo, alias, tema)"_qs});
    }
}

TEST_F(SyncApplyMetaTest, AppliedSettingsAreNotTakenForALocalEdit)
{
    Defaults &defaults = Defaults::shared();
    defaults.set(u"userRole"_qs, u"PM"_qs);
    engine().watchSettings();
    SyncRecord record(SyncRecordType::settings, u"settings"_qs);
    record.setString(u"profile"_qs, profileJson(u"CTO"_qs));
    record.setString(u"theme"_qs, uR"({"textSize":3})"_qs);
    record.setDate(u"editedAt"_qs, at(10, 10));
    engine().apply(record);
    ASSERT_EQ(defaults.string(u"userRole"_qs), u"CTO"_qs);
    // An edit would be noticed through the event loop, so the loop gets two rounds to do so before
    // the missing edit time means anything.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(defaults.contains(u"syncSettingsEditedAt"_qs));

    // An edit made here afterwards is one, once.
    defaults.set(u"userRole"_qs, u"CEO"_qs);
    ASSERT_TRUE(waitUntil([&] { return defaults.contains(u"syncSettingsEditedAt"_qs); }));
    EXPECT_EQ(defaults.date(u"syncSettingsEditedAt"_qs), m_clock.now());
}

// A local write that does not land leaves the base where it was and takes the record again, so
// the merge is never sent as agreed while the file lacks what the other side added.
TEST_F(SyncApplyMetaTest, AFailedWriteKeepsTheBaseAndTheRecordComesAgain)
{
    const QString c = projectID(u"Clienti"_qs);
    const QString anna = personName(u"Anna"_qs);
    struct Case {
        const char *what;
        QString slot; // the base's slot under "_meta"
        std::function<void()> prepare;
        QString refused; // the path whose write fails; empty: a damaged file does the same
        std::function<SyncRecord()> record;
        std::function<bool()> landed; // the record's content is on disk here
        std::function<bool()> resend;
    };
    const QList<Case> cases{
        {"a person whose variants file is not written",
            anna,
            [&] {
                writeFile(path(u"_people.json"_qs), R"({"Anna":["a"]})");
                SyncShadow::record(uR"(["a"])"_qs, SyncShadow::metaOwner, anna);
            },
            path(u"_people.json"_qs),
            [] { return person(u"Anna"_qs, uR"(["a","b"])"_qs); },
            [&] {
                return people().value(u"Anna"_qs) == QStringList{u"a"_qs, u"b"_qs};
            },
            [&] { return engine().resendPeople().contains(u"Anna"_qs); }},
        {"a person over a variants file that does not read",
            anna,
            [&] {
                // If this passed for an empty file, Anna would look gone here, and by the rule for
                // a person gone the merge would keep just b and write it over whatever the file
                // held.
                writeFile(path(u"_people.json"_qs), "{rotto");
                SyncShadow::record(uR"(["a"])"_qs, SyncShadow::metaOwner, anna);
            },
            {},
            [] { return person(u"Anna"_qs, uR"(["a","b"])"_qs); },
            [&] {
                return people().value(u"Anna"_qs) == QStringList{u"a"_qs, u"b"_qs};
            },
            [&] { return engine().resendPeople().contains(u"Anna"_qs); }},
        {"a project whose terms are not written",
            u"prj-"_qs + c,
            [&] {
                writeManifest({.folders = {u"Clienti"_qs}, .ids = {{u"clienti"_qs, c}}});
                // z exists only here, so a merge that landed would mark the project for sending;
                // that gives the check that it is not marked its weight. ASSERT_TRUE leaves only
                // this lambda when it fails.
                ASSERT_TRUE(ProjectFiles::writeDictionary({{u"Clienti"_qs, {u"a"_qs, u"z"_qs}}}));
                SyncShadow::record(ProjectBase{.name = u"Clienti"_qs, .dictionary = {u"a"_qs}}.json(),
                    SyncShadow::metaOwner,
                    u"prj-"_qs + c);
            },
            ProjectFiles::dictionaryPath(),
            [&] {
                SyncRecord record = project(c, u"Clienti"_qs);
                record.setString(u"dictionary"_qs, uR"(["a","b"])"_qs);
                return record;
            },
            [] { return ProjectFiles::readDictionary().value(u"Clienti"_qs).contains(u"b"_qs); },
            [&] { return engine().resendProjects().contains(c); }},
        {"a project over a terms file that does not read",
            u"prj-"_qs + c,
            [&] {
                writeManifest({.folders = {u"Clienti"_qs}, .ids = {{u"clienti"_qs, c}}});
                // Cut off in the middle, with terms of another project before the break. Writing a
                // merge from an empty dictionary over it would lose them.
                writeFile(ProjectFiles::dictionaryPath(), R"({"Altro":["x"],"Clienti":)");
                SyncShadow::record(ProjectBase{.name = u"Clienti"_qs, .dictionary = {u"a"_qs}}.json(),
                    SyncShadow::metaOwner,
                    u"prj-"_qs + c);
            },
            {},
            [&] {
                SyncRecord record = project(c, u"Clienti"_qs);
                record.setString(u"dictionary"_qs, uR"(["a","b"])"_qs);
                return record;
            },
            [] { return ProjectFiles::readDictionary().value(u"Clienti"_qs).contains(u"b"_qs); },
            [&] { return engine().resendProjects().contains(c); }},
        {"a project whose synthesis is not written",
            u"prj-"_qs + c,
            [&] {
                writeManifest({.folders = {u"Clienti"_qs}, .ids = {{u"clienti"_qs, c}}});
                SyncShadow::record(ProjectBase{.name = u"Clienti"_qs}.json(), SyncShadow::metaOwner, u"prj-"_qs + c);
            },
            ProjectFiles::synthesisPath(),
            [&] {
                SyncRecord record = project(c, u"Clienti"_qs);
                record.setString(u"synthesis"_qs, uR"({"sig":"s","text":"t"})"_qs);
                return record;
            },
            [] { return ProjectFiles::readSyntheses().contains(u"Clienti"_qs); },
            [] { return false; }},
        {"a project whose manifest is not written",
            u"prj-"_qs + c,
            [&] {
                // The manifest does not know Clienti and there is no base, so the record would
                // create it. The base is forgotten because the project cases above leave one in
                // the same slot.
                writeManifest({.folders = {u"Alfa"_qs}, .ids = {{u"alfa"_qs, projectID(u"Alfa"_qs)}}});
                SyncShadow::forget(SyncShadow::metaOwner, u"prj-"_qs + c);
            },
            path(u"_folders.json"_qs),
            [&] { return project(c, u"Clienti"_qs); },
            [] { return FoldersManifest::read().folders.contains(u"Clienti"_qs); },
            [] { return false; }},
        {"settings whose defaults are not written",
            u"settings"_qs,
            [&] {
                Defaults::shared().set(u"userRole"_qs, u"PM"_qs);
                SyncShadow::record(snapshotOf(profileJson(u"PM"_qs)), SyncShadow::metaOwner, u"settings"_qs);
            },
            Defaults::shared().filePath(),
            [] {
                SyncRecord record(SyncRecordType::settings, u"settings"_qs);
                record.setString(u"profile"_qs, profileJson(u"CTO"_qs, QString()));
                return record;
            },
            [] {
                // Opened anew from the file, since the shared object may hold CTO in memory
                // although nothing reached the disk.
                Defaults probe(Defaults::shared().filePath());
                return probe.string(u"userRole"_qs) == u"CTO"_qs;
            },
            [&] { return engine().resendSettings(); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        freshEngine();
        // The list of records to take again is kept in the defaults, which a fresh engine does not
        // clear.
        Defaults::shared().remove(u"syncRecordsToRetry"_qs);
        k.prepare();
        const QString base = SyncShadow::base(SyncShadow::metaOwner, k.slot);
        const QString damagedPath = k.slot == anna ? path(u"_people.json"_qs) : ProjectFiles::dictionaryPath();
        // The bytes are kept only for the two cases with a damaged file; for the others this stays
        // empty and the check below is skipped.
        const QByteArray damaged = k.refused.isEmpty() ? readFile(damagedPath) : QByteArray();
        const SyncRecord record = k.record();
        takeLog();
        {
            // The refusal lasts just for this block. prepare writes the same paths and must get
            // through, and so must the second apply() below.
            std::optional<RefusedWrites> refusing;
            if (!k.refused.isEmpty())
                refusing.emplace(k.refused);
            engine().apply(record);
        }
        EXPECT_FALSE(k.landed());
        EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, k.slot), base) << "the base did not move";
        EXPECT_FALSE(k.resend()) << "nothing is sent back from a merge that is not on disk";
        EXPECT_EQ(engine().recordsToRetry(), QStringList{record.name()});
        EXPECT_TRUE(takeLog().contains(u"⚠️ "_qs + record.name()
            + u": scrittura locale non riuscita — lo riprendo dal server al prossimo giro"_qs));
        if (!damaged.isEmpty()) {
            EXPECT_EQ(readFile(damagedPath), damaged) << "a file that does not read is not written over";
        }
        // With a damaged file a second try would meet the same bytes, so only the refused cases go
        // on.
        if (!k.refused.isEmpty()) {
            // The record comes again, and this time it lands.
            engine().apply(record);
            EXPECT_TRUE(k.landed());
            EXPECT_NE(SyncShadow::base(SyncShadow::metaOwner, k.slot), base);
            // The record leaves the list once it has landed, or it would be taken again on later
            // rounds.
            EXPECT_TRUE(engine().recordsToRetry().isEmpty());
        }
    }
}

TEST_F(SyncApplyMetaTest, EveryRecordOfABatchSeesTheFilesAsTheyAreNow)
{
    // An old library: its files are read once and used again while they stay as they are.
    const QString a = projectID(u"Alfa"_qs);
    const QString b = projectID(u"Beta"_qs);
    writeManifest({.folders = {u"Alfa"_qs}, .colors = {{u"Alfa"_qs, u"blu"_qs}}, .ids = {{u"alfa"_qs, a}}});
    ASSERT_TRUE(ProjectFiles::writeDictionary({{u"Alfa"_qs, {u"uno"_qs}}}));
    // Sets both files to the same old time, to the nanosecond. After they are rewritten and set
    // back again, the modification time alone cannot tell the new content from what was read
    // before.
    const auto backdate = [this] {
        const timespec old[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
        for (const QString &file : {u"_folders.json"_qs, u"_dictionary.json"_qs})
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(file)).constData(), old, 0), 0);
    };
    backdate();
    const auto alfa = [&](const QString &terms) {
        SyncRecord record = project(a, u"Alfa"_qs);
        record.setString(u"colorHex"_qs, u"blu"_qs);
        record.setString(u"dictionary"_qs, terms);
        return record;
    };
    engine().apply(alfa(uR"(["uno"])"_qs));
    engine().apply(project(b, u"Beta"_qs));
    EXPECT_EQ(manifest().folders, (QStringList{u"Alfa"_qs, u"Beta"_qs})) << "the second record saw the first's write";

    // Changed by someone else between two records, the files are read again.
    writeManifest({.folders = {u"Alfa"_qs, u"Beta"_qs, u"Gamma"_qs},
        .colors = {{u"Alfa"_qs, u"blu"_qs}},
        .ids = {{u"alfa"_qs, a}, {u"beta"_qs, b}, {u"gamma"_qs, projectID(u"Gamma"_qs)}}});
    ASSERT_TRUE(ProjectFiles::writeDictionary({{u"Alfa"_qs, {u"uno"_qs, u"due"_qs}}}));
    backdate();
    // The base from the first round is uno and the record says uno, so due counts as added here
    // and must stay. Working from the terms read earlier, the merge would not know of due.
    engine().apply(alfa(uR"(["uno"])"_qs));
    // A write made from the earlier list would have lost Gamma.
    EXPECT_EQ(manifest().folders, (QStringList{u"Alfa"_qs, u"Beta"_qs, u"Gamma"_qs}));
    EXPECT_EQ(ProjectFiles::readDictionary().value(u"Alfa"_qs), (QStringList{u"due"_qs, u"uno"_qs}));
}
