#include "ui/notes/NoteHistoryModel.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/files/Storage.h"

#include "tests/ui/QmlTestKit.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QString s_meeting = QStringLiteral("2026-03-14_09-00-00");

// A kept version of "notes.md", written where the note history keeps them.
QString keep(const QDateTime &when, const char *reason, const QString &text)
{
    const QString folder
        = Storage::appSupportDirectory() + QStringLiteral("/History/") + s_meeting + QStringLiteral("/notes.md");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QString::number(when.toSecsSinceEpoch()) + QStringLiteral("__")
        + QString::fromUtf8(reason) + QStringLiteral(".md");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

QDateTime local(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// The note module's views; any warning fails the test.
class NoteHistorySheetTest : public QmlTest<>
{
protected:
    NoteHistorySheetTest()
    {
        importModule("Norvane.Notes");
        failOnWarnings();
    }
    void SetUp() override
    {
        QmlTest::SetUp();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
    }
    void TearDown() override
    {
        DateText::setLocaleForTests(QString());
        QmlTest::TearDown();
    }
};

} // namespace

TEST_F(NoteHistorySheetTest, ListsNewestFirstComparesWithTheShownTextAndRestoresIt)
{
    keep(local(12, 18, 30), "modifica", QStringLiteral("prima stesura"));
    keep(local(14, 9, 5), "rigenerazione AI", QStringLiteral("nota salvata"));
    keep(local(13, 11, 0), "arrivata da un altro Mac", QStringLiteral("dal portatile"));

    NoteHistoryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMeetingID(s_meeting);
    model.setFile(QStringLiteral("notes.md"));
    // The page's text: the saved one with an unsaved edit.
    model.setCurrent(QStringLiteral("nota salvata e poi modificata"));
    QSignalSpy flushes(&model, &NoteHistoryModel::flushRequested);
    // The page saves on the flush; its save keeps the saved text as one more version.
    QObject::connect(&model, &NoteHistoryModel::flushRequested, &model, [] {
        keep(local(14, 10, 0), "modifica", QStringLiteral("nota salvata e poi modificata"));
    });
    model.appear();
    EXPECT_EQ(flushes.count(), 1);

    ASSERT_EQ(model.rowCount(), 4);
    auto at = [&](int row, NoteHistoryModel::Role role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(0, NoteHistoryModel::StampRole).toString(), QStringLiteral("14 mar, 10:00"));
    EXPECT_EQ(at(1, NoteHistoryModel::StampRole).toString(), QStringLiteral("14 mar, 09:05"));
    // Each row says what wrote its text: the write the older version was kept for.
    EXPECT_EQ(at(0, NoteHistoryModel::ReasonLabelRole).toString(), QStringLiteral("Rigenerata dall'AI"));
    EXPECT_TRUE(at(0, NoteHistoryModel::AiRole).toBool());
    EXPECT_EQ(at(0, NoteHistoryModel::SymbolRole).toString(), QStringLiteral("sparkles"));
    EXPECT_EQ(at(1, NoteHistoryModel::ReasonLabelRole).toString(), QStringLiteral("Arrivata da un altro computer"));
    EXPECT_EQ(at(1, NoteHistoryModel::SymbolRole).toString(), QStringLiteral("pencil"));
    EXPECT_FALSE(at(1, NoteHistoryModel::AiRole).toBool());
    EXPECT_EQ(at(2, NoteHistoryModel::ReasonLabelRole).toString(), QStringLiteral("Modifica"));

    // The newest is selected: the flushed text, identical to what the page shows.
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_TRUE(at(0, NoteHistoryModel::SelectedRole).toBool());
    EXPECT_TRUE(model.identical());
    QSignalSpy restores(&model, &NoteHistoryModel::restoreRequested);
    QSignalSpy closes(&model, &NoteHistoryModel::closeRequested);
    model.restore();
    EXPECT_EQ(restores.count(), 0);

    // The saved text differs from the edited one, so it can be put back.
    model.select(1);
    EXPECT_FALSE(at(0, NoteHistoryModel::SelectedRole).toBool());
    EXPECT_EQ(model.selectedText(), QStringLiteral("nota salvata"));
    EXPECT_FALSE(model.identical());
    model.restore();
    ASSERT_EQ(restores.count(), 1);
    EXPECT_EQ(restores.first().at(0).toString(), QStringLiteral("nota salvata"));
    EXPECT_EQ(closes.count(), 1);

    // A version whose file went away after the list was read restores nothing.
    model.select(3);
    ASSERT_TRUE(QFile::remove(model.versions().at(3).url));
    model.restore();
    EXPECT_EQ(restores.count(), 1);
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(model.unreadable());

    DateText::setLocaleForTests(QStringLiteral("en_US"));
    EXPECT_EQ(NoteHistoryModel::stamp(local(14, 9, 5)), QStringLiteral("14 Mar, 09:05"));
}

// The writers keep the text they replace; the sheet then labels each kept text by what wrote
// it, so the user's hand edits kept before a regeneration never read as the AI's.
TEST_F(NoteHistorySheetTest, LabelsEachVersionByWhatWroteIt)
{
    using Reason = NoteHistory::Reason;
    struct Write {
        Reason reason;
        const char *text;
    };
    struct Case {
        const char *file;
        QList<Write> writes;
        QStringList labels; // newest first
    };
    const QString ai = QStringLiteral("Rigenerata dall'AI");
    const QString edit = QStringLiteral("Modifica");
    const QString sync = QStringLiteral("Arrivata da un altro computer");
    const QList<Case> cases = {
        // The AI's note, the user's edits, a regeneration: the kept edits are the user's.
        {"notes.md",
            {{Reason::ai, "nota AI"}, {Reason::edit, "nota corretta a mano"}, {Reason::ai, "nota rigenerata"}},
            {edit, ai}},
        {"notes.md",
            {{Reason::ai, "prima"}, {Reason::ai, "seconda"}, {Reason::sync, "dal portatile"}, {Reason::edit, "mia"}},
            {sync, ai, ai}},
        // Personal notes start as the user's own.
        {"mynotes.md",
            {{Reason::edit, "appunti"}, {Reason::edit, "altri appunti"}, {Reason::sync, "dal portatile"}},
            {edit, edit}},
    };
    ManualClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()));
    Clock::setShared(&clock);
    const QString folder = QDir(Storage::appSupportDirectory()).filePath(QStringLiteral("meetings/") + s_meeting);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.file);
        QDir(Storage::appSupportDirectory() + QStringLiteral("/History")).removeRecursively();
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(test.file);
        QFile::remove(path);
        for (const Write &write : test.writes) {
            NoteHistory::snapshotBeforeWriting(path, s_meeting, write.reason, false);
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(write.text);
            out.close();
            clock.advance(std::chrono::hours(1));
        }
        NoteHistoryModel model;
        model.setMeetingID(s_meeting);
        model.setFile(QString::fromUtf8(test.file));
        model.appear();
        QStringList labels;
        for (int row = 0; row < model.rowCount(); ++row) {
            labels.append(model.data(model.index(row), NoteHistoryModel::ReasonLabelRole).toString());
            EXPECT_EQ(model.data(model.index(row), NoteHistoryModel::AiRole).toBool(), labels.last() == ai);
        }
        EXPECT_EQ(labels, test.labels);
    }
    Clock::setShared(nullptr);
}

TEST_F(NoteHistorySheetTest, SheetShowsTheEmptyStateOrRestoresThroughThePage)
{
    auto empty = show("NoteHistorySheet { meetingID: \"2026-03-14_09-00-00\"; file: \"mynotes.md\" }", QSize(760, 520));
    ASSERT_TRUE(empty->rootObject());
    EXPECT_EQ(empty->rootObject()->property("model").value<NoteHistoryModel *>()->count(), 0);
    EXPECT_FALSE(child(*empty, "versionList")->isVisible());
    empty.reset();

    keep(local(14, 9, 5), "modifica", QStringLiteral("# Vecchia\n- [ ] da fare"));
    keep(local(13, 9, 5), "modifica", QStringLiteral("# Più vecchia"));
    auto view = show(R"(
NoteHistorySheet {
    property string restored
    property int flushes: 0
    meetingID: "2026-03-14_09-00-00"
    file: "notes.md"
    current: "# Nuova"
    onFlushRequested: flushes++
    onRestore: (text) => restored = text
}
)",
        QSize(760, 520));
    ASSERT_TRUE(view->rootObject());
    QQuickItem *sheet = view->rootObject();
    EXPECT_EQ(sheet->property("flushes").toInt(), 1);
    EXPECT_TRUE(child(*view, "versionList")->isVisible());
    EXPECT_EQ(child(*view, "versionPreview")->property("text").toString(), QStringLiteral("# Vecchia\n- [ ] da fare"));
    EXPECT_FALSE(child(*view, "identicalLabel")->isVisible());
    QQuickItem *restore = child(*view, "restoreButton");
    ASSERT_TRUE(restore && restore->isEnabled());

    // The list is reachable from the keyboard.
    child(*view, "versionList")->forceActiveFocus();
    press(view.get(), Qt::Key_Down);
    EXPECT_EQ(child(*view, "versionPreview")->property("text").toString(), QStringLiteral("# Più vecchia"));
    press(view.get(), Qt::Key_Up);

    // Once the page shows that very text, there is nothing to restore.
    sheet->setProperty("current", QStringLiteral("# Vecchia\n- [ ] da fare"));
    EXPECT_TRUE(child(*view, "identicalLabel")->isVisible());
    EXPECT_FALSE(restore->isEnabled());
    sheet->setProperty("current", QStringLiteral("# Vecchia\n- [ ] da fare!"));
    ASSERT_TRUE(restore->isEnabled());

    QSignalSpy closing(sheet, SIGNAL(closeRequested()));
    QMetaObject::invokeMethod(restore, "clicked");
    EXPECT_EQ(sheet->property("restored").toString(), QStringLiteral("# Vecchia\n- [ ] da fare"));
    EXPECT_EQ(closing.count(), 1);
}
