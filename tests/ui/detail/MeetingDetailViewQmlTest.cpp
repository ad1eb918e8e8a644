#include "Core/base/DateText.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/ManualTimers.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/detail/MeetingDetailViewModel.h"
#include "ui/notes/NoteRenderModel.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// The mouse helpers for windows, not widgets: this program runs a QGuiApplication.
#undef QT_WIDGETS_LIB
#include <QTest>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)

namespace {

const QString kId = QStringLiteral("2026-03-03_10-00-00");
// No-break space, line separator and CRLF: what a text editor rewrites on its own.
const QByteArray kPersonal = "Costo:\xc2\xa0"
                             "100\xe2\x80\xa8"
                             "euro\r\nAnna\r\n";

// The page as the main window's router builds it, over a meeting of the shared store.
class MeetingDetailViewQmlTest : public QmlTest<>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        m_folder = makeMeetingFolder(Storage::recordingsDirectory(),
            kId,
            {{QStringLiteral("meta.json"), R"({"title":"Riunione budget Q2","folder":"Acme","duration":245})"},
                {QStringLiteral("notes.md"), "# Riunione budget Q2\n- [ ] Mandare il verbale\n"},
                {QStringLiteral("mynotes.md"), kPersonal},
                {QStringLiteral("transcript.txt"), "Anna presenta la roadmap.\n"}});
        MeetingStore::shared().reload();
    }
    void TearDown() override
    {
        m_view.reset();
        DateText::setLocaleForTests(QString());
        QmlTest::TearDown();
    }

    // The page sizes itself; the window around it is larger.
    QQuickItem *show(const QVariantMap &properties)
    {
        QQuickItem *page = showFile(QStringLiteral("Norvane/Detail/MeetingDetailView.qml"),
            QSize(900, 700),
            properties,
            QQuickView::SizeViewToRootObject);
        // What follows the note is made after the first frame.
        auto *model = page ? page->property("model").value<MeetingDetailViewModel *>() : nullptr;
        EXPECT_TRUE(model && waitUntil([&] { return model->shown(); }));
        settle();
        return page;
    }

    QString m_folder;
};

} // namespace

TEST_F(MeetingDetailViewQmlTest, OpensWithoutRewritingTheNoteAndSavesWhatIsTyped)
{
    QQuickItem *page
        = show({{QStringLiteral("meetingID"), kId}, {QStringLiteral("focusFile"), QStringLiteral("mynotes.md")}});
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->tab(), MeetingDetailViewModel::Tab::personal);
    EXPECT_EQ(child("meetingTitle")->property("text").toString(), QStringLiteral("Riunione budget Q2"));
    EXPECT_TRUE(child("durationPill")->isVisible());
    EXPECT_TRUE(child("projectPill")->isVisible());
    EXPECT_FALSE(child("publishedPill")->isVisible());

    // Notes that exist open rendered, with their renderer; the pill turns the editor on.
    QQuickItem *preview = child("personalNotesView");
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->property("text").toString(), QString::fromUtf8(kPersonal));
    model->drafts()->setPersonalPreview(false);
    QCoreApplication::processEvents();

    // The editor holds its own form of the text; that is no edit, and nothing is written.
    QQuickItem *editor = child("noteEditor");
    ASSERT_TRUE(editor);
    EXPECT_NE(editor->property("text").toString(), QString::fromUtf8(kPersonal));
    EXPECT_FALSE(model->drafts()->personalDirty());
    QSignalSpy written(model->drafts(), &NoteDrafts::noteWritten);
    EXPECT_FALSE(written.wait(1200));
    EXPECT_EQ(readFile(m_folder + QStringLiteral("/mynotes.md")), kPersonal);

    // Typing is an edit: written once the pause is long enough.
    editor->forceActiveFocus();
    editor->setProperty("cursorPosition", editor->property("length"));
    type(m_view.get(), QStringLiteral(" ok"));
    EXPECT_TRUE(model->drafts()->personalDirty());
    ASSERT_TRUE(written.wait(3000));
    EXPECT_TRUE(
        QString::fromUtf8(readFile(m_folder + QStringLiteral("/mynotes.md"))).endsWith(QStringLiteral("Anna\n ok")));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(MeetingDetailViewQmlTest, TheAINoteTabRendersTheNoteAndItsEditorFollowsTheRecorder)
{
    QQuickItem *page = show({{QStringLiteral("meetingID"), kId}});
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    ASSERT_TRUE(model);
    QQuickItem *note = child("aiNotesView");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("# Riunione budget Q2\n- [ ] Mandare il verbale\n"));
    EXPECT_TRUE(child("templateMenu")->isVisible());
    EXPECT_TRUE(child("detailMenu")->isVisible());

    // Ticking the to-do goes through the store and the note shows the file's new text.
    QMetaObject::invokeMethod(note, "toggleTodo", Q_ARG(QVariant, 1));
    EXPECT_TRUE(readFile(m_folder + QStringLiteral("/notes.md")).contains("- [x] Mandare il verbale"));
    EXPECT_TRUE(note->property("text").toString().contains(QStringLiteral("- [x]")));

    model->drafts()->setAiPreview(false);
    QCoreApplication::processEvents();
    QQuickItem *editor = child("noteEditor");
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->property("readOnly").toBool());

    model->setTab(MeetingDetailViewModel::Tab::personal);
    QCoreApplication::processEvents();
    EXPECT_TRUE(child("personalNotesView"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(MeetingDetailViewQmlTest, TabsPillsAndMenusFollowTheModel)
{
    QQuickItem *page = show({{QStringLiteral("meetingID"), kId}});
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->tab(), MeetingDetailViewModel::Tab::ai);
    EXPECT_TRUE(child("copySummaryButton")->isVisible());
    EXPECT_TRUE(child("exportMenuButton")->isVisible());

    model->setTab(MeetingDetailViewModel::Tab::transcript);
    QCoreApplication::processEvents();
    QQuickItem *transcript = child("transcriptText");
    ASSERT_TRUE(transcript);
    EXPECT_EQ(transcript->property("text").toString(), QStringLiteral("Anna presenta la roadmap.\n"));
    EXPECT_EQ(transcript->property("textFormat").toInt(), int(Qt::PlainText));

    model->setTab(MeetingDetailViewModel::Tab::ask);
    QCoreApplication::processEvents();
    EXPECT_FALSE(child("shareMenuButton")->isVisible());
    EXPECT_FALSE(child("exportMenuButton")->isVisible());
    EXPECT_TRUE(child("copySummaryButton")->isVisible());

    QSignalSpy project(page, SIGNAL(openProjectRequested(QString)));
    QMetaObject::invokeMethod(child("projectPill"), "clicked");
    ASSERT_EQ(project.count(), 1);
    EXPECT_EQ(project.at(0).at(0).toString(), QStringLiteral("Acme"));

    QMetaObject::invokeMethod(child("datePill"), "clicked");
    EXPECT_TRUE(model->showDatePicker());
    QCoreApplication::processEvents();
    QQuickItem *save = child("saveDateButton");
    ASSERT_TRUE(save);
    QMetaObject::invokeMethod(save, "clicked");
    EXPECT_FALSE(model->showDatePicker());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The page as wide as the detail column of the window at its default size, and wider: the tab
// row's buttons stay inside the page's column, and the line about the AI note is read whole.
TEST_F(MeetingDetailViewQmlTest, TheTabRowAndTheNotesLineFitTheColumnOfTheDefaultWindow)
{
    for (const int width : {535, 900}) {
        SCOPED_TRACE(width);
        QQuickItem *page = showFile(QStringLiteral("Norvane/Detail/MeetingDetailView.qml"),
            QSize(width, 700),
            {{QStringLiteral("meetingID"), kId}});
        ASSERT_TRUE(page);
        auto *model = page->property("model").value<MeetingDetailViewModel *>();
        ASSERT_TRUE(model && waitUntil([&] { return model->shown(); }));
        settle();
        QQuickItem *tabs = child("tabBar");
        QQuickItem *more = child("moreMenuButton");
        QQuickItem *intro = child("aiNoteIntro");
        ASSERT_TRUE(tabs && more && intro);
        const auto right = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
        // The row is as wide as the column; what lies in it ends where the column ends.
        EXPECT_LE(right(more), right(tabs->parentItem()) + 0.5);
        EXPECT_LE(right(tabs), right(tabs->parentItem()) + 0.5);
        EXPECT_FALSE(intro->property("truncated").toBool()) << intro->width();
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
    }
}

// On the page, as in the real window: the note's own scroll view, its scroll bar and the actions
// under it take no hover from the rows. The pointer over each to-do's text shows that row's
// controls and no other, and a tip goes with its row.
TEST_F(MeetingDetailViewQmlTest, TheNotesToDoRowsShowTheirControlsUnderThePointer)
{
    QByteArray note = "# Riunione budget Q2\n## Azioni\n";
    for (int i = 0; i < 5; ++i)
        note += "- [ ] **Anna** – Compito " + QByteArray::number(i) + " da chiudere con il fornitore\n";
    writeFile(m_folder + QStringLiteral("/notes.md"), note);
    // The page fills the window, as the router lays it out.
    QQuickItem *page = showFile(QStringLiteral("Norvane/Detail/MeetingDetailView.qml"),
        QSize(900, 800),
        {{QStringLiteral("meetingID"), kId}},
        QQuickView::SizeRootObjectToView);
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    ASSERT_TRUE(model && waitUntil([&] { return model->shown(); }));
    settle();
    QQuickItem *notes = child("aiNotesView");
    ASSERT_TRUE(notes);
    auto *rows = notes->property("renderModel").value<NoteRenderModel *>();
    ASSERT_TRUE(rows);
    // The rows the note's scroll view shows (it makes only those in view, and a few more).
    auto *list = notes->property("rowList").value<QQuickItem *>();
    ASSERT_TRUE(list);
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    QList<QQuickItem *> todos;
    for (QQuickItem *row : itemsNamed(notes, QStringLiteral("noteRow"))) {
        if (row->property("kind").toString() == u"todo" && shown.contains(centre(row)))
            todos.append(row);
    }
    ASSERT_GE(todos.size(), 3);
    for (QQuickItem *row : todos) {
        QQuickItem *text = itemNamed(row, QStringLiteral("rowText"));
        ASSERT_TRUE(text);
        QTest::mouseMove(m_view.get(), centre(text).toPoint());
        const int line = row->property("line").toInt();
        ASSERT_TRUE(waitUntil([&] { return rows->hoveredLine() == line; })) << line << " " << rows->hoveredLine();
        for (QQuickItem *other : todos) {
            QQuickItem *owner = itemNamed(other, QStringLiteral("ownerButton"));
            EXPECT_EQ(owner->opacity() > 0, other == row) << other->property("line").toInt();
        }
    }
    QTest::mouseMove(m_view.get(), centre(itemNamed(todos.last(), QStringLiteral("deleteButton"))).toPoint());
    QQuickItem *tip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *item : itemsNamed(m_view->contentItem(), QStringLiteral("quickHelpTip")))
            tip = item->isVisible() ? item : tip;
        return tip != nullptr;
    }));
    QTest::mouseMove(m_view.get(), centre(itemNamed(todos.first(), QStringLiteral("rowText"))).toPoint());
    ASSERT_TRUE(waitUntil([&] { return rows->hoveredLine() == todos.first()->property("line").toInt(); }));
    EXPECT_TRUE(waitUntil([&] {
        for (QQuickItem *item : itemsNamed(m_view->contentItem(), QStringLiteral("quickHelpTip")))
            if (item->isVisible())
                return false;
        return true;
    }));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The date editor lays its month out seven days to a row, and a day picked by a click is the
// one saved.
TEST_F(MeetingDetailViewQmlTest, TheDateEditorPicksTheDayClicked)
{
    failOnWarnings();
    QQuickItem *page = show({{QStringLiteral("meetingID"), kId}});
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    ASSERT_TRUE(model);
    ASSERT_TRUE(showAndWait(*m_view, true));
    QMetaObject::invokeMethod(child("datePill"), "clicked");
    ASSERT_TRUE(model->showDatePicker());
    QQuickItem *monday = nullptr;
    QQuickItem *tuesday = nullptr;
    QQuickItem *nextMonday = nullptr;
    auto day = [&](const char *name) { return itemNamed(m_view->contentItem(), QString::fromLatin1(name)); };
    ASSERT_TRUE(waitUntil([&] {
        monday = day("day-2026-3-16");
        tuesday = day("day-2026-3-17");
        nextMonday = day("day-2026-3-23");
        // The grid places its cells on a later polish than the one that sizes them.
        return monday && tuesday && nextMonday && monday->width() > 0
            && centre(tuesday).x() > centre(monday).x() + monday->width() / 2;
    }));
    const QPointF a = centre(monday), b = centre(tuesday), c = centre(nextMonday);
    EXPECT_GT(b.x(), a.x() + monday->width() / 2); // side by side
    EXPECT_NEAR(c.x(), a.x(), 1); // a week later, one row down
    EXPECT_GT(c.y(), a.y() + monday->height() / 2);

    click(m_view.get(), b);
    ASSERT_TRUE(waitUntil([&] { return model->editDate().date() == QDate(2026, 3, 17); }))
        << model->editDate().toString().toStdString();
    QMetaObject::invokeMethod(child("saveDateButton"), "clicked");
    EXPECT_FALSE(model->showDatePicker());
    MeetingStore::shared().reload();
    const std::optional<Meeting> saved = MeetingStore::meeting(m_folder);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->date.toLocalTime().date(), QDate(2026, 3, 17));
}

// A recording a crash left as raw tracks: the page says so and offers to complete it, not to
// record anew; once it has its audio the banner is gone.
TEST_F(MeetingDetailViewQmlTest, AnInterruptedRecordingOffersItsCompletion)
{
    failOnWarnings();
    const QString id = QStringLiteral("2026-03-04_10-00-00");
    const QString folder = makeMeetingFolder(Storage::recordingsDirectory(),
        id,
        {{QStringLiteral("mic.wav"), QByteArray(4096, '\0')}, {QStringLiteral("mynotes.md"), "Appunti della call\n"}});
    MeetingStore::shared().reload();
    QQuickItem *page = show({{QStringLiteral("meetingID"), id}});
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->interruptedRecording());
    EXPECT_TRUE(shown("recoverButton"));
    EXPECT_FALSE(shown("recordButton"));
    EXPECT_FALSE(model->recoverRecording()); // no recorder on this page

    // With a transcript it is an ordinary meeting again.
    ASSERT_TRUE(FileIO::writeText(folder + QStringLiteral("/transcript.txt"), QStringLiteral("Pronto?\n")));
    model->refreshDerived();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->interruptedRecording());
    EXPECT_FALSE(shown("recoverButton"));
}

// A recording that was never transcribed shows why and its one button starts a new try; there
// is nothing to delete on that panel.
TEST_F(MeetingDetailViewQmlTest, TheFailedTranscriptionPanelOffersTheNewTry)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 3), QTime(12, 0), Qt::UTC));
    ManualTimers timers(clock);
    FakeRecorder recorder(clock, timers);
    RecorderModel *const previous = RecorderModel::shared();
    RecorderModel::setShared(recorder.model.get());
    const QString id = QStringLiteral("2026-03-04_10-00-00");
    const QString folder = makeMeetingFolder(Storage::recordingsDirectory(),
        id,
        {{QStringLiteral("meta.json"), R"({"title":"Riunione di reparto"})"},
            {QStringLiteral("mixed_16k.wav"), QByteArray("RIFF") + QByteArray(40, '\0')}});
    MeetingStore::shared().reload();

    QQuickItem *page = show({{QStringLiteral("meetingID"), id}});
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    ASSERT_TRUE(model);
    model->setTab(MeetingDetailViewModel::Tab::ai);
    QCoreApplication::processEvents();
    QQuickItem *panel = child("transcriptionFailedPanel");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->property("message").toString(), model->transcriptionFailureText());
    EXPECT_FALSE(child("insufficientPanel"));
    EXPECT_FALSE(child("trashButton"));

    QQuickItem *retry = child("transcribeAgainButton");
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isEnabled());
    click(m_view.get(), retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)));
    ASSERT_TRUE(waitUntil([&] { return recorder.model->lastOutput() == folder + QStringLiteral("/mixed_16k.wav"); }));
    ASSERT_TRUE(waitUntil([&] { return !recorder.model->isLiveSession(); }));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
    m_view.reset();
    RecorderModel::setShared(previous);
}
