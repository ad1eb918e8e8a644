#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/actions/PeopleViewModel.h"

#include <QJSValue>
#include <QQuickItem>

namespace {

const QString kMeeting = QStringLiteral("2026-03-01_09-00-00");

// The people page offscreen over the shared store: a person is opened, one of their actions is
// ticked in its flat row, a misspelt name is merged into them and separated again.
class PeopleQmlTest : public QmlTest<NorvaneTest>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        root = Storage::recordingsDirectory();
        makeMeetingFolder(root,
            kMeeting,
            {{QStringLiteral("meta.json"), R"({"title":"Budget"})"},
                {QStringLiteral("notes.md"),
                    "# Budget\n- [ ] **Roberto** — Uno\n- [ ] **Roberto** — Due\n- [ ] **Robrto** — Tre\n"}});
        MeetingStore::shared().reload();
        ASSERT_TRUE(showFile(QStringLiteral("Norvane/Actions/PeopleView.qml"), QSize(900, 900)));
        page = m_view->rootObject()->property("viewModel").value<PeopleViewModel *>();
        ASSERT_TRUE(page);
    }
    QString note() const { return QString::fromUtf8(readFile(root + QLatin1Char('/') + kMeeting + u"/notes.md")); }
    // The first visible item of that name in the page's visual tree (the cards are delegates).
    QQuickItem *shownItem(const char *name) const
    {
        for (QQuickItem *found : itemsNamed(m_view->rootObject(), QString::fromLatin1(name)))
            if (found->isVisible())
                return found;
        return nullptr;
    }
    QQuickItem *popupItem(const char *name) const
    {
        return itemNamed(m_view->contentItem(), QString::fromLatin1(name));
    }
    void clickItem(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        click(m_view.get(), centre(item));
        settle();
    }

    QString root;
    PeopleViewModel *page = nullptr;
};

TEST_F(PeopleQmlTest, OpensACardTicksAnActionAndMergesAMisspeltName)
{
    // The cards are made on a worker thread.
    ASSERT_TRUE(waitUntil([&] { return page->cards()->count() == 2 && !page->busy(); }));
    // The list makes the cards' rows as they are inserted, on its next layout.
    ASSERT_TRUE(waitUntil([&] { return shownItem("personHeader") != nullptr; }));
    clickItem(shownItem("personHeader")); // Roberto, two open actions
    ASSERT_TRUE(page->isExpanded(QStringLiteral("Roberto")));
    ASSERT_TRUE(waitUntil([&] { return shownItem("doneToggle") != nullptr; }));
    clickItem(shownItem("doneToggle"));
    EXPECT_TRUE(note().contains(QStringLiteral("- [x] **Roberto** — Uno")));
    EXPECT_EQ(page->cards()->rows().first().name, QStringLiteral("Roberto"));

    clickItem(shownItem("mergeButton"));
    ASSERT_TRUE(waitUntil([&] { return popupItem("mergeCandidate") != nullptr; }));
    clickItem(popupItem("mergeCandidate"));
    ASSERT_TRUE(waitUntil([&] { return page->cards()->count() == 1; }));
    EXPECT_EQ(page->cards()->rows().first().aliases, QStringList{QStringLiteral("Robrto")});
    ASSERT_TRUE(waitUntil([&] { return shownItem("unmergeAlias") != nullptr; }));
    clickItem(shownItem("unmergeAlias"));
    EXPECT_TRUE(waitUntil([&] { return page->cards()->count() == 2; }));
}

// A person with 500 open actions: opening the card makes the rows it shows and a margin, not
// one row per action, and the last action is one scroll away inside the card.
class BigPersonCardTest : public QmlTest<NorvaneTest>
{
protected:
    static constexpr int kActions = 500;
};

TEST_F(BigPersonCardTest, OpensWithABoundedNumberOfRows)
{
    failOnWarnings();
    QByteArray notes = "# Piano\n";
    for (int i = 0; i < kActions; ++i)
        notes += "- [ ] **Roberto** — Compito " + QByteArray::number(i) + "\n";
    makeMeetingFolder(Storage::recordingsDirectory(),
        kMeeting,
        {{QStringLiteral("meta.json"), R"({"title":"Piano"})"}, {QStringLiteral("notes.md"), notes}});
    MeetingStore::shared().reload();
    ASSERT_TRUE(showFile(QStringLiteral("Norvane/Actions/PeopleView.qml"), QSize(900, 900)));
    auto *page = m_view->rootObject()->property("viewModel").value<PeopleViewModel *>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->cards()->count() == 1 && !page->busy(); }));
    page->toggle(QStringLiteral("Roberto"));
    QQuickItem *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = itemNamed(m_view->rootObject(), QStringLiteral("personActions"));
        return list && list->isVisible() && list->height() > 0;
    }));
    settle();
    const auto rows = [&] { return itemsNamed(list, QStringLiteral("personAction")); };
    EXPECT_GT(rows().size(), 2);
    EXPECT_LE(rows().size(), 30);
    EXPECT_LE(list->height(), 480 * 1.5);

    // The list's end shows the last action.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    settle();
    EXPECT_LE(rows().size(), 30);
    bool lastShown = false;
    for (QQuickItem *row : rows()) {
        const auto item = row->property("item").value<ActionItem>();
        lastShown = lastShown || item.text.endsWith(QStringLiteral("Compito 499"));
    }
    EXPECT_TRUE(lastShown);
}

// A merge made far down the page leaves the page where it was: the card merged into stays in
// view, the page does not go back to its top.
TEST_F(BigPersonCardTest, AMergeFarDownThePageKeepsItsPlace)
{
    failOnWarnings();
    QByteArray notes = "# Piano\n";
    for (int i = 0; i < 30; ++i)
        notes += "- [ ] **Persona" + QByteArray::number(100 + i) + "** — Compito\n";
    notes += "- [ ] **Zeno** — Uno\n- [ ] **Zno** — Due\n";
    makeMeetingFolder(Storage::recordingsDirectory(),
        kMeeting,
        {{QStringLiteral("meta.json"), R"({"title":"Piano"})"}, {QStringLiteral("notes.md"), notes}});
    MeetingStore::shared().reload();
    ASSERT_TRUE(showFile(QStringLiteral("Norvane/Actions/PeopleView.qml"), QSize(900, 700)));
    auto *page = m_view->rootObject()->property("viewModel").value<PeopleViewModel *>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->cards()->count() == 32 && !page->busy(); }));
    QQuickItem *list = itemNamed(m_view->rootObject(), QStringLiteral("peopleList"));
    ASSERT_TRUE(list);
    // Zeno's card, opened at the end of the page, takes Zno in.
    page->toggle(QStringLiteral("Zeno"));
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    settle();
    const auto fromTop = [list] {
        return list->property("contentY").toReal() - list->property("originY").toReal()
            + list->property("topMargin").toReal();
    };
    const qreal before = fromTop();
    ASSERT_GT(before, 500);
    const auto card = [&](const QString &name) -> QQuickItem * {
        auto *content = list->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *item : content->childItems())
            if (item->property("name").toString() == name && item->isVisible())
                return item;
        return nullptr;
    };
    QQuickItem *merge = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *zeno = card(QStringLiteral("Zeno"));
        merge = zeno ? itemNamed(zeno, QStringLiteral("mergeButton")) : nullptr;
        return merge && merge->isVisible();
    }));
    click(m_view.get(), centre(merge));
    settle();
    QQuickItem *query = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        query = itemNamed(m_view->contentItem(), QStringLiteral("mergeQuery"));
        return query && query->hasActiveFocus();
    }));
    type(m_view.get(), QStringLiteral("Zno"));
    QQuickItem *candidate = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *found : itemsNamed(m_view->contentItem(), QStringLiteral("mergeCandidate")))
            if (found->property("modelData").value<QJSValue>().property(QStringLiteral("name")).toString() == u"Zno")
                candidate = found;
        return candidate != nullptr;
    }));
    click(m_view.get(), centre(candidate));
    ASSERT_TRUE(waitUntil([&] { return page->cards()->count() == 31 && !page->busy(); }));
    settle();
    EXPECT_GT(fromTop(), before - 400) << "the page went back to " << fromTop();
}

} // namespace
