/*
 * Checks saving, listing and promoting notebook entries against real folders under a fresh storage
 * root. The fixture gives each test a Notebook whose clock stands still and whose reload callback
 * only counts, so entry ids and reloads can be compared exactly. Entries live in folders under
 * _Taccuino; a promotion moves such a folder to the root itself, where the library's meetings are,
 * and rewrites its meta.json. Successes and failures alike are checked by what comes back, by what
 * is left on disk and by the one reload each call makes.
 */
#include "Core/store/Notebook.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/store/LibraryLock.h"
#include "Core/store/MetaFile.h"
#include "tests/store/StoreFixture.h"

#include <QDir>

#include <memory>

namespace {

// The notebook alone over a fresh storage root, its clock stopped and its reloads counted.
class NotebookTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        LibraryLock::setRoot(root());
        LibraryLock::install();
        // The callback writes to the fixture through this; a test sets m_reloads to 0 before a
        // call to count that call alone.
        m_notebook = std::make_unique<Notebook>(m_clock, [this] { ++m_reloads; });
    }

    QString notebookPath(const QString &id) const { return root() + u"/_Taccuino/" + id; }
    static QStringList entries(const QString &dir)
    {
        // Hidden and system entries are asked for too, so a stray dot file would show up; leaving
        // out . and .. makes an empty folder an empty list.
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    Meeting saved(const QString &title, const QString &markdown = u"testo"_qs, bool isDebrief = false)
    {
        // A helper that returns a value cannot use ASSERT, so a failed save is recorded and the
        // test goes on with an empty Meeting.
        const std::expected<Meeting, StoreError> entry = m_notebook->saveToTaccuino(title, markdown, isDebrief);
        EXPECT_TRUE(entry) << title.toStdString();
        return entry.value_or(Meeting());
    }

    // Every save falls in the same second, so distinct ids have to come from the notebook, not
    // from the time.
    Notebook::Clock m_clock = [] { return QDateTime(QDate(2025, 3, 3), QTime(9, 30, 0)); };
    std::unique_ptr<Notebook> m_notebook;
    int m_reloads = 0;
};

TEST_F(NotebookTest, EntriesAreNamedAfterNowAndDescribeWhatWasSaved)
{
    // The order of the cases matters: all three entries stay in the notebook, so each save finds
    // the earlier ids taken and moves on by one second, from 09-30-00 to 09-30-01 and 09-30-02.
    const struct {
        QString title;
        QByteArray markdown;
        bool isDebrief;
        QString id;
        QByteArray meta;
        QString shownTitle; // empty: the fallback of the date
    } cases[] = {
        {u"  Risposta \n"_qs,
            "# Testo",
            false,
            u"2025-03-03_09-30-00"_qs,
            R"({"taccuino":true,"title":"Risposta"})",
            u"Risposta"_qs},
        {u"   "_qs, "riflessione", true, u"2025-03-03_09-30-01"_qs, R"({"debrief":true,"taccuino":true})", {}},
        {QString(), "\n# Dal testo\n", false, u"2025-03-03_09-30-02"_qs, R"({"taccuino":true})", u"Dal testo"_qs},
    };
    for (const auto &c : cases) {
        m_reloads = 0;
        const Meeting entry = saved(c.title, QString::fromUtf8(c.markdown), c.isDebrief);
        EXPECT_EQ(entry.id, c.id);
        EXPECT_EQ(entry.folder, notebookPath(c.id));
        // Compared as bytes: the title is trimmed, and a blank title or a false debrief leaves no
        // key at all rather than an empty one.
        EXPECT_EQ(metaBytes(entry.folder), c.meta);
        EXPECT_EQ(readFile(entry.folder + u"/notes.md"), c.markdown);
        EXPECT_EQ(entry.isDebrief, c.isDebrief);
        // The third case has no title but gets "Dal testo" from the heading of its markdown; only
        // the second, with neither, falls back, and just the start of that text is checked.
        if (c.shownTitle.isEmpty())
            EXPECT_TRUE(entry.title.startsWith(u"Riunione del ")) << entry.title.toStdString();
        else
            EXPECT_EQ(entry.title, c.shownTitle);
        EXPECT_EQ(m_reloads, 1);
    }

    QStringList ids;
    for (const Meeting &entry : m_notebook->taccuinoMeetings())
        ids.append(entry.id);
    // Newest first, the reverse of the order of saving.
    EXPECT_EQ(ids, (QStringList{u"2025-03-03_09-30-02"_qs, u"2025-03-03_09-30-01"_qs, u"2025-03-03_09-30-00"_qs}));
    EXPECT_TRUE(entries(root()).filter(u"2025-"_qs).isEmpty()) << "the notebook is not the library";
}

TEST_F(NotebookTest, AnEntryThatCannotBeMadeIsNotSavedAndSaysWhy)
{
    // With a plain file holding the name, no folder can be made beneath it.
    writeFile(root() + u"/_Taccuino", "a file where the notebook should be");
    QStringList logged;
    Log::setSinkForTests([&](Log::Area, const QString &text) { logged.append(text); });
    const std::expected<Meeting, StoreError> entry = m_notebook->saveToTaccuino(u"Nota"_qs, u"testo"_qs, false);
    // The sink refers to a local list, so it is removed before the ASSERT below can leave the test
    // early.
    Log::setSinkForTests({});

    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error().kind, StoreError::Kind::notSaved);
    // The user is told in a sentence of ours; the system's own words go to the log only.
    EXPECT_EQ(entry.error().title, u"Norvane · Voce del taccuino non salvata");
    EXPECT_FALSE(entry.error().body.isEmpty());
    EXPECT_EQ(logged.filter(u"voce del taccuino non salvata: "_qs).size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_EQ(readFile(root() + u"/_Taccuino"), QByteArray("a file where the notebook should be"));
    EXPECT_TRUE(m_notebook->taccuinoMeetings().isEmpty());
    // A failed save asks for a reload as well.
    EXPECT_EQ(m_reloads, 1);
}

TEST_F(NotebookTest, PromotingMovesTheEntryIntoTheLibraryInTheProjectOrInNone)
{
    // An empty project and no project give the same result: the folder key is dropped. The
    // taccuino key goes in all three cases, while debrief and title stay.
    const struct {
        std::optional<QString> project;
        QByteArray meta;
    } cases[] = {
        {u"Clienti"_qs, R"({"debrief":true,"folder":"Clienti","title":"Voce"})"},
        {QString(), R"({"debrief":true,"title":"Voce"})"},
        {std::nullopt, R"({"debrief":true,"title":"Voce"})"},
    };
    for (const auto &c : cases) {
        // Entries promoted in earlier rounds remain in the library, so the new id must avoid those
        // too, or the promotion below would be refused as a name already taken.
        const Meeting entry = saved(u"Voce"_qs, u"# Testo"_qs, true);
        // A project key from elsewhere goes unless a project is given.
        ASSERT_TRUE(MetaFile::update(entry.folder, [](QJsonObject &meta) {
            meta.insert(u"folder"_qs, u"Vecchio"_qs);
            return true;
        }));
        // Set to 0 only here because saving the entry has already counted a reload.
        m_reloads = 0;
        ASSERT_TRUE(m_notebook->promoteFromTaccuino(entry, c.project)) << c.project.value_or(u"-"_qs).toStdString();
        EXPECT_FALSE(FileIO::exists(entry.folder));
        EXPECT_EQ(metaBytes(folder(entry.id)), c.meta);
        EXPECT_EQ(readFile(folder(entry.id) + u"/notes.md"), QByteArray("# Testo"));
        EXPECT_EQ(m_reloads, 1);
    }
    EXPECT_TRUE(m_notebook->taccuinoMeetings().isEmpty());
}

TEST_F(NotebookTest, APromotionThatCannotHappenIsRefusedOrReported)
{
    const Meeting taken = saved(u"Occupato"_qs);
    // Puts a meeting with the same id in the library, so the entry's destination is occupied.
    meeting(taken.id, {{u"notes.md"_qs, "# Nella libreria"}});
    const Meeting damaged = saved(u"Rotta"_qs);
    writeFile(damaged.folder + u"/meta.json", "{not json");
    const Meeting gone = saved(u"Sparita"_qs);
    // Removed after saving, so the Meeting still carries an id and a folder that no longer exists.
    ASSERT_TRUE(QDir(gone.folder).removeRecursively());
    const QString library = meeting(u"2025-03-01_10-00-00"_qs, {{u"notes.md"_qs, "# Riunione"}});
    // A real folder, but outside the notebook: the refusal rests on where it lies, not on whether
    // it exists.
    Meeting ofTheLibrary = gone;
    ofTheLibrary.id = u"2025-03-01_10-00-00"_qs;
    ofTheLibrary.folder = library;

    const struct {
        const char *name;
        Meeting entry;
        StoreError::Kind kind;
    } cases[] = {
        {"name taken in the library", taken, StoreError::Kind::refused},
        {"not in the notebook", ofTheLibrary, StoreError::Kind::refused},
        {"gone", gone, StoreError::Kind::notFound},
        // Moved, but its metadata could not be rewritten: the damaged file is kept as it was.
        {"damaged meta.json", damaged, StoreError::Kind::notSaved},
    };
    for (const auto &c : cases) {
        m_reloads = 0;
        const StoreResult result = m_notebook->promoteFromTaccuino(c.entry, u"Clienti"_qs);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
        EXPECT_EQ(m_reloads, 1) << c.name;
    }
    // A refusal touches neither side: the entry and the meeting that share an id both keep their
    // own text.
    EXPECT_EQ(readFile(taken.folder + u"/notes.md"), QByteArray("testo"));
    EXPECT_EQ(readFile(folder(taken.id) + u"/notes.md"), QByteArray("# Nella libreria"));
    EXPECT_EQ(readFile(library + u"/notes.md"), QByteArray("# Riunione"));
    // Read at its place in the library, which shows that the folder did move although the call
    // reported notSaved.
    EXPECT_EQ(readFile(folder(damaged.id) + u"/meta.json"), QByteArray("{not json"));
}

} // namespace
