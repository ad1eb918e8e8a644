/*
 * Builds calendar fixtures on demand over a clock made in SetUp and a log kept in memory. A test
 * asks for store(), which makes the folder reader first and hands it over together with the clock,
 * and loadAndWait() then starts a load and blocks until it is over. The paths are settled when
 * folders() is first called, and later calls return the same objects until TearDown drops them.
 */
#pragma once

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/services/CalendarStore.h"
#include "platform/calendar/CalendarFolders.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>

#include <memory>

// A calendar test: a fixed clock (17 December 2026, 09:00 in Rome), the calendars folder in the
// test's own data home, and every log line kept.
class CalendarTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_clock = std::make_unique<ManualClock>(rome(2026, 12, 17, 9, 0));
        m_logged = std::make_shared<QStringList>();
        // The sink holds its own share of the list and no pointer to the fixture, so the list
        // lives as long as the sink does.
        Log::setSinkForTests(
            [logged = m_logged](Log::Area area, const QString &text) { logged->append(Log::prefix(area) + text); });
        QDir().mkpath(calendarsFolder());
    }
    void TearDown() override
    {
        // The sink goes after the store and the folders, so what they log while being destroyed is
        // still kept.
        m_store.reset();
        m_folders.reset();
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // Rome is one hour ahead of UTC in December, so the fixture's 09:00 is the same moment as
    // utc(2026, 12, 17, 8, 0).
    static QDateTime rome(int y, int mo, int d, int h, int mi, int s = 0)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Rome"));
    }
    static QDateTime utc(int y, int mo, int d, int h, int mi)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
    }

    QString calendarsFolder() const { return dataHome() + QStringLiteral("/Norvane/calendars"); }
    QString cacheFolder() const { return home() + QStringLiteral("/.cache/Norvane/calendars"); }

    // An iCalendar object around the given lines, with CRLF line ends.
    static QByteArray ics(const QByteArray &body, const QByteArray &head = {})
    {
        // Both arguments must end their lines with a bare "\n": nothing is added between the
        // parts, and a "\r\n" passed in would become "\r\r\n".
        QByteArray text
            = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Norvane tests//EN\n" + head + body + "END:VCALENDAR\n";
        return text.replace("\n", "\r\n");
    }
    static QByteArray event(const QByteArray &lines)
    {
        return "BEGIN:VEVENT\nDTSTAMP:20261201T000000Z\n" + lines + "END:VEVENT\n";
    }

    CalendarFolders &folders()
    {
        if (!m_folders)
            m_folders = std::make_shared<CalendarFolders>(calendarsFolder(), cacheFolder());
        return *m_folders;
    }
    CalendarStore &store()
    {
        if (!m_store) {
            // Called for its effect: it fills m_folders, which would otherwise be handed over as a
            // null pointer.
            folders();
            m_store = std::make_unique<CalendarStore>(m_folders, *m_clock);
        }
        return *m_store;
    }
    // The store's load runs on the calendars' own thread: this waits for it.
    void loadAndWait() { loadAndWait(store()); }
    static void loadAndWait(CalendarStore &store)
    {
        store.loadIfAuthorized();
        // A timeout fails the test but returns only from this helper, so the caller goes on unless
        // it checks for the failure.
        ASSERT_TRUE(waitUntil([&] { return !store.isLoading(); }, std::chrono::seconds(30)));
    }
    QStringList logged(const QString &containing) const
    {
        QStringList found;
        for (const QString &line : *m_logged)
            if (line.contains(containing))
                found.append(line);
        return found;
    }

    // Declared before the store and so destroyed after it, also when the fixture goes without a
    // TearDown.
    std::unique_ptr<ManualClock> m_clock;
    std::shared_ptr<CalendarFolders> m_folders;
    std::unique_ptr<CalendarStore> m_store;
    std::shared_ptr<QStringList> m_logged;
};
