/*
 * Drives the notebook, trash and project pages offscreen and checks both what they draw and what
 * their view models hold. A test writes its meeting folders to disk first, then calls page(),
 * which reloads the shared store, shows the QML file and hands back the page's own view model.
 * Clicks go to items found by name, with settle() afterwards, and results that come from workers
 * or animations are awaited with waitUntil. The project tests also cover the worker that counts
 * actions and decisions, the scroll position under a growing header and the drawing of the
 * synthesis.
 */
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/projects/PagesFixture.h"
#include "ui/projects/FolderSummaryViewModel.h"
#include "ui/projects/TaccuinoViewModel.h"
#include "ui/projects/TrashViewModel.h"

#include <QScopeGuard>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

// Static QML plugins are linked in only when something refers to them: without these imports the
// engine would not find the modules the pages are loaded from.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_ProjectsPlugin)

namespace {

// The pages offscreen over the shared store: they load, show their lists and take clicks
// without a warning.
class PagesQmlTest : public QmlTest<PagesFixture>
{
protected:
    void SetUp() override
    {
        QmlTest<PagesFixture>::SetUp();
        // Switched on before a page is shown, so that a warning from its loading counts as much as
        // one from a later click.
        failOnWarnings();
    }
    // The folders must be on disk before this call, since the reload is what brings them into the
    // shared store; the fixture's own `store` plays no part here. The result is null when the file
    // gave no root item, and also when its "model" property holds something other than a Model, so
    // callers assert on it before using it.
    template <typename Model>
    Model *page(const char *file, const QVariantMap &initial = {}, QSize size = QSize(900, 1200))
    {
        MeetingStore::shared().reload();
        QQuickItem *root = showFile(QString::fromLatin1(file), size, initial);
        return root ? root->property("model").value<Model *>() : nullptr;
    }
    void clickNamed(const char *name)
    {
        QQuickItem *target = named(name);
        // The assertion returns from this helper alone: the test is marked as failed, but its
        // following lines still run.
        ASSERT_TRUE(target) << name;
        click(m_view.get(), centre(target));
        settle();
    }
};

} // namespace

TEST_F(PagesQmlTest, NotebookFiltersAndTrashesFromItsCards)
{
    // One plain entry and one with the "debrief" key, so that a filter can tell them apart: two
    // cards unfiltered, one once the row picked below is applied.
    entry(QStringLiteral("2026-03-01_10-00-00"), QStringLiteral("Risposta"), "Il **budget** è chiuso.\n");
    entry(QStringLiteral("2026-03-02_10-00-00"),
        QStringLiteral("Mettiti in discussione: riunione"),
        "Autocritica\n",
        true);
    auto *model = page<TaccuinoViewModel>("Norvane/Projects/TaccuinoView.qml");
    ASSERT_TRUE(model);
    EXPECT_EQ(itemsNamed(m_view->rootObject(), QStringLiteral("taccuinoCard")).size(), 2);
    clickNamed("taccuinoFilterPill");
    EXPECT_TRUE(model->showFilterPicker());
    // Searched from the window's content item, which is the parent of the page's root: it takes in
    // rows drawn beside the root as well as under it.
    const QList<QQuickItem *> rows = itemsNamed(m_view->contentItem(), QStringLiteral("taccuinoFilterRow"));
    ASSERT_EQ(rows.size(), 3);
    click(m_view.get(), centre(rows[2]));
    settle();
    EXPECT_FALSE(model->showFilterPicker());
    EXPECT_EQ(model->rowCount(), 1);
    // The count is 1 before and after this click, but for different notes. The filter left one of
    // the two entries; trashing it would leave the filtered list at 0, and going back to the whole
    // notebook shows the other one. The check on the filter itself is what tells the two
    // situations apart.
    clickNamed("moveToTrashButton");
    EXPECT_EQ(model->rowCount(), 1); // the stranded filter went back to everything
    EXPECT_EQ(model->filter(), TaccuinoFilter::all);
}

TEST_F(PagesQmlTest, TrashAsksBeforeDeletingForGood)
{
    folder(QStringLiteral("_Cestino"), QStringLiteral("2026-02-01_09-00-00"), QStringLiteral("Vecchia"));
    auto *model = page<TrashViewModel>("Norvane/Projects/TrashView.qml");
    ASSERT_TRUE(model);
    // The first button just asks: it sets the note to purge, and the folder goes after the
    // confirmation below.
    clickNamed("purgeButton");
    EXPECT_TRUE(model->hasNoteToPurge());
    QQuickItem *confirm = nullptr;
    // More than one item may carry this name, shown or hidden, so the search keeps a visible one;
    // with none visible, `confirm` stays null and the assertion stops the test.
    for (QQuickItem *button : itemsNamed(m_view->contentItem(), QStringLiteral("confirmButton")))
        if (button->isVisible())
            confirm = button;
    ASSERT_TRUE(confirm);
    // The click waits for full opacity, so that it does not land while the confirmation is still
    // fading in.
    ASSERT_TRUE(waitUntil([&] { return confirm->opacity() == 1.0 && confirm->isVisible(); }));
    click(m_view.get(), centre(confirm));
    settle();
    ASSERT_TRUE(waitUntil([&] { return model->empty(); }));
    EXPECT_FALSE(model->hasNoteToPurge());
}

TEST_F(PagesQmlTest, ProjectPageShowsItsSections)
{
    // This note feeds the three kinds of section: one unchecked "- [ ]" line makes the open count
    // 1, and its decisions make one block. The second meeting has neither, so it adds to the
    // meeting count alone.
    makeMeetingFolder(root,
        QStringLiteral("2026-03-01_09-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Uno","folder":"Acme"})"},
            {QStringLiteral("notes.md"), "# Uno\n\n## Decisioni\n- Sì\n\n## Azioni\n- [ ] **Anna** – offerta\n"}});
    makeMeetingFolder(root,
        QStringLiteral("2026-03-02_09-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Due","folder":"Acme"})"}, {QStringLiteral("notes.md"), "# Due\n"}});
    // The page takes its project from the initial "folder" property, which must match the "folder"
    // key in the two "meta.json" files.
    auto *model = page<FolderSummaryViewModel>("Norvane/Projects/FolderSummaryView.qml",
        {{QStringLiteral("folder"), QStringLiteral("Acme")}});
    ASSERT_TRUE(model);
    settle();
    EXPECT_EQ(model->meetingCount(), 2);
    EXPECT_EQ(model->openCount(), 1);
    EXPECT_EQ(itemsNamed(m_view->rootObject(), QStringLiteral("projectMeeting")).size(), 2);
    EXPECT_EQ(itemsNamed(m_view->rootObject(), QStringLiteral("projectAction")).size(), 1);
    EXPECT_EQ(itemsNamed(m_view->rootObject(), QStringLiteral("projectDecisions")).size(), 1);
    model->setNewTerm(QStringLiteral("Verona"));
    // Lets the page take in the term set on the model before its button is pressed.
    settle();
    clickNamed("addTerm");
    EXPECT_EQ(model->terms(), QStringList{QStringLiteral("Verona")});
    EXPECT_EQ(itemsNamed(m_view->rootObject(), QStringLiteral("termChip")).size(), 1);
}

// A big project's open actions and decisions come from a worker: its figures read a dash, not
// a count of nothing, until they are there, and then the page shows them as one made at once.
TEST_F(PagesQmlTest, ProjectPageFiguresWaitForTheWorker)
{
    makeMeetingFolder(root,
        QStringLiteral("2026-03-01_09-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Uno","folder":"Acme"})"},
            {QStringLiteral("notes.md"),
                "# Uno\n\n## Decisioni\n- Sì\n- No\n\n## Azioni\n- [ ] **Anna** – offerta\n"}});
    makeMeetingFolder(root,
        QStringLiteral("2026-03-02_09-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Due","folder":"Acme"})"}, {QStringLiteral("notes.md"), "# Due\n"}});
    // The setter returns the earlier threshold, which the guard puts back even when an assertion
    // leaves the test early; otherwise the tests that follow would run with it too. It is set to 1
    // before the page exists, so that two meetings are already enough for the worker.
    const auto restore = qScopeGuard([was = FolderSummaryViewModel::setOffThreadFromForTests(1)] {
        FolderSummaryViewModel::setOffThreadFromForTests(was);
    });
    auto *model = page<FolderSummaryViewModel>("Norvane/Projects/FolderSummaryView.qml",
        {{QStringLiteral("folder"), QStringLiteral("Acme")}});
    ASSERT_TRUE(model);
    // Reads each figure by its place in the item tree: the first child of the stat's first child
    // holds the text. A change to how the stat is nested has to be followed here.
    const auto figures = [&] {
        QStringList out;
        for (QQuickItem *stat : itemsNamed(m_view->rootObject(), QStringLiteral("projectStat")))
            out.append(stat->childItems().value(0)->childItems().value(0)->property("text").toString());
        return out;
    };
    // Meetings, open actions, decisions: two folders, one unchecked line, and the two bullets "Sì"
    // and "No". Those two decisions still share one "projectDecisions" item, as they come from the
    // same meeting.
    const QStringList counted{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")};
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    settle();
    EXPECT_EQ(figures(), counted);
    EXPECT_EQ(itemsNamed(m_view->rootObject(), QStringLiteral("projectMeeting")).size(), 2);
    EXPECT_EQ(itemsNamed(m_view->rootObject(), QStringLiteral("projectAction")).size(), 1);
    EXPECT_EQ(itemsNamed(m_view->rootObject(), QStringLiteral("projectDecisions")).size(), 1);
    // The project chosen again: until the worker is back, the figures it makes are dashes.
    m_view->rootObject()->setProperty("folder", QString());
    // The line above moved the property away first: setting a QML property to the value it already
    // has announces no change, and the page would not start its work again.
    m_view->rootObject()->setProperty("folder", QStringLiteral("Acme"));
    // Nothing may run the event loop between the change and these two checks, or the worker's
    // result could already be in. The meeting count needs no worker, so it stays at 2 while the
    // other two figures are dashes.
    ASSERT_TRUE(model->busy());
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("2"), QStringLiteral("–"), QStringLiteral("–")}));
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    // Compared without a settle(): the figures have to be right as soon as the model stops being
    // busy.
    EXPECT_EQ(figures(), counted);
    // The list makes its delegates when it is next laid out.
    EXPECT_TRUE(
        waitUntil([&] { return itemsNamed(m_view->rootObject(), QStringLiteral("projectDecisions")).size() == 1; }));
}

TEST_F(PagesQmlTest, TheProjectPageStaysAtItsTopWhenItsHeaderGrows)
{
    // Twelve meetings make the list longer than the 820-pixel view, which is asserted below. The
    // day is padded to two digits, so 1 gives "2026-03-01_09-00-00".
    for (int day = 1; day <= 12; ++day)
        makeMeetingFolder(root,
            QStringLiteral("2026-03-%1_09-00-00").arg(day, 2, 10, QLatin1Char('0')),
            {{QStringLiteral("meta.json"), R"({"title":"Incontro","folder":"Acme"})"},
                {QStringLiteral("notes.md"), "# Incontro\n\n## Decisioni\n- Sì\n"}});
    // Tall enough for the dictionary's button under the synthesis and its key hint.
    auto *model = page<FolderSummaryViewModel>("Norvane/Projects/FolderSummaryView.qml",
        {{QStringLiteral("folder"), QStringLiteral("Acme")}},
        QSize(900, 820));
    ASSERT_TRUE(model);
    // The page's digest and name suggestions come from workers and lay its header out again:
    // the heights below are taken once they have come.
    QThreadPool::globalInstance()->waitForDone(10000);
    settle();
    QQuickItem *list = named("projectList");
    ASSERT_TRUE(list);
    // How far the page is scrolled from its top. A ListView puts its header at negative positions,
    // so originY moves when the header grows and contentY alone cannot be compared. With an
    // originY of -300 and a topMargin of 20, the top is at contentY -320: -320 + 300 + 20 = 0.
    const auto fromTop = [list] {
        return list->property("contentY").toReal() - list->property("originY").toReal()
            + list->property("topMargin").toReal();
    };
    const auto headerHeight = [list] { return list->property("headerItem").value<QQuickItem *>()->height(); };
    // Without content taller than the view, the scroll by 300 further down would prove nothing.
    ASSERT_GT(list->property("contentHeight").toReal(), list->height());
    EXPECT_EQ(fromTop(), 0);

    // A header that grows (a synthesis, its failure, a new term) leaves the page at its top...
    const qreal before = headerHeight();
    model->setNewTerm(QStringLiteral("Verona"));
    settle();
    clickNamed("addTerm");
    // The growth has to be seen first: the position check after it means something only if the
    // header's height did change.
    ASSERT_TRUE(waitUntil([&] { return headerHeight() > before; })) << headerHeight() << " vs " << before;
    EXPECT_EQ(fromTop(), 0);

    // ...and a page scrolled down where it was.
    list->setProperty("contentY", list->property("contentY").toReal() + 300);
    settle();
    model->setNewTerm(QStringLiteral("Padova"));
    settle();
    clickNamed("addTerm");
    EXPECT_EQ(fromTop(), 300);
}

namespace {

// The visible texts drawn under `item`.
QStringList shownTexts(const QQuickItem *item)
{
    QStringList texts;
    // isVisible() already takes the parents into account, so a hidden item has no shown
    // descendants and its whole branch can be dropped.
    if (!item->isVisible())
        return texts;
    if (const QString text = item->property("text").toString(); !text.isEmpty())
        texts.append(text);
    // Depth first, an item's own text before its children's, so the list follows the order of the
    // item tree.
    for (const QQuickItem *child : item->childItems())
        texts.append(shownTexts(child));
    return texts;
}

} // namespace

// The synthesis is the AI's Markdown: drawn, never shown with its marks. Without a key its
// button waits, as the changes' does, with the way to the settings beside it.
TEST_F(PagesQmlTest, TheProjectSynthesisIsDrawnAndWaitsForAKey)
{
    makeMeetingFolder(root,
        QStringLiteral("2026-03-01_09-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Uno","folder":"Acme"})"}, {QStringLiteral("notes.md"), "# Uno\n"}});
    auto *model = page<FolderSummaryViewModel>("Norvane/Projects/FolderSummaryView.qml",
        {{QStringLiteral("folder"), QStringLiteral("Acme")}});
    ASSERT_TRUE(model);
    settle();
    // The rest of the test stands on this: with a key set, the disabled button would not be
    // expected.
    ASSERT_FALSE(model->hasKey());
    QQuickItem *generate = named("generateSynthesis");
    ASSERT_TRUE(generate && generate->isVisible());
    EXPECT_FALSE(generate->isEnabled());
    // The way to the settings is looked for inside the button's own card, because the changes have
    // one of their own elsewhere on the page.
    QQuickItem *card = generate->parentItem();
    ASSERT_TRUE(card);
    QQuickItem *settings = itemNamed(card, QStringLiteral("aiKeyNeededSettings"));
    EXPECT_TRUE(settings && settings->isVisible());

    // A heading, bold text and a list item, so that marks left undrawn would show up in the texts
    // collected below.
    MeetingStore::saveProjectSynthesis(QStringLiteral("Acme"),
        QStringLiteral("## Stato\nIl **budget** è chiuso.\n- Prossimo passo"),
        QStringLiteral("sig"));
    MeetingStore::shared().reload();
    // The page is shown anew over the saved synthesis. The pointers taken above belong to the
    // earlier page, so the text item is looked up afresh.
    page<FolderSummaryViewModel>("Norvane/Projects/FolderSummaryView.qml",
        {{QStringLiteral("folder"), QStringLiteral("Acme")}});
    settle();
    QQuickItem *text = named("synthesisText");
    ASSERT_TRUE(text);
    // What its rows draw, not the Markdown the renderer is given.
    const auto drawn = [text] {
        QStringList texts;
        for (const QQuickItem *child : text->childItems())
            texts.append(shownTexts(child));
        return texts.join(u'\n');
    };
    // The rows may be made after the page has settled; the text is read for the checks once they
    // are there.
    ASSERT_TRUE(waitUntil([&] { return drawn().contains(u"budget"); }));
    const QString shown = drawn();
    EXPECT_TRUE(shown.contains(u"Stato")) << shown.toStdString();
    EXPECT_FALSE(shown.contains(u"**") || shown.contains(u"##")) << shown.toStdString();
}
