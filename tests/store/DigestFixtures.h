/*
 * Builds meetings, actions and decisions from a few arguments and derives the rest, so that a
 * digest test states little more than what it depends on. A meeting is made first; actionOf and
 * decisionOf then copy its id, title, date and project into the item. Those copies do not follow
 * later changes to the meeting, which lets a test give an item a stale project. DigestTest adds
 * the locale switches for tests that compare month names or dates.
 */
#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"
#include "tests/store/StoreFixture.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

// Records for the digests, built in memory; times are local (the tests run in Europe/Rome).
namespace DigestFixtures {

inline QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

inline Meeting meetingAt(const QString &id,
    const QDateTime &date,
    const std::optional<QString> &project = std::nullopt,
    const std::optional<double> &seconds = std::nullopt)
{
    Meeting m;
    m.id = id;
    // A made-up path: nothing is created on disk.
    m.folder = QStringLiteral("/library/") + id;
    m.date = date;
    m.title = QStringLiteral("Riunione ") + id;
    m.folderName = project;
    m.duration = seconds;
    return m;
}

inline ActionItem actionOf(const Meeting &meeting,
    const QStringList &owners,
    bool done = false,
    const std::optional<QDateTime> &due = std::nullopt,
    int line = 0)
{
    ActionItem a;
    a.meetingID = meeting.id;
    a.meetingTitle = meeting.title;
    a.meetingDate = meeting.date;
    a.folderName = meeting.folderName;
    a.note = ActionFile::notes;
    a.line = line;
    a.text = QStringLiteral("Azione ") + QString::number(line);
    a.done = done;
    // An absent due date becomes a null QDateTime.
    a.due = due.value_or(QDateTime());
    a.owners = owners;
    return a;
}

inline DecisionItem decisionOf(const Meeting &meeting, const QString &text, int line = 0)
{
    DecisionItem d;
    d.meetingID = meeting.id;
    d.meetingTitle = meeting.title;
    d.meetingDate = meeting.date;
    d.folderName = meeting.folderName;
    d.text = text;
    d.line = line;
    return d;
}

} // namespace DigestFixtures

// Dates in Italian by default; `english()` switches the process's date locale.
class DigestTest : public StoreTest
{
protected:
    // The setting holds for the whole process until the next switch, so a test that needs a
    // language sets it itself.
    static void english() { DateText::setLocaleForTests(QStringLiteral("en_US")); }
    static void italian() { DateText::setLocaleForTests(QStringLiteral("it_IT")); }
};
