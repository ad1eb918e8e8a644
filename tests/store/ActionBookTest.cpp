/*
 * Runs edits on a book of action items over meeting notes on disk and checks that the list in
 * memory, the files and the reported row changes agree. One test makes eighty pseudo-random edits
 * and compares the book after each with a second one built from the same folder. The other
 * provokes edits that cannot be made and checks the error, the log and that nothing moved.
 */
#include "Core/store/ActionBook.h"
#include "Core/base/Log.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/StoreServices.h"
#include "tests/store/FakeStoreServices.h"
#include "tests/store/StoreFixture.h"

#include <QRandomGenerator>
#include <QSet>

// GoogleTest prints items through this when a comparison fails. It finds the function by the
// argument's type, which is why it stands outside the unnamed namespace.
inline void PrintTo(const ActionItem &item, std::ostream *out)
{
    *out << QString(item.id() + u' ' + item.text + (item.done ? u" [x]" : u" [ ]")).toStdString();
}

namespace {

QStringList idsOf(const QList<ActionItem> &items)
{
    QStringList ids;
    for (const ActionItem &item : items)
        ids.append(item.id());
    return ids;
}

// The meetings of the root as the store would hold them.
QList<Meeting> meetingsOf(const QString &root)
{
    QList<Meeting> meetings = MeetingLibrary::list(root);
    MeetingLibrary::sortNewestFirst(meetings);
    return meetings;
}

class ActionBookTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Log::setSinkForTests([this](Log::Area, const QString &line) { m_log.append(line); });
        m_services = fakeServices();
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it has to go before the fixture does; a later log
        // line would otherwise write into a dead object.
        Log::setSinkForTests({});
        StoreTest::TearDown();
    }

    // The book follows the caller's list rather than a copy: clearing it later makes an edit fail
    // with notFound. The list must therefore outlive the book.
    std::unique_ptr<ActionBook> book(const QList<Meeting> &meetings)
    {
        return std::make_unique<ActionBook>(meetings, m_services, [this](const Meeting &meeting) {
            m_indexed.append(meeting.id);
        });
    }

    StoreServices m_services;
    QStringList m_indexed;
    QStringList m_log;
};

// Every edit replaces only its meeting's rows; after each one the list is what a book that
// reads every note afresh gives, and the row changes take the old ids to the new ones.
TEST_F(ActionBookTest, EditsKeepTheListOfAFullRebuild)
{
    // Meeting m gets m % 4 tasks in notes.md and, when m is divisible by 3, one in mynotes.md.
    // Meeting 3 has three and one, meeting 4 has none, so full and empty meetings both occur.
    for (int m = 0; m < 12; ++m) {
        QByteArray notes = "# Nota\n## Azioni\n";
        for (int a = 0; a < m % 4; ++a)
            notes += "- [ ] **Anna** – Compito " + QByteArray::number(m) + '.' + QByteArray::number(a) + '\n';
        QMap<QString, QByteArray> files{{u"notes.md"_qs, notes}};
        if (m % 3 == 0)
            files.insert(u"mynotes.md"_qs, "- [ ] Mio " + QByteArray::number(m) + "\n");
        meeting(QStringLiteral("2025-03-%1_10-00-00").arg(m + 1, 2, 10, QChar(u'0')), files);
    }
    const QList<Meeting> meetings = meetingsOf(root());
    ASSERT_EQ(meetings.size(), 12);
    const std::unique_ptr<ActionBook> edited = book(meetings);
    (void)edited->rebuild();

    // A fixed seed repeats the same edits on each run, so a failing step can be reproduced.
    QRandomGenerator random(7);
    for (int step = 0; step < 80; ++step) {
        const QList<ActionItem> before = edited->items();
        ActionBook::Edited result = std::unexpected(StoreError::notFound());
        // Kind 0 adds, 1 toggles, 2 deletes and 3 sets an owner; 4 restores a deleted item if
        // there is one and otherwise sets a due date. An empty list forces an add, since there is
        // no item to pick.
        const int kind = int(random.bounded(5));
        if (before.isEmpty() || kind == 0) {
            const Meeting &target = meetings[random.bounded(int(meetings.size()))];
            result = edited->addManualAction(QStringLiteral("Aggiunta %1").arg(step),
                target,
                std::nullopt,
                std::nullopt,
                false);
        } else {
            const ActionItem item = before[random.bounded(int(before.size()))];
            if (kind == 1)
                result = edited->toggleAction(item);
            else if (kind == 2)
                result = edited->deleteAction(item);
            else if (kind == 3)
                result = edited->setOwner(item, QStringLiteral("Bruno %1").arg(step));
            else if (!edited->deletedTodos().isEmpty())
                result = edited->restoreTodo(edited->deletedTodos().first());
            else
                result = edited->setDueDate(item, QDateTime(QDate(2025, 4, 1), QTime(9, 0)), true);
        }
        ASSERT_TRUE(result.has_value()) << "step " << step;

        // The fresh book reads the files as the edit left them, so equality covers both disk and
        // memory.
        const std::unique_ptr<ActionBook> fresh = book(meetings);
        (void)fresh->rebuild();
        ASSERT_EQ(edited->items(), fresh->items()) << "step " << step << ", edit " << kind;

        const QStringList beforeIds = idsOf(before);
        // The old ids, less those removed, plus those added, must give the ids now listed.
        // Removals run first, so an id in both lists stays. Removing an id that is not held, or
        // the same one twice, fails the test.
        QSet<QString> held(beforeIds.cbegin(), beforeIds.cend());
        for (const QString &id : result->removed)
            EXPECT_TRUE(held.remove(id)) << id.toStdString();
        for (const QString &id : result->added)
            held.insert(id);
        const QStringList after = idsOf(edited->items());
        EXPECT_EQ(held, QSet<QString>(after.cbegin(), after.cend())) << "step " << step;
    }
    EXPECT_FALSE(m_indexed.isEmpty());
}

// Why an edit was not made reaches the caller, and nothing is written or listed then.
TEST_F(ActionBookTest, AnEditNotMadeSaysWhy)
{
    const QString id = QStringLiteral("2025-03-04_10-00-00");
    // The bytes in mynotes.md are not valid UTF-8, so that file adds no row and only "Primo" is
    // listed.
    const QString folder = meeting(id, {{u"notes.md"_qs, "- [ ] Primo\n"}, {u"mynotes.md"_qs, "\xff\xfe non UTF-8\n"}});
    QList<Meeting> meetings = meetingsOf(root());
    const std::unique_ptr<ActionBook> actions = book(meetings);
    (void)actions->rebuild();
    const QList<ActionItem> listed = actions->items();
    ASSERT_EQ(listed.size(), 1);

    struct Case {
        const char *name;
        std::function<ActionBook::Edited()> edit;
        StoreError::Kind kind;
        bool notice;
    };
    const Meeting target = meetings.first();
    // Blank text is turned down before the unreadable file matters, hence refused and not
    // notSaved. In the last case notes.md has a single line, so 5 points at nothing.
    const std::vector<Case> cases{
        {"blank manual action",
            [&] { return actions->addManualAction(u" \n\t "_qs, target, std::nullopt, std::nullopt, false); },
            StoreError::Kind::refused,
            false},
        {"notes that cannot be read are not replaced",
            [&] { return actions->addManualAction(u"Nuova"_qs, target, std::nullopt, std::nullopt, false); },
            StoreError::Kind::notSaved,
            true},
        {"a line that is no action",
            [&] { return actions->toggleTodoLine(target, u"notes.md"_qs, 5); },
            StoreError::Kind::notFound,
            false},
    };
    for (const Case &c : cases) {
        // Emptied so that a title found in the log below comes from this case.
        m_log.clear();
        const ActionBook::Edited result = c.edit();
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
        EXPECT_EQ(!result.error().title.isEmpty(), c.notice) << c.name;
        if (c.notice) {
            EXPECT_EQ(result.error().title, u"Norvane · Azione non salvata"_qs);
            EXPECT_TRUE(m_log.join(u'\n').contains(result.error().title)) << c.name;
        }
        EXPECT_EQ(actions->items(), listed) << c.name;
    }
    EXPECT_EQ(readFile(folder + u"/mynotes.md"_qs), QByteArray("\xff\xfe non UTF-8\n"));

    // An item whose meeting has left the list is not found, and its file stays as it was.
    meetings.clear();
    const ActionBook::Edited gone = actions->toggleAction(listed.first());
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().kind, StoreError::Kind::notFound);
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), QByteArray("- [ ] Primo\n"));
    // Neither the rebuild nor a failed edit may report a meeting to the callback.
    EXPECT_TRUE(m_indexed.isEmpty());
}

} // namespace
