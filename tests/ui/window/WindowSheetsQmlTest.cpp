// This program is a QGuiApplication: without the widget overloads QTest does not take it
// for a QApplication.
#undef QT_WIDGETS_LIB
#include <QTest>

#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/StreamServer.h"
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/window/WindowFixture.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SelectionBarModel.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QWindow>

#include <functional>

// The QML plugins are imported once for the program, by ContentViewQmlTest.cpp.

namespace {

using Presentation = ContentSheets::Presentation;

// The window's sheets and the selection bar offscreen, over the shared store and a real recorder.
class WindowSheetsQmlTest : public QmlTest<WindowFixture>
{
protected:
    // The base SetUp must run first: it starts the fixture, and only then is the recordings
    // directory asked for. The onboarding flag and the four folders are in place before show()
    // loads the window. The ids run from 2026-03-01_10-00-00 to 2026-03-04_10-00-00 with the
    // titles "Incontro 1" to "Incontro 4". The tests lean on this: one names the first id, another
    // searches "Incontro" and needs four rows.
    void SetUp() override
    {
        QmlTest::SetUp();
        (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);
        const QString root = Storage::recordingsDirectory();
        for (int i = 1; i <= 4; ++i)
            makeMeetingFolder(root,
                QStringLiteral("2026-03-0%1_10-00-00").arg(i),
                {{QStringLiteral("meta.json"), QStringLiteral(R"({"title":"Incontro %1"})").arg(i).toUtf8()}});
    }
    // Gives null when no root item came back or its "view" property holds no ContentViewModel, so
    // callers assert on the result before using it.
    ContentViewModel *show()
    {
        QQuickItem *root = showFile(QStringLiteral("Norvane/Window/ContentView.qml"),
            QSize(1000, 700),
            {},
            QQuickView::SizeRootObjectToView,
            true);
        return root ? root->property("view").value<ContentViewModel *>() : nullptr;
    }
    // Searches by object name down the QObject tree, not the item tree, because a Popup is a
    // QObject and no QQuickItem. The result is null when the name is not found.
    QObject *popup(const char *name) const
    {
        return m_view->rootObject()->findChild<QObject *>(QString::fromLatin1(name));
    }
    // Qt Quick Controls sets "opened" only once the enter transition is over, so callers poll this
    // with waitUntil instead of reading it once. A popup that is not found counts as closed.
    bool opened(const char *name) const
    {
        QObject *found = popup(name);
        return found && found->property("opened").toBool();
    }
    // Sends a real mouse press and release through the window, so an item that is covered or
    // disabled does not react. The target must not be null.
    void click(QQuickItem *target)
    {
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre(target).toPoint());
    }
    // Popups live on the window's overlay, outside the root item.
    QQuickItem *inWindow(const char *name) const { return itemNamed(m_view->contentItem(), QString::fromLatin1(name)); }
};

// One row of the table below: the object name of the popup, and the state change that should bring
// it up. The action gets the recorder as well as the view model, since the error alerts follow the
// recorder's fields.
struct Sheet {
    const char *popup;
    std::function<void(ContentViewModel &, RecorderModel &)> raise;
};

// All rows go through the same round: raise, wait until open, Escape, wait until gone, nothing
// presented. Each round must end empty, because a sheet left showing would hold back the next one.
TEST_F(WindowSheetsQmlTest, EverySheetAndAlertOpensAndEscapeClosesIt)
{
    ContentViewModel *view = show();
    ASSERT_TRUE(view);
    const QString meeting = QStringLiteral("2026-03-01_10-00-00");
    const QList<Sheet> sheets{
        {"newFolderSheet", [](auto &v, auto &) { v.sheets()->setShowNewFolder(true); }},
        {"newNoteSheet", [](auto &v, auto &) { v.sheets()->setShowNewNote(true); }},
        {"linkImportSheet", [](auto &v, auto &) { v.sheets()->setShowLinkImport(true); }},
        {"importErrorAlert", [](auto &, auto &r) { r.setImportError(QStringLiteral("Formato non supportato")); }},
        {"recoverErrorAlert", [](auto &, auto &r) { r.setRecoverError(QStringLiteral("Audio non trovato")); }},
        {"noteErrorAlert", [](auto &, auto &r) { r.setNoteError(QStringLiteral("Disco pieno")); }},
        {"renameSheet", [&](auto &v, auto &) { v.sheets()->renameMeeting(meeting); }},
        {"deleteProjectDialog", [](auto &v, auto &) { v.sheets()->setFolderToDelete(QStringLiteral("Acme")); }},
        {"disableShareDialog", [&](auto &v, auto &) { v.sheets()->askToDisableShare(meeting); }},
        {"trashDialog", [&](auto &v, auto &) { v.sheets()->askToDelete(meeting); }},
        {"trashSelectedDialog",
            [&](auto &v, auto &) {
                // The selection is set before the confirmation is asked for, as the dialog's title
                // counts the selected notes. One id gives the "1 nota" checked after the loop.
                v.setSelectedIDs({meeting});
                v.sheets()->setConfirmTrashSelected(true);
            }},
        {"interruptedAlert", [](auto &v, auto &) { v.sheets()->setRecoverable({QStringLiteral("/nowhere/x")}); }},
    };
    for (const Sheet &sheet : sheets) {
        SCOPED_TRACE(sheet.popup);
        // The popup has to exist before it is raised. The wait for closing further down uses the
        // pointer without a null check, so this assertion guards it too.
        ASSERT_TRUE(popup(sheet.popup));
        sheet.raise(*view, *model);
        ASSERT_TRUE(waitUntil([&] { return opened(sheet.popup); }));
        press(m_view.get(), Qt::Key_Escape);
        // Waits on "visible", not on "opened": "opened" already turns false when the exit
        // transition begins, while "visible" holds until it has finished.
        ASSERT_TRUE(waitUntil([&] { return !popup(sheet.popup)->property("visible").toBool(); }));
        // Escape has to reach the model as well. A popup that only hid itself would leave its
        // presentation standing here.
        EXPECT_EQ(view->sheets()->presentation(), Presentation::none);
    }
    EXPECT_EQ(popup("trashSelectedDialog")->property("title").toString(),
        QStringLiteral("Spostare 1 nota nel cestino?"));
    // The error's text is the alert's message.
    model->setImportError(QStringLiteral("Formato non supportato"));
    ASSERT_TRUE(waitUntil([&] { return opened("importErrorAlert"); }));
    QObject *alert = popup("importErrorAlert");
    // The alert's content item is itself the text item, so the message is read straight from its
    // "text" property.
    auto *message = alert->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("Formato non supportato"));
    QQuickItem *ok = inWindow("okButton");
    ASSERT_TRUE(ok);
    click(ok);
    // Closing by the button must clear the error on the recorder, the field that raised the alert.
    EXPECT_TRUE(waitUntil([&] { return model->importError().isEmpty(); }));
    // The guide and the news are windows of their own: the guide first, the news after it, and
    // no empty sheet on the window's overlay meanwhile.
    view->sheets()->setShowOnboarding(true);
    // Both are wanted at once, and the guide wins. The news stays queued until the guide is
    // dismissed.
    view->sheets()->setShowWhatsNew(true);
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->presentation() == Presentation::onboarding; }));
    // Top-level windows are not below the view's content item, so they are looked up among all the
    // windows of the application. The result is null if none has the name.
    auto windowNamed = [](const char *name) -> QWindow * {
        for (QWindow *window : QGuiApplication::allWindows())
            if (window->objectName() == QLatin1String(name))
                return window;
        return nullptr;
    };
    QWindow *guide = windowNamed("onboardingSheet");
    QWindow *news = windowNamed("whatsNewSheet");
    ASSERT_TRUE(guide && news);
    ASSERT_TRUE(waitUntil([&] { return guide->isVisible(); }));
    EXPECT_FALSE(news->isVisible());
    int dialogs = 0;
    for (QObject *dialog : m_view->contentItem()->findChildren<QObject *>()) {
        // The popup class is matched by its name, which needs no private Qt header and also
        // catches the types derived from it.
        if (dialog->inherits("QQuickPopup")) {
            ++dialogs;
            EXPECT_FALSE(dialog->property("opened").toBool()) << dialog->objectName().toStdString();
        }
    }
    // Keeps the loop from passing on nothing: had the search found no popups, none of the checks
    // inside it would have run.
    EXPECT_GT(dialogs, 10);
    view->sheets()->dismiss(Presentation::onboarding);
    ASSERT_TRUE(waitUntil([&] { return news->isVisible() && !guide->isVisible(); }));
    view->sheets()->dismiss(Presentation::whatsNew);
    ASSERT_TRUE(waitUntil([&] { return !news->isVisible(); }));
    EXPECT_EQ(view->sheets()->presentation(), Presentation::none);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(WindowSheetsQmlTest, OneReturnMakesOneProjectAndABadLinkReachesTheRecorder)
{
    ContentViewModel *view = show();
    ASSERT_TRUE(view);
    // The count is compared with this one, so the test does not depend on how many projects exist
    // at the start.
    const qsizetype before = MeetingStore::shared().folders().size();
    view->sheets()->setNewFolderName({});
    view->sheets()->setShowNewFolder(true);
    ASSERT_TRUE(waitUntil([&] { return opened("newFolderSheet"); }));
    QQuickItem *field = inWindow("newFolderField");
    ASSERT_TRUE(field);
    // Key events go to the item with active focus. Typing before the field has it would lose the
    // first letters.
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    type(m_view.get(), QStringLiteral("Caffe Aurora"));
    press(m_view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view->sheets()->showNewFolder(); }));
    EXPECT_EQ(MeetingStore::shared().folders().size(), before + 1);
    EXPECT_TRUE(MeetingStore::shared().folders().contains(QStringLiteral("Caffe Aurora")));

    QStringList statuses;
    QObject::connect(model, &RecorderModel::statusChanged, model, [&] { statuses.append(model->status()); });
    view->sheets()->setShowLinkImport(true);
    ASSERT_TRUE(waitUntil([&] { return opened("linkImportSheet"); }));
    QQuickItem *link = inWindow("linkImportField");
    ASSERT_TRUE(waitUntil([&] { return link->hasActiveFocus(); }));
    type(m_view.get(), QStringLiteral("non un link"));
    press(m_view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !statuses.isEmpty(); }));
    // The refusal shows on the status line, marked by the warning sign at its start, and the link
    // is emptied although nothing was imported.
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("⚠️"))) << model->status().toStdString();
    EXPECT_TRUE(view->sheets()->linkToImport().isEmpty());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// Opened while a link still downloads, the sheet shows the download, its button stops it, and
// the sheet then says the download was stopped.
TEST_F(WindowSheetsQmlTest, TheLinkSheetShowsARunningDownloadAndItsButtonStopsIt)
{
    ContentViewModel *view = show();
    ASSERT_TRUE(view);
    // The drip server, with a body size of 1 << 20 = 1048576, keeps the download going long enough
    // for the sheet to be opened and its button clicked while it still runs.
    StreamServer drip(StreamServer::Mode::drip, 1 << 20, std::chrono::milliseconds(10));
    ASSERT_TRUE(drip.listening());
    MediaLink::Options options;
    options.root = tempPath(QStringLiteral("downloads"));
    // The options go in before the import starts, so the files land in the test's own temporary
    // folder.
    model->setLinkOptions(options);
    view->sheets()->setLinkToImport(drip.url(QStringLiteral("/call.mp3")).toString());
    view->commands()->startLinkImport();
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->linkDownloading(); }));

    view->sheets()->setShowLinkImport(true);
    ASSERT_TRUE(waitUntil([&] { return opened("linkImportSheet"); }));
    QQuickItem *confirm = nullptr;
    // More than one sheet has a button of this name. Only the visible one belongs to the sheet now
    // open; the same item is read again after the stop, when its text has changed.
    for (QQuickItem *button : itemsNamed(m_view->contentItem(), QStringLiteral("confirmButton")))
        if (button->isVisible())
            confirm = button;
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Interrompi download"));
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_FALSE(inWindow("linkImportField")->isEnabled());
    QQuickItem *status = inWindow("linkImportStatus");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->property("text").toString().startsWith(QStringLiteral("Scarico il file…")));

    click(confirm);
    // Waits for both the sheet's flag and the recorder's live session to end. The texts below are
    // final only when both are over.
    ASSERT_TRUE(waitUntil([&] { return !view->sheets()->linkDownloading() && !model->isLiveSession(); }));
    EXPECT_TRUE(opened("linkImportSheet"));
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Download annullato."));
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Importa"));
    EXPECT_TRUE(inWindow("linkImportField")->isEnabled());
    EXPECT_TRUE(model->importError().isEmpty());
    press(m_view.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !popup("linkImportSheet")->property("visible").toBool(); }));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(WindowSheetsQmlTest, TheSelectionBarTicksRowsSelectsAllAndEnds)
{
    ContentViewModel *view = show();
    ASSERT_TRUE(view);
    QQuickItem *select = inWindow("selectButton");
    ASSERT_TRUE(select);
    // Emits the button's signal directly, so this step does not depend on where the button lies.
    QMetaObject::invokeMethod(select, "clicked");
    ASSERT_TRUE(view->selecting());
    QQuickItem *bar = inWindow("selectionBar");
    ASSERT_TRUE(bar);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->height() > 0; }));
    EXPECT_FALSE(inWindow("exportButton")->isEnabled());
    // The search's hits list the meetings right under the header, inside the window.
    view->setSearchText(QStringLiteral("Incontro"));

    QList<QQuickItem *> rows;
    // The rows are gathered afresh on each poll; without the clear, two rows seen in two polls
    // would pass for four. Only rows with their centre between 0 and 560 count, in a window 700
    // high, so that the clicks below hit them.
    ASSERT_TRUE(waitUntil([&] {
        rows.clear();
        for (QQuickItem *row : itemsNamed(m_view->contentItem(), QStringLiteral("meetingRow")))
            if (row->isVisible() && centre(row).y() > 0 && centre(row).y() < 560)
                rows.append(row);
        return rows.size() >= 4;
    })) << rows.size();
    // Three of the four meetings are ticked, which leaves one for Ctrl+A to add.
    for (int i = 0; i < 3; ++i)
        click(rows.at(i));
    ASSERT_TRUE(waitUntil([&] { return view->selectedIDs().size() == 3; }))
        << view->selectedIDs().join(u' ').toStdString();
    EXPECT_EQ(inWindow("selectedCount")->property("text").toString(), QStringLiteral("3 selezionate"));
    EXPECT_TRUE(inWindow("exportButton")->isEnabled());
    EXPECT_EQ(view->routing()->sel(), Selection()); // ticked, not opened

    press(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return view->selectionBar()->allSelected(); }));
    EXPECT_EQ(inWindow("selectAllButton")->property("text").toString(), QStringLiteral("Deseleziona tutte"));

    // In the search field Ctrl+A selects its text and leaves the selection alone.
    view->focusSearch();
    QQuickItem *search = inWindow("searchField");
    ASSERT_TRUE(search);
    ASSERT_TRUE(waitUntil([&] { return search->hasActiveFocus(); }));
    type(m_view.get(), QStringLiteral("zz"));
    // Taken after the typing, so the comparison below covers the shortcut alone.
    const QStringList chosen = view->selectedIDs();
    press(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    // Lets pending events run first: a selection change still queued would otherwise go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(search->property("selectedText").toString(), QStringLiteral("Incontrozz"));
    EXPECT_EQ(view->selectedIDs(), chosen);

    click(inWindow("doneButton"));
    ASSERT_TRUE(waitUntil([&] { return !view->selecting(); }));
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

} // namespace
