#include "tests/ui/detail/PageFixture.h"

#include "tests/ui/QmlTestKit.h"

#include "Core/files/NoteHistory.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SelectionBarModel.h"
#include "ui/window/SidebarModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Note = NoteDrafts::Note;
using Tab = MeetingDetailViewModel::Tab;

namespace {

const QByteArray kTranscript = QByteArrayLiteral("Anna presenta la roadmap.\n");

// What is at a path, link or not, as a test can compare it before and after.
QString fingerprint(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    return QStringLiteral("%1 bytes, %2").arg(file.size()).arg(QString::fromLatin1(file.read(64).toHex()));
}

std::optional<Meeting> trashed(const MeetingStore &store, const QString &id)
{
    for (const Meeting &meeting : store.trashedMeetings())
        if (meeting.id == id)
            return meeting;
    return std::nullopt;
}

} // namespace

// Both ways of moving an open meeting to the trash: the sidebar's confirmation and the
// too-short panel's "Elimina". Text typed less than the autosave delay before goes with the
// folder; a draft the disk refuses keeps the meeting where it is.
TEST_F(PageTest, TrashWritesTheLastTypingIntoTheTrashedFolderOrMovesNothing)
{
    ContentViewModel window(store, nullptr);
    SidebarModel sidebar;
    sidebar.setView(&window);
    sidebar.commands()->setDrafts(&drafts);

    struct Case {
        const char *name;
        bool fromSidebar;
        bool diskRefuses;
    };
    const QList<Case> cases = {
        {"sidebar, written first", true, false},
        {"sidebar, draft refused", true, true},
        {"page panel, written first", false, false},
        {"page panel, draft refused", false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("2026-03-0%1_10-00-00").arg(++n);
        meeting(id, {{"notes.md", "# Nota\n"}, {"mynotes.md", "prima"}, {"transcript.txt", kTranscript}});
        auto page = open(id);
        window.routing()->openMeeting(id);
        const QString typed = QStringLiteral("scritto un attimo prima");
        page->drafts()->setPersonalNotes(typed);
        refuseWrites(c.diskRefuses ? QStringList{QStringLiteral("mynotes.md")} : QStringList{});

        bool moved = false;
        if (c.fromSidebar) {
            sidebar.commands()->askToTrash(id);
            ASSERT_TRUE(window.sheets()->hasPendingDelete());
            moved = sidebar.commands()->confirmTrash();
            EXPECT_FALSE(window.sheets()->hasPendingDelete());
        } else {
            moved = page->trashMeeting();
        }

        const std::optional<Meeting> inTrash = trashed(store, id);
        if (!c.diskRefuses) {
            EXPECT_TRUE(moved);
            ASSERT_TRUE(inTrash);
            EXPECT_EQ(QString::fromUtf8(readFile(inTrash->folder + QStringLiteral("/mynotes.md"))), typed);
            EXPECT_FALSE(QFileInfo::exists(folder(id)));
            EXPECT_FALSE(page->drafts()->personalDirty());
            if (c.fromSidebar) {
                EXPECT_EQ(window.routing()->sel(), Selection());
            }
        } else {
            EXPECT_FALSE(moved);
            EXPECT_FALSE(inTrash);
            EXPECT_EQ(disk(id, QStringLiteral("mynotes.md")), QStringLiteral("prima"));
            EXPECT_EQ(page->drafts()->personalNotes(), typed);
            EXPECT_TRUE(page->drafts()->personalDirty());
            if (c.fromSidebar) {
                EXPECT_EQ(window.routing()->sel(), Selection::meeting(id)); // the page stays, with the text
                EXPECT_TRUE(logged(QStringLiteral("Incontro non spostato nel cestino")));
            } else {
                EXPECT_TRUE(page->notice()->text().contains(QStringLiteral("non riuscito")));
            }
        }
        refuseWrites({});
        page.reset();
        QCoreApplication::processEvents();
    }
}

// Trashing a selection with an open page among it: the page's last typing goes with its folder,
// and a page whose drafts the disk refuses keeps its meeting while the others move.
TEST_F(PageTest, TrashingASelectionWritesTheOpenPageFirstAndKeepsWhatCannotBeWritten)
{
    ContentViewModel window(store, nullptr);
    SelectionBarModel *bar = window.selectionBar();
    bar->setDrafts(&drafts);
    for (const bool diskRefuses : {false, true}) {
        SCOPED_TRACE(diskRefuses ? "draft refused" : "draft written");
        const QString tag = diskRefuses ? QStringLiteral("2") : QStringLiteral("1");
        const QStringList ids{QStringLiteral("2026-04-0%1_09-00-00").arg(tag),
            QStringLiteral("2026-04-0%1_10-00-00").arg(tag),
            QStringLiteral("2026-04-0%1_11-00-00").arg(tag)};
        for (const QString &id : ids)
            meeting(id, {{"notes.md", "# Nota\n"}, {"mynotes.md", "prima"}});
        const QString open = ids.at(1);
        auto page = this->open(open);
        window.routing()->openMeeting(open);
        const QString typed = QStringLiteral("scritto un attimo prima");
        page->drafts()->setPersonalNotes(typed);
        refuseWrites(diskRefuses ? QStringList{QStringLiteral("mynotes.md")} : QStringList{});

        window.setSelecting(true);
        window.setSelectedIDs(ids);
        window.sheets()->setConfirmTrashSelected(true);
        bar->trashSelected();
        EXPECT_FALSE(window.selecting());
        EXPECT_TRUE(trashed(store, ids.at(0)));
        EXPECT_TRUE(trashed(store, ids.at(2)));
        if (!diskRefuses) {
            const std::optional<Meeting> inTrash = trashed(store, open);
            ASSERT_TRUE(inTrash);
            EXPECT_EQ(QString::fromUtf8(readFile(inTrash->folder + QStringLiteral("/mynotes.md"))), typed);
            EXPECT_FALSE(QFileInfo::exists(folder(open)));
            EXPECT_EQ(window.routing()->sel(), Selection());
        } else {
            EXPECT_FALSE(trashed(store, open));
            EXPECT_EQ(disk(open, QStringLiteral("mynotes.md")), QStringLiteral("prima"));
            EXPECT_TRUE(page->drafts()->personalDirty());
            EXPECT_EQ(window.routing()->sel(), Selection::meeting(open));
            EXPECT_TRUE(logged(QStringLiteral("Incontri non spostati nel cestino")));
        }
        refuseWrites({});
        page.reset();
        QCoreApplication::processEvents();
    }
}

// A note file that is there but cannot be read opens empty: it takes no edits and no write of
// the page ever reaches it (typing, autosave, flush, the page going, a restore).
TEST_F(PageTest, ANoteThatCannotBeReadIsReadOnlyAndNeverWritten)
{
    const QString outside = Storage::appSupportDirectory() + QStringLiteral("/altrove.md");
    writeFile(outside, "testo di un altro file\n");
    struct Case {
        const char *name;
        Note note;
        std::function<void(const QString &path)> spoil;
    };
    const QList<Case> cases = {
        {"personal notes that are not UTF-8",
            Note::personal,
            [](const QString &path) { writeFile(path, "appunti \xc3\x28 rotti"); }},
        {"an AI note that is not UTF-8", Note::ai, [](const QString &path) { writeFile(path, "\xff\xfe# Nota"); }},
        {"a folder in place of the personal notes",
            Note::personal,
            [](const QString &path) {
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QDir().mkdir(path));
            }},
        {"a link in place of the AI note",
            Note::ai,
            [&](const QString &path) {
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QFile::link(outside, path));
            }},
        {"personal notes over the size cap",
            Note::personal,
            [](const QString &path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.resize(FileIO::textLimit + 1));
            }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("2026-03-0%1_10-00-00").arg(++n);
        const bool personal = c.note == Note::personal;
        const QString file = personal ? QStringLiteral("mynotes.md") : QStringLiteral("notes.md");
        meeting(id, {{"notes.md", "# Nota\n"}, {"mynotes.md", "appunti"}, {"transcript.txt", kTranscript}});
        const QString path = folder(id) + u'/' + file;
        c.spoil(path);
        const QString before = fingerprint(path);

        auto page = open(id);
        page->setTab(personal ? Tab::personal : Tab::ai);
        EXPECT_EQ(page->drafts()->personalUnreadable(), personal);
        EXPECT_EQ(page->drafts()->aiUnreadable(), !personal);
        // The other note is an ordinary one.
        EXPECT_EQ(personal ? page->drafts()->aiNotesDraft() : page->drafts()->personalNotes(),
            personal ? QStringLiteral("# Nota\n") : QStringLiteral("appunti"));

        if (personal) {
            page->drafts()->setPersonalNotes(QStringLiteral("scritto sopra"));
            page->drafts()->editorEdited(int(Note::personal), QStringLiteral("scritto sopra"));
            EXPECT_TRUE(page->drafts()->personalNotes().isEmpty());
            EXPECT_FALSE(page->drafts()->personalDirty());
        } else {
            page->drafts()->setAiNotesDraft(QStringLiteral("# Scritto sopra\n"));
            page->drafts()->editorEdited(int(Note::ai), QStringLiteral("# Scritto sopra\n"));
            EXPECT_TRUE(page->drafts()->aiNotesDraft().isEmpty());
            EXPECT_FALSE(page->drafts()->aiDirty());
            // Neither "not generated yet" nor "too short to summarise": the note is there.
            EXPECT_EQ(page->aiEmptyArea(), MeetingDetailViewModel::AIEmptyArea::note);
            EXPECT_EQ(page->aiContent(), MeetingDetailViewModel::AIContent::note);
        }
        EXPECT_EQ(timers.pending(), 0);
        EXPECT_TRUE(page->drafts()->flushSaves());
        page->drafts()->restoreVersion(QStringLiteral("una versione vecchia"));
        EXPECT_TRUE(writes.isEmpty());
        page.reset();
        EXPECT_EQ(drafts.count(), 0);
        EXPECT_EQ(fingerprint(path), before);
    }
}

// An empty note is an ordinary one: a missing file reads as empty and takes edits; a file
// that could not be read at first and then can is followed like any other.
TEST_F(PageTest, AMissingNoteIsEmptyAndAFileReadableAgainIsOrdinary)
{
    const QString id = QStringLiteral("2026-03-01_10-00-00");
    meeting(id, {{"notes.md", "\xff rotto"}, {"transcript.txt", kTranscript}});
    auto page = open(id);
    EXPECT_FALSE(page->drafts()->personalUnreadable());
    EXPECT_TRUE(page->drafts()->aiUnreadable());

    page->drafts()->setPersonalNotes(QStringLiteral("primi appunti"));
    timers.advance(700ms);
    EXPECT_EQ(disk(id, QStringLiteral("mynotes.md")), QStringLiteral("primi appunti"));

    // Repaired by another program: the page takes the text and the note takes edits again.
    writeFile(folder(id) + QStringLiteral("/notes.md"), "# Nota ritrovata\n");
    store.reload();
    EXPECT_FALSE(page->drafts()->aiUnreadable());
    EXPECT_EQ(page->drafts()->aiNotesDraft(), QStringLiteral("# Nota ritrovata\n"));
    EXPECT_FALSE(page->drafts()->aiDirty());
    page->drafts()->setAiNotesDraft(QStringLiteral("# Nota ritrovata\nin più\n"));
    timers.advance(700ms);
    EXPECT_EQ(disk(id, QStringLiteral("notes.md")), QStringLiteral("# Nota ritrovata\nin più\n"));
}

namespace {

// The page as the window builds it, over the shared store, offscreen; any warning fails.
class PageSafetyQmlTest : public QmlTest<>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
    }
    void TearDown() override
    {
        m_view.reset();
        DateText::setLocaleForTests(QString());
        QmlTest::TearDown();
    }

    QString meeting(const QString &id, const QMap<QString, QByteArray> &files)
    {
        const QString made = makeMeetingFolder(Storage::recordingsDirectory(), id, files);
        MeetingStore::shared().reload();
        return made;
    }

    MeetingDetailViewModel *show(const QVariantMap &properties)
    {
        QQuickItem *root = showFile(QStringLiteral("Norvane/Detail/MeetingDetailView.qml"),
            QSize(900, 700),
            properties,
            QQuickView::SizeViewToRootObject);
        auto *model = root ? root->property("model").value<MeetingDetailViewModel *>() : nullptr;
        // What follows the note is made after the first frame.
        EXPECT_TRUE(model && waitUntil([&] { return model->shown(); }));
        settle();
        return model;
    }

    template <typename T = QQuickItem> T *child(const char *name) const
    {
        return m_view->rootObject()->findChild<T *>(QString::fromLatin1(name));
    }

    // The history sheet while it is open, inside its popup.
    QQuickItem *sheet() const
    {
        QObject *popup = child<QObject>("historyPopup");
        auto *loader = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *inSheet(const char *name) const
    {
        QQuickItem *open = sheet();
        return open ? open->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }
};

} // namespace

TEST_F(PageSafetyQmlTest, ANoteThatCannotBeReadSaysSoAndItsEditorIsReadOnly)
{
    struct Case {
        const char *name;
        QString file;
        const char *line;
    };
    const QList<Case> cases = {
        {"personal notes", QStringLiteral("mynotes.md"), "personalUnreadableLine"},
        {"AI note", QStringLiteral("notes.md"), "aiUnreadableLine"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("2026-03-0%1_10-00-00").arg(++n);
        QMap<QString, QByteArray> files{{QStringLiteral("notes.md"), "# Nota\n"},
            {QStringLiteral("mynotes.md"), "appunti"},
            {QStringLiteral("transcript.txt"), kTranscript}};
        files.insert(c.file, "\xff\xfe non UTF-8");
        const QString made = meeting(id, files);
        MeetingDetailViewModel *model
            = show({{QStringLiteral("meetingID"), id}, {QStringLiteral("focusFile"), c.file}});
        ASSERT_TRUE(model);
        QQuickItem *line = child(c.line);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isVisible());
        if (c.file == QLatin1String("mynotes.md"))
            model->drafts()->setPersonalPreview(false);
        else
            model->drafts()->setAiPreview(false);
        QCoreApplication::processEvents();
        QQuickItem *editor = child("noteEditor");
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->property("readOnly").toBool());
        EXPECT_EQ(readFile(made + u'/' + c.file), QByteArray("\xff\xfe non UTF-8"));
    }
}

TEST_F(PageSafetyQmlTest, TheHistorySheetWritesTheDraftFirstAndRestoresOnlyWhatItCanRead)
{
    const QString id = QStringLiteral("2026-03-03_10-00-00");
    const QString made = meeting(id, {{QStringLiteral("mynotes.md"), "miei uno"}});
    // An old version equal to what is about to be typed.
    const QString kept
        = Storage::appSupportDirectory() + QStringLiteral("/History/") + id + QStringLiteral("/mynotes.md");
    ASSERT_TRUE(QDir().mkpath(kept));
    writeFile(kept + QStringLiteral("/") + QString::number(QDateTime(QDate(2020, 3, 1), QTime(9, 0)).toSecsSinceEpoch())
            + QStringLiteral("__modifica.md"),
        "miei due");

    MeetingDetailViewModel *model = show({{QStringLiteral("meetingID"), id}});
    ASSERT_TRUE(model);
    ASSERT_EQ(model->tab(), Tab::personal);
    model->drafts()->setPersonalNotes(QStringLiteral("miei due"));

    // Opening writes the draft; the text it replaced becomes the newest version.
    model->drafts()->setShowHistory(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(readFile(made + QStringLiteral("/mynotes.md")), QByteArray("miei due"));
    EXPECT_FALSE(model->drafts()->personalDirty());
    EXPECT_EQ(sheet()->property("current").toString(), QStringLiteral("miei due"));
    EXPECT_EQ(inSheet("versionPreview")->property("text").toString(), QStringLiteral("miei uno"));
    QQuickItem *restore = inSheet("restoreButton");
    ASSERT_TRUE(restore);
    EXPECT_TRUE(restore->isEnabled());
    EXPECT_FALSE(inSheet("identicalLabel")->isVisible());

    // The old version equal to the text shown is marked and cannot be restored.
    QMetaObject::invokeMethod(sheet()->property("model").value<QObject *>(), "select", Q_ARG(int, 1));
    EXPECT_TRUE(inSheet("identicalLabel")->isVisible());
    EXPECT_FALSE(restore->isEnabled());

    QMetaObject::invokeMethod(sheet()->property("model").value<QObject *>(), "select", Q_ARG(int, 0));
    QMetaObject::invokeMethod(restore, "clicked");
    QCoreApplication::processEvents();
    EXPECT_EQ(readFile(made + QStringLiteral("/mynotes.md")), QByteArray("miei uno"));
    EXPECT_EQ(model->drafts()->personalNotes(), QStringLiteral("miei uno"));
    EXPECT_FALSE(model->drafts()->showHistory());
    EXPECT_FALSE(sheet());

    // A version that no longer reads restores nothing, rather than an empty note.
    const QList<NoteHistory::Version> versions = NoteHistory::versions(id, QStringLiteral("mynotes.md"));
    ASSERT_FALSE(versions.isEmpty());
    writeFile(versions.first().url, "\xc3\x28");
    model->drafts()->setShowHistory(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet());
    restore = inSheet("restoreButton");
    ASSERT_TRUE(restore && restore->isEnabled());
    QMetaObject::invokeMethod(restore, "clicked");
    QCoreApplication::processEvents();
    EXPECT_EQ(readFile(made + QStringLiteral("/mynotes.md")), QByteArray("miei uno"));
    EXPECT_EQ(model->drafts()->personalNotes(), QStringLiteral("miei uno"));
    EXPECT_TRUE(model->drafts()->showHistory());
}
