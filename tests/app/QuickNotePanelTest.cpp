/*
 * Types into the real quick note panel and checks what reaches the store. The fixture shares one
 * manual clock between store and panel, so saved lines land in the scratch meeting of 14 December,
 * whose notes are then read back from disk. Return saves and closes, Escape only closes, and the
 * action tick lasts for one opening. The placement test needs no window and checks the arithmetic
 * alone.
 */
#include "app/quicknote/QuickNotePanel.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class QuickNotePanelTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
        m_engine.addImportPath(u"qrc:/qt/qml"_qs);
        m_store.emplace();
        m_store->setClock([this] { return m_clock.now(); });
        m_store->reload();
        m_panel.emplace(m_engine, QuickCapture::Services{.store = &*m_store, .clock = &m_clock});
    }

    void TearDown() override
    {
        // The panel was handed a pointer to the store, so it goes first.
        m_panel.reset();
        m_store.reset();
        NorvaneTest::TearDown();
    }

    QQuickItem *item(const char *name) const
    {
        // Null both while the panel has no window and when no item bears the name.
        return m_panel->window() ? m_panel->window()->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }

    // A failed ASSERT in here leaves only this helper; the test that called it goes on.
    void type(const QString &text, Qt::Key end)
    {
        QQuickWindow *window = m_panel->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Keys are sent one at a time as Latin-1, so the text must stay within that set; any other
        // character would arrive as 0.
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, end);
    }

    QString scratchNotes() const
    {
        // An empty result means either that there is no scratch meeting or that its notes are
        // missing or empty.
        for (const Meeting &meeting : m_store->meetings())
            if (meeting.title == u"Appunti del 14 dicembre"_qs)
                return FileIO::textOrNone(meeting.folder + u"/mynotes.md"_qs).value_or(QString());
        return {};
    }

    QQmlEngine m_engine;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    std::optional<MeetingStore> m_store;
    std::optional<QuickNotePanel> m_panel;
};

} // namespace

TEST_F(QuickNotePanelTest, ReturnSavesTheLineAndEscapeClosesWithout)
{
    m_panel->toggle();
    ASSERT_TRUE(m_panel->isOpen());
    ASSERT_NE(item("quickNoteInput"), nullptr);
    EXPECT_EQ(item("quickNoteHint")->property("text").toString(), u"↩︎ Negli appunti di oggi"_qs);
    type(u"Prima idea"_qs, Qt::Key_Return);
    EXPECT_FALSE(m_panel->isOpen());
    EXPECT_EQ(scratchNotes(), u"Prima idea"_qs);

    // Escape keeps nothing; a blank line saves nothing.
    m_panel->show();
    type(u"da buttare"_qs, Qt::Key_Escape);
    EXPECT_FALSE(m_panel->isOpen());
    m_panel->show();
    type(u"   "_qs, Qt::Key_Return);
    EXPECT_FALSE(m_panel->isOpen());
    // Still exactly the first line: neither the escaped text nor the three spaces added anything.
    EXPECT_EQ(scratchNotes(), u"Prima idea"_qs);
}

TEST_F(QuickNotePanelTest, TheCheckboxMakesAnActionAndReopeningStartsUnticked)
{
    m_panel->show();
    m_panel->setAction(true);
    EXPECT_EQ(item("quickNoteHint")->property("text").toString(),
        u"↩︎ Come azione da fare, negli appunti di oggi"_qs);
    EXPECT_TRUE(item("quickNoteAction")->property("checked").toBool());
    type(u"Chiamare Anna"_qs, Qt::Key_Return);
    EXPECT_TRUE(scratchNotes().contains(u"- [ ] Chiamare Anna"_qs)) << scratchNotes().toStdString();
    // The tick was set for the previous line; showing the panel again must clear both the flag and
    // the checkbox.
    m_panel->show();
    EXPECT_FALSE(m_panel->isAction());
    EXPECT_FALSE(item("quickNoteAction")->property("checked").toBool());
}

TEST(QuickNotePanelPlacementTest, CentredAcrossAndAboveTheMiddle)
{
    // Across, the left edge is the centre less 320: 960 - 320 = 640. Down, the top edge is 117
    // above the middle: 540 - 117 = 423. The second area starts at (1920, 30), and its offset must
    // carry over, giving (2240, 410).
    EXPECT_EQ(QuickNotePanel::placement(QRect(0, 0, 1920, 1080)), QPoint(640, 1080 / 2 - 37 - 80));
    EXPECT_EQ(QuickNotePanel::placement(QRect(1920, 30, 1280, 994)), QPoint(1920 + 640 - 320, 30 + 497 - 37 - 80));
}
