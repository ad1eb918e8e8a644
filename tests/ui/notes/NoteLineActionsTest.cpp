/*
 * Runs the note line actions on a real store over a meeting folder on disk, then reads the file
 * back to see which lines changed. SetUp writes the folder, reloads the store, and only then gives
 * the actions their store, meeting and file. The tests take line numbers from NoteRow::build on
 * the text as it stands, so the renderer's numbering and the store's editing are checked against
 * each other.
 */
#include "ui/notes/NoteLineActions.h"
#include "ui/notes/NoteRow.h"

#include "Core/base/DateText.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString s_id = QStringLiteral("2025-03-04_10-00-00");

// A note with blank lines and CRLF ends in a real store: the renderer's line indices reach
// the store's line editors and change the right lines.
class NoteLineActionsTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // Split at line feeds this gives eight pieces: the to-dos are at 3 and 5, blank lines at 1
        // and 4, and an empty piece follows the last line end.
        m_folder = makeMeetingFolder(Storage::recordingsDirectory(),
            s_id,
            {{QStringLiteral("meta.json"), QByteArrayLiteral(R"({"title":"Budget"})")},
                {QStringLiteral("notes.md"),
                    QByteArrayLiteral("# Budget\r\n\r\n## Azioni\r\n- [ ] Inviare il report\r\n\r\n"
                                      "- [ ] **Anna** \xE2\x80\x93 Chiamare il fornitore \xE2\x8F\xB3\r\n"
                                      "Testo finale\r\n")}});
        m_store.reload();
        m_actions.setStore(&m_store);
        m_actions.setMeetingId(s_id);
        m_actions.setFile(QStringLiteral("notes.md"));
    }

    // Reads the file again on each call, so an expectation sees what the store wrote and not a
    // cached copy.
    QString notes() const { return QString::fromUtf8(readFile(m_folder + QStringLiteral("/notes.md"))); }
    QStringList lines() const { return notes().split(u'\n'); }
    // The line of the n-th to-do row as the renderer numbers it.
    int todoLine(int n) const
    {
        // Counts only rows that carry a to-do, from zero, on the current file: after a removal the
        // same n can name another line.
        int seen = 0;
        for (const NoteRow &row : NoteRow::build(notes(), {})) {
            if (row.todo && seen++ == n)
                return row.line;
        }
        return -1;
    }

    QString m_folder;
    MeetingStore m_store;
    NoteLineActions m_actions;
};

} // namespace

TEST_F(NoteLineActionsTest, EditsTheLinesTheRowsNameThroughTheStore)
{
    EXPECT_EQ(todoLine(0), 3);
    EXPECT_EQ(todoLine(1), 5);
    QSignalSpy edited(&m_actions, &NoteLineActions::edited);

    ASSERT_TRUE(m_actions.toggle(todoLine(1)));
    EXPECT_TRUE(lines()[5].startsWith(QStringLiteral("- [x] **Anna**")));
    EXPECT_TRUE(lines()[3].startsWith(QStringLiteral("- [ ] Inviare")));

    ASSERT_TRUE(m_actions.setDue(todoLine(0), QDateTime(QDate(2025, 3, 14), QTime(15, 30)), true));
    EXPECT_TRUE(lines()[3].contains(QStringLiteral("\U0001F4C5 2025-03-14 15:30"))) << lines()[3].toStdString();
    // A null variant clears the date; the owner below is cleared the same way.
    ASSERT_TRUE(m_actions.setDue(todoLine(0), QVariant::fromValue(nullptr), true));
    EXPECT_FALSE(lines()[3].contains(QStringLiteral("\U0001F4C5")));

    ASSERT_TRUE(m_actions.setOwner(todoLine(0), QStringLiteral("Bea")));
    EXPECT_TRUE(lines()[3].startsWith(QStringLiteral("- [ ] **Bea**"))) << lines()[3].toStdString();
    ASSERT_TRUE(m_actions.setOwner(todoLine(1), QVariant::fromValue(nullptr)));
    EXPECT_FALSE(lines()[5].contains(QStringLiteral("Anna"))) << lines()[5].toStdString();
    // One signal for each successful edit so far: one toggle, two dates, two owners.
    EXPECT_EQ(edited.count(), 5);

    ASSERT_TRUE(m_actions.remove(todoLine(0)));
    const QStringList after = lines();
    EXPECT_EQ(after.size(), 7);
    EXPECT_TRUE(after[3].isEmpty() || after[3] == u"\r");
    EXPECT_TRUE(after[4].startsWith(QStringLiteral("- [x] Chiamare"))) << after[4].toStdString();
    EXPECT_EQ(m_store.deletedTodos().size(), 1);
    EXPECT_EQ(todoLine(0), 4);
}

TEST_F(NoteLineActionsTest, RefusesAMeetingOrFileItDoesNotKnow)
{
    const QString before = notes();
    m_actions.setFile(QStringLiteral("../notes.md"));
    EXPECT_FALSE(m_actions.toggle(3));
    m_actions.setFile(QStringLiteral("notes.md"));
    EXPECT_FALSE(m_actions.toggle(-1));
    m_actions.setMeetingId(QStringLiteral("altro"));
    EXPECT_FALSE(m_actions.remove(3));
    EXPECT_EQ(notes(), before);
}
