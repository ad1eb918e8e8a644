/*
 * Tests how the store turns a directory of recording folders into a sorted list of meetings, and
 * how it announces changes to that list. The fixture supplies the root, which tests fill with
 * folders holding an optional meta.json and notes.md. A test then reads one folder through static
 * functions, which need no store, or builds a store and calls reload(); until then meetings() is
 * empty. Fields come from meta.json, with the date falling back to the folder name and the title
 * to the notes heading, then to the date.
 */
#include "Core/store/MeetingStore.h"

#include "Core/base/Defaults.h"
#include "tests/store/FakeStoreServices.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/MeetingFixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class MeetingStoreTest : public StoreTest
{
};

QStringList ids(const QList<Meeting> &meetings)
{
    QStringList out;
    for (const Meeting &m : meetings)
        out.append(m.id);
    return out;
}

// One ordinary meeting sits among entries that must not be listed: names starting with an
// underscore or a dot, a plain file and a symbolic link. The same rules are then checked on single
// paths through meeting(), so both ways in must agree.
TEST_F(MeetingStoreTest, ListingSkipsStoreFilesHiddenEntriesAndLinks)
{
    meeting(QStringLiteral("2025-03-04_10-00-00"));
    QDir().mkpath(folder(QStringLiteral("_Cestino/2025-01-01_09-00-00")));
    QDir().mkpath(folder(QStringLiteral("_Taccuino/2025-01-02_09-00-00")));
    QDir().mkpath(folder(QStringLiteral(".nascosta")));
    writeFile(folder(QStringLiteral(".DS_Store")), "x");
    writeFile(folder(QStringLiteral("_folders.json")), "{}");
    writeFile(folder(QStringLiteral("appunti.txt")), "testo");
    // The target is a real directory and the link has a well-formed dated name, so being a link is
    // the only reason left for skipping it.
    const QString outside = tempPath(QStringLiteral("fuori/2025-05-05_10-00-00"));
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, folder(QStringLiteral("2025-05-05_10-00-00"))));

    MeetingStore store;
    store.reload();
    EXPECT_EQ(ids(store.meetings()), QStringList{QStringLiteral("2025-03-04_10-00-00")});

    // A location names the entry of its last path component once the path is cleaned.
    const QString id = QStringLiteral("2025-03-04_10-00-00");
    // Each row pairs a path with the id expected, or nullopt for no meeting. In the last row a
    // trailing slash makes the file system follow the link to its target, yet no meeting may come
    // out.
    const struct {
        QString location;
        std::optional<QString> id;
    } locations[] = {
        {folder(id), id},
        {folder(id) + u'/', id},
        {folder(id) + QStringLiteral("//./"), id},
        {folder(QStringLiteral("_Cestino")), std::nullopt},
        {folder(QStringLiteral("_Cestino/")), std::nullopt},
        {folder(QStringLiteral(".nascosta/")), std::nullopt},
        {folder(QStringLiteral("appunti.txt")), std::nullopt},
        {folder(QStringLiteral("manca")), std::nullopt},
        {folder(QStringLiteral("2025-05-05_10-00-00/")), std::nullopt},
    };
    for (const auto &c : locations) {
        SCOPED_TRACE(c.location.toStdString());
        const std::optional<Meeting> m = MeetingStore::meeting(c.location);
        ASSERT_EQ(m.has_value(), c.id.has_value());
        if (m) {
            EXPECT_EQ(m->id, *c.id);
            // The stored folder is the cleaned path, without the trailing slashes and dots of the
            // location.
            EXPECT_EQ(m->folder, folder(id));
        }
    }
    // The underscore rule applies to the entries found, not to the directory being listed, so
    // listing _Cestino itself gives the one folder inside it.
    EXPECT_EQ(MeetingStore::list(folder(QStringLiteral("_Cestino"))).size(), 1);
    EXPECT_TRUE(MeetingStore::list(folder(QStringLiteral("manca"))).isEmpty());
}

// Expected order: four distinct dates at 0 to 3, the tied pair of 15 July at 4 and 5, January 2024
// at 6 and 7, the undated pair at 8 and 9.
TEST_F(MeetingStoreTest, ReloadSortsNewestFirstWithUndatedFoldersLast)
{
    meeting(QStringLiteral("2024-01-02_09-00-00"));
    meeting(QStringLiteral("alfa"));
    meeting(QStringLiteral("2025-03-01_18-30-00"));
    meeting(QStringLiteral("beta"));
    meeting(QStringLiteral("2024-12-31_23-59-59"));
    // An override wins over the name, in both directions.
    meeting(QStringLiteral("2020-01-01_00-00-00"),
        {{QStringLiteral("meta.json"), R"({"dateOverride":1767225600.25})"}});
    // 1704103200 is 10:00 UTC on 1 January 2024, so gamma comes just after the folder of 2
    // January. The 1767225600.25 above is the start of 2026 in UTC, which lifts a folder named
    // 2020 to the top.
    meeting(QStringLiteral("gamma"), {{QStringLiteral("meta.json"), R"({"dateOverride":1704103200})"}});
    // Summer time against winter time, and an override at the very moment of a summer folder.
    meeting(QStringLiteral("2024-07-15_09-00-00"));
    // 1721026800 is 07:00 UTC, which equals 09:00 local time only in a zone two hours ahead, so
    // this tie depends on the time zone the tests run in.
    meeting(QStringLiteral("delta"), {{QStringLiteral("meta.json"), R"({"dateOverride":1721026800})"}});
    // Where summer time ends that night, 02:30 happens twice. Either reading sorts between 31
    // December and 15 July, so the expected order holds for both.
    meeting(QStringLiteral("2024-10-27_02-30-00"));

    MeetingStore store;
    store.reload();
    const QStringList order = ids(store.meetings());
    ASSERT_EQ(order.size(), 10);
    EXPECT_EQ(order.mid(0, 4),
        (QStringList{QStringLiteral("2020-01-01_00-00-00"),
            QStringLiteral("2025-03-01_18-30-00"),
            QStringLiteral("2024-12-31_23-59-59"),
            QStringLiteral("2024-10-27_02-30-00")}));
    EXPECT_EQ(order.mid(6, 2), (QStringList{QStringLiteral("2024-01-02_09-00-00"), QStringLiteral("gamma")}));

    // Equal dates keep their listing order: the two of 15 July, and the two undated folders,
    // which share the distant past.
    const auto inListingOrder = [this](const QStringList &names) {
        // Filtering list() by name gives the order a stable sort must leave in a tied pair, so the
        // test need not assume which of the two is listed first.
        QStringList listed;
        for (const Meeting &m : MeetingStore::list(root()))
            if (names.contains(m.id))
                listed.append(m.id);
        return listed;
    };
    EXPECT_EQ(order.mid(4, 2), inListingOrder({QStringLiteral("2024-07-15_09-00-00"), QStringLiteral("delta")}));
    EXPECT_EQ(order.mid(8), inListingOrder({QStringLiteral("alfa"), QStringLiteral("beta")}));
    // Undated folders carry distantPast() as their date, which puts them last and makes them tie.
    EXPECT_EQ(store.meetings()[8].date, MeetingStore::distantPast());

    const Meeting &overridden = store.meetings()[0];
    // The fraction of the override survives as milliseconds: .25 seconds becomes the final 250.
    EXPECT_EQ(overridden.date.toMSecsSinceEpoch(), 1767225600250);
}

// Runs a table of meta.json contents through meeting() on one folder. A value of the wrong type
// costs only its own field, and an unreadable file costs them all, but a meeting is still
// returned.
TEST_F(MeetingStoreTest, MeetingFieldsFollowTheKeyRules)
{
    struct Case {
        const char *name;
        // A null array means that no meta.json is written at all.
        QByteArray meta;
        std::function<void(const Meeting &)> check;
    };
    const QString id = QStringLiteral("2025-03-04_10-00-00");
    // The date part comes from dateFormatter() itself, so these cases check when the fallback
    // applies; its literal text is checked in FallbackTitleFromNotesHeading.
    const QString fallback
        = QStringLiteral("Riunione del ") + MeetingStore::dateFormatter(QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
    const Case cases[] = {
        {"no file",
            QByteArray(),
            [&](const Meeting &m) {
                EXPECT_EQ(m.title, fallback);
                EXPECT_FALSE(m.folderName);
                EXPECT_FALSE(m.eventId);
                EXPECT_FALSE(m.duration);
                EXPECT_FALSE(m.isDebrief);
            }},
        {"every key",
            R"({"title":"Budget","folder":"Clienti","publishedId":"p1","publishedURL":"https:\/\/s.it\/p1","publishedKey":"k","eventId":"CAL:E","meetingURL":"https:\/\/meet\/x","duration":61.5,"debrief":true})",
            [](const Meeting &m) {
                EXPECT_EQ(m.title, u"Budget");
                EXPECT_EQ(m.folderName, u"Clienti");
                EXPECT_EQ(m.publishedId, u"p1");
                EXPECT_EQ(m.publishedURL, u"https://s.it/p1");
                EXPECT_EQ(m.publishedKey, u"k");
                EXPECT_EQ(m.eventId, u"CAL:E");
                EXPECT_EQ(m.meetingURL, u"https://meet/x");
                EXPECT_EQ(m.duration, 61.5);
                EXPECT_TRUE(m.isDebrief);
            }},
        {"empty title counts as absent", R"({"title":""})", [&](const Meeting &m) { EXPECT_EQ(m.title, fallback); }},
        {"a single space is a title", R"({"title":" "})", [](const Meeting &m) { EXPECT_EQ(m.title, u" "); }},
        {"empty texts stay empty values",
            R"({"folder":"","eventId":"","publishedId":""})",
            [](const Meeting &m) {
                // A null and an empty QString compare equal, so this accepts either; what it rules
                // out is nullopt.
                EXPECT_EQ(m.folderName, QString());
                EXPECT_TRUE(m.folderName.has_value());
                EXPECT_EQ(m.eventId, QString());
                EXPECT_EQ(m.publishedId, QString());
            }},
        {"wrong types read as absent",
            R"({"title":7,"folder":["x"],"duration":"12","debrief":"true","dateOverride":"1700000000","eventId":null})",
            [&](const Meeting &m) {
                EXPECT_EQ(m.title, fallback);
                EXPECT_FALSE(m.folderName);
                EXPECT_FALSE(m.duration);
                EXPECT_FALSE(m.isDebrief);
                EXPECT_FALSE(m.eventId);
                EXPECT_EQ(m.date, QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
            }},
        {"a JSON array", R"(["title","x"])", [&](const Meeting &m) { EXPECT_EQ(m.title, fallback); }},
        {"not JSON", "title: x", [&](const Meeting &m) { EXPECT_EQ(m.title, fallback); }},
        {"not UTF-8", "{\"title\":\"\xff\xfe\"}", [&](const Meeting &m) { EXPECT_EQ(m.title, fallback); }},
        {"override dates the fallback title",
            R"({"dateOverride":1735732800})",
            [](const Meeting &m) {
                // 1735732800 is 12:00 UTC on 1 January 2025. The override must reach the title
                // too, which would otherwise still name 4 March.
                const QDateTime at = QDateTime::fromSecsSinceEpoch(1735732800);
                EXPECT_EQ(m.date, at);
                EXPECT_EQ(m.title, QStringLiteral("Riunione del ") + MeetingStore::dateFormatter(at));
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so it is removed first; otherwise files of the case before
        // would remain.
        QDir(folder(id)).removeRecursively();
        if (c.meta.isNull())
            meeting(id);
        else
            meeting(id, {{QStringLiteral("meta.json"), c.meta}});
        const std::optional<Meeting> m = MeetingStore::meeting(folder(id));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->id, id);
        EXPECT_EQ(m->folder, folder(id));
        c.check(*m);
    }
}

// A heading is a line that, once trimmed, starts with a hash and a space, and the first one wins.
// Exactly those two characters are cut, so "#  Parola" keeps one space, while "#Parola" and "##
// Due" do not count.
TEST_F(MeetingStoreTest, FallbackTitleFromNotesHeading)
{
    const QDateTime date(QDate(2025, 3, 4), QTime(14, 30));
    EXPECT_EQ(MeetingStore::dateFormatter(date), QStringLiteral("4 mar 2025, 14:30"));
    const QString fallback = QStringLiteral("Riunione del 4 mar 2025, 14:30");
    struct Case {
        const char *notes;
        QString title;
    };
    const Case cases[] = {
        {"## Sintesi\n   \n   # Parola  \n# Dopo", QStringLiteral("Parola")},
        {"#  Parola", QStringLiteral(" Parola")},
        {"#Parola\n## Due", fallback},
        {"\n\n\t# Titolo con *enfasi*\n", QStringLiteral("Titolo con *enfasi*")},
        {"testo\n# Più sotto", QStringLiteral("Più sotto")},
        {"", fallback},
        {"# \xff", fallback}, // not UTF-8: unreadable
    };
    // No meta.json is written, so no stored title can hide the heading.
    const QString dir = meeting(QStringLiteral("2025-03-04_14-30-00"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notes);
        writeFile(dir + QStringLiteral("/notes.md"), c.notes);
        EXPECT_EQ(MeetingStore::title(dir, date), c.title);
    }
    QFile::remove(dir + QStringLiteral("/notes.md"));
    EXPECT_EQ(MeetingStore::title(dir, date), fallback);
}

// Unlike meeting(), which keeps an empty folder as a present value, these one-argument readers
// turn an empty text into nullopt, as they do a wrong type.
TEST_F(MeetingStoreTest, FolderAndTitleReadersWantNonEmptyTexts)
{
    const QString empty = meeting(QStringLiteral("a"), {{QStringLiteral("meta.json"), R"({"folder":"","title":""})"}});
    const QString full = meeting(QStringLiteral("b"), {{QStringLiteral("meta.json"), R"({"folder":"P","title":"T"})"}});
    const QString typed = meeting(QStringLiteral("c"), {{QStringLiteral("meta.json"), R"({"folder":1,"title":true})"}});
    EXPECT_FALSE(MeetingStore::folderName(empty));
    EXPECT_FALSE(MeetingStore::title(empty));
    EXPECT_EQ(MeetingStore::folderName(full), u"P");
    EXPECT_EQ(MeetingStore::title(full), u"T");
    EXPECT_FALSE(MeetingStore::folderName(typed));
    EXPECT_FALSE(MeetingStore::title(typed));
    EXPECT_FALSE(MeetingStore::folderName(folder(QStringLiteral("manca"))));
}

// Present but empty must differ from absent: a duration of 0.0 against none, a null QString
// against nullopt. The hash must separate these pairs too, so it has to take in whether a value is
// present.
TEST_F(MeetingStoreTest, MeetingEqualityCoversEveryField)
{
    Meeting a;
    a.id = QStringLiteral("x");
    a.date = QDateTime::fromSecsSinceEpoch(1000);
    Meeting b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    b.duration = 0.0;
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));

    b = a;
    b.folderName = QString();
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));

    b = a;
    b.isDebrief = true;
    EXPECT_NE(a, b);
}

// A folder is on disk, yet a new store shows no meetings, since reading them is left to reload().
// Colours are read at construction, so each check after a set() builds a fresh store.
TEST_F(MeetingStoreTest, CreationReadsDefaultsButNoMeetingFolder)
{
    meeting(QStringLiteral("2025-03-04_10-00-00"));
    {
        MeetingStore store;
        EXPECT_TRUE(store.meetings().isEmpty());
        EXPECT_TRUE(store.folderColors().isEmpty());
        EXPECT_TRUE(store.personGroups().isEmpty());
        EXPECT_FALSE(store.retryingUnpublish());
    }
    Defaults::shared().set(QStringLiteral("folderColors"),
        QVariantMap{{QStringLiteral("Clienti"), QStringLiteral("blue")},
            {QStringLiteral("Interni"), QStringLiteral("red")}});
    EXPECT_EQ(MeetingStore().folderColors(),
        (MeetingStore::StringMap{{QStringLiteral("Clienti"), QStringLiteral("blue")},
            {QStringLiteral("Interni"), QStringLiteral("red")}}));
    // One value that is not a text makes the whole dictionary unusable.
    Defaults::shared().set(QStringLiteral("folderColors"),
        QVariantMap{{QStringLiteral("Clienti"), QStringLiteral("blue")}, {QStringLiteral("Interni"), 3}});
    EXPECT_TRUE(MeetingStore().folderColors().isEmpty());
}

// objectWillChange must fire once for each changed meeting list and once for each action list, so
// its total goes 2, 3 and 5 over the three reloads.
TEST_F(MeetingStoreTest, ReloadNotifiesOnceAndOnlyOnChange)
{
    meeting(QStringLiteral("2025-03-04_10-00-00"));
    meeting(QStringLiteral("2025-03-05_10-00-00"));
    MeetingStore store;
    store.setServices(fakeServices());
    int willChange = 0;
    int changed = 0;
    int reloaded = 0;
    QObject::connect(&store, &MeetingStore::objectWillChange, &store, [&] { ++willChange; });
    QObject::connect(&store, &MeetingStore::meetingsChanged, &store, [&] {
        ++changed;
        // Runs inside the signal, so it shows that the new list is already in place when listeners
        // are called.
        EXPECT_EQ(store.meetings().size(), 2);
    });
    QObject::connect(&store, &MeetingStore::meetingsReloaded, &store, [&] { ++reloaded; });
    // The action list is published at every rebuild, changed or not; the meetings only on change.
    int actionLists = 0;
    QObject::connect(&store, &MeetingStore::actionsChanged, &store, [&] { ++actionLists; });

    store.reload();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(reloaded, 1);
    EXPECT_EQ(actionLists, 1);
    EXPECT_EQ(willChange, changed + actionLists);

    store.reload();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(reloaded, 2);
    EXPECT_EQ(actionLists, 2);
    EXPECT_EQ(willChange, changed + actionLists);

    writeFile(folder(QStringLiteral("2025-03-04_10-00-00/meta.json")), R"({"title":"Nuovo"})");
    // Drops every receiver of meetingsChanged, so the counter stays at 1 from here on. The total
    // below therefore uses a literal 2 for the two changes.
    QObject::disconnect(&store, &MeetingStore::meetingsChanged, nullptr, nullptr);
    store.reload();
    EXPECT_EQ(willChange, 2 + actionLists);
    EXPECT_EQ(store.meetings()[1].title, u"Nuovo");
}

TEST_F(MeetingStoreTest, UnreadableRootPublishesAnEmptyLibrary)
{
    meeting(QStringLiteral("2025-03-04_10-00-00"));
    MeetingStore store;
    store.reload();
    ASSERT_EQ(store.meetings().size(), 1);

    const QString notAFolder = tempPath(QStringLiteral("file"));
    writeFile(notAFolder, "x");
    // The parent is a regular file, so this path cannot be a directory. The existing store picks
    // up the new root at its next reload() and must drop the meeting it held.
    Defaults::shared().set(QStringLiteral("recordingsFolder"), QString(notAFolder + QStringLiteral("/root")));
    store.reload();
    EXPECT_TRUE(store.meetings().isEmpty());
}

} // namespace

namespace {

// generate() returns the names in the order expected of the store, so one comparison covers
// content and sorting. It is an ASSERT because the checks after it index into the list.
TEST_F(MeetingStoreTest, GeneratedLibraryReloads)
{
    const QStringList names = MeetingFixtures::generate(root(), 40);
    MeetingStore store;
    store.reload();
    ASSERT_EQ(ids(store.meetings()), names);
    // Every tenth has no stored title and takes the heading of its notes.
    EXPECT_EQ(store.meetings()[0].title, u"Riunione 0 con il cliente");
    EXPECT_EQ(store.meetings()[0].folderName, u"Progetto 0");
    EXPECT_EQ(store.meetings()[1].title, u"Riunione 1 con il cliente");
    EXPECT_FALSE(store.meetings()[1].folderName);
    EXPECT_EQ(store.meetings()[7].meetingURL, u"https://meet.example/7");
    EXPECT_EQ(store.meetings()[7].duration, 607.5);
}

} // namespace
