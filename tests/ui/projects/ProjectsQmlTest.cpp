/*
 * Plays the ask-everything and comparison pages against an AI service on loopback. The fixture
 * owns the store and the two models and passes them to the pages as initial properties, so a test
 * can set a question on the model, click in the page and read the outcome from either side. A
 * reply has to be queued on the server before the action that asks for it. The canned search and
 * the two fixture meetings make sources and picker rows predictable.
 */
#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/CompareModel.h"
#include "Core/base/Clock.h"
#include "tests/ai/LoopbackAI.h"
#include "tests/ui/QmlTestKit.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_ProjectsPlugin)

namespace {

// The pages over a fixture library, with the shared AI settings on the Norvane AI service.
class ProjectsQmlTest : public QmlTest<LoopbackAITest>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        // The provider is set on the shared manager, and both models are then pointed at that same
        // manager, so a test that changes the provider changes it for both.
        AIManager::shared().setProvider(AIProvider::norvane);
        m_ask.setManager(&AIManager::shared());
        m_compare.setManager(&AIManager::shared());
        meeting(u"2026-03-01_10-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Kickoff ACME"})"}, {u"notes.md"_qs, "# Kickoff\n- Budget fissato"}});
        meeting(u"2026-04-02_10-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Revisione ACME"})"}, {u"notes.md"_qs, "# Revisione\n- Budget rivisto"}});
        // After the two folders are written: the store learns of them from this reload.
        m_store.reload();
        // Stands in for the real search: whatever the question, the March meeting is the one
        // match, which is why the source chip must open that id.
        m_store.setSearchAny(
            [](const QString &, int) { return std::optional<QStringList>(QStringList{u"2026-03-01_10-00-00"_qs}); });
    }

    // Waits until the item exists, is visible and has a width, since pages build parts of
    // themselves as the model changes. The wait's own result is not used: the last line decides,
    // so an item that is still hidden or absent when the time runs out gives null.
    QQuickItem *visibleNamed(const char *name)
    {
        QQuickItem *found = nullptr;
        waitUntil([&] {
            found = itemNamed(m_view->contentItem(), QString::fromLatin1(name));
            return found && found->isVisible() && found->width() > 0;
        });
        return found && found->isVisible() ? found : nullptr;
    }
    void clickOn(const char *name)
    {
        QQuickItem *target = visibleNamed(name);
        ASSERT_TRUE(target) << name;
        click(m_view.get(), centre(target));
        settle();
    }

    MeetingStore m_store;
    AskAllModel m_ask{shortTimeouts()};
    CompareModel m_compare;
};

} // namespace

// Asked, answered with its source, saved, exported, copied, cleared; no warning on the way.
TEST_F(ProjectsQmlTest, TheAskPageAnswersSavesExportsAndClears)
{
    // Queued before the page is shown, because autorun sends the question as the page opens.
    m_server.enqueue(norvane(u"Il budget è **fissato**."_qs));
    m_ask.setQuestion(u"Che budget?"_qs);
    m_ask.setAutorun(true);
    QQuickItem *page = showFile(u"Norvane/Projects/AskAllView.qml"_qs,
        QSize(900, 760),
        {{u"model"_qs, QVariant::fromValue(&m_ask)}, {u"store"_qs, QVariant::fromValue(&m_store)}},
        QQuickView::SizeRootObjectToView,
        true);
    ASSERT_TRUE(page);
    // The page uses the flag up, so showing it again does not ask a second time.
    EXPECT_FALSE(m_ask.autorun());
    ASSERT_TRUE(waitUntil([&] { return !m_ask.asking(); }));
    ASSERT_TRUE(visibleNamed("askAnswer"));

    // The string form of the signal is needed because the page's type is known here just as a
    // QQuickItem, with no C++ member to point to.
    QSignalSpy opened(page, SIGNAL(openMeetingRequested(QString)));
    clickOn("askSourceChip");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toString(), u"2026-03-01_10-00-00"_qs);

    clickOn("askSave");
    EXPECT_EQ(QDir(root() + u"/_Taccuino"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // An answer already saved cannot be saved twice: the button stays on show but disabled.
    EXPECT_FALSE(visibleNamed("askSave")->isEnabled());

    // The export menu: its four items, the copy read back.
    clickOn("textExportButton");
    for (const char *item : {"exportMarkdownItem", "exportPdfItem", "exportWordItem"})
        EXPECT_TRUE(visibleNamed(item)) << item;
    clickOn("copyTextItem");
    // The copy holds the question, a blank line and the answer as plain text: the "**" around
    // "fissato" is gone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Che budget?\n\nIl budget è fissato."_qs);

    // Typed and sent from the bar.
    m_server.enqueue(norvane(u"Nessuna."_qs));
    m_ask.setQuestion(u"E le azioni?"_qs);
    settle();
    clickOn("sendButton");
    // Both conditions matter: the chat must hold the second exchange, and its answer must have
    // finished arriving.
    ASSERT_TRUE(waitUntil([&] { return m_ask.chat().size() == 2 && !m_ask.asking(); }));

    clickOn("askClear");
    EXPECT_TRUE(m_ask.chat().isEmpty());
}

// Without a key the hint stands in for the conversation.
TEST_F(ProjectsQmlTest, TheAskPageWithoutAKeyShowsItsHint)
{
    AIManager::shared().setProvider(AIProvider::gemini);
    QQuickItem *page = showFile(u"Norvane/Projects/AskAllView.qml"_qs,
        QSize(900, 600),
        {{u"model"_qs, QVariant::fromValue(&m_ask)}, {u"store"_qs, QVariant::fromValue(&m_store)}});
    ASSERT_TRUE(page);
    QQuickItem *hint = visibleNamed("askHint");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->property("text").toString(), u"Aggiungi la chiave API (⚙️) per usare «Chiedi a Norvane»."_qs);
    // The manager is shared by the process, so the provider is put back for whatever runs next.
    AIManager::shared().setProvider(AIProvider::norvane);
}

// Two meetings picked from the lists, compared, the result shown, then cleared.
TEST_F(ProjectsQmlTest, TheComparePagePicksComparesAndClears)
{
    m_server.enqueue(norvane(u"## In sintesi\nIl budget è cambiato."_qs));
    QQuickItem *page = showFile(u"Norvane/Projects/ComparisonView.qml"_qs,
        QSize(900, 760),
        {{u"model"_qs, QVariant::fromValue(&m_compare)}, {u"store"_qs, QVariant::fromValue(&m_store)}},
        QQuickView::SizeRootObjectToView,
        true);
    ASSERT_TRUE(page);
    // `row` counts among the visible rows, because those of a closed picker may still exist. The
    // list is rebuilt at each try, so the row clicked comes from the try that found at least two.
    const auto pick = [&](const char *picker, int row) {
        clickOn(picker);
        QList<QQuickItem *> rows;
        ASSERT_TRUE(waitUntil([&] {
            rows = itemsNamed(m_view->contentItem(), u"pickerRow"_qs);
            rows.removeIf([](QQuickItem *r) { return !r->isVisible(); });
            return rows.size() >= 2;
        }));
        click(m_view.get(), centre(rows.at(row)));
        settle();
    };
    // Row 0 is the April meeting and row 1 the March one, as the ids below show. Picking row 1 on
    // both sides gives the same meeting twice and brings up the notice; moving B to row 0 makes
    // the pair valid.
    pick("pickerA", 1);
    pick("pickerB", 1);
    EXPECT_TRUE(visibleNamed("compareSame"));
    pick("pickerB", 0);
    EXPECT_EQ(m_compare.idAText(), u"2026-03-01_10-00-00"_qs);
    EXPECT_EQ(m_compare.idBText(), u"2026-04-02_10-00-00"_qs);
    clickOn("compareButton");
    ASSERT_TRUE(waitUntil([&] { return !m_compare.result().isEmpty(); }));
    EXPECT_TRUE(visibleNamed("compareResult"));
    clickOn("compareClear");
    EXPECT_TRUE(m_compare.result().isEmpty());
    // Clearing drops the picked meetings along with the result.
    EXPECT_FALSE(m_compare.idA().has_value());
}
