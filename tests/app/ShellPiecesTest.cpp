/*
 * Checks the small parts of the shell one at a time: the status item's images and clock, the
 * autostart entry, the menu's rows, window clamping, launch options, the single-instance request
 * and the recording permissions. Most of these are functions of their arguments and are tested
 * with tables of cases. The autostart and stored-defaults tests touch files and settings, so they
 * use the NorvaneTest fixture; the permissions test changes an environment variable and puts it
 * back itself.
 */
#include "Core/base/Defaults.h"
#include "app/shell/LaunchOptions.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StatusImages.h"
#include "app/shell/StatusMenu.h"
#include "app/shell/WindowClamp.h"
#include "platform/autostart/LoginItem.h"
#include "platform/permissions/Permissions.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(StatusImagesTest, ClockTruncatesAndPadsMinutesOnlyAfterAnHour)
{
    // Below an hour the minutes stand unpadded, from an hour on they take two digits: 36061 s is
    // 10 h, 1 min and 1 s, giving 10:01:01. Fractions are cut, so 59.9 stays at 0:59, and a
    // negative or NaN length reads as 0:00.
    const std::pair<double, const char *> cases[] = {{0, "0:00"},
        {59.9, "0:59"},
        {600, "10:00"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {10 * 3600 + 61, "10:01:01"},
        {-5, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(StatusImages::clock(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(StatusImagesTest, ImagesHaveTheirSizesAndCoverage)
{
    const QColor ink(Qt::black);
    const QImage pause = StatusImages::pauseImage(10, ink, 1);
    ASSERT_EQ(pause.size(), QSize(10, 10));
    // Two bars three wide with a gap of four.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(qAlpha(pause.pixel(x, 5)) > 0, x < 3 || x >= 7) << x;
    // Nine points at scale 2 make 18 pixels a side. Pixel (9, 9) lies in the middle and is inked,
    // while the corner lies outside the circle and stays clear.
    const QImage dot = StatusImages::dotImage(9, ink, 2);
    EXPECT_EQ(dot.size(), QSize(18, 18));
    EXPECT_EQ(dot.devicePixelRatio(), 2);
    EXPECT_GT(qAlpha(dot.pixel(9, 9)), 0);
    EXPECT_EQ(qAlpha(dot.pixel(0, 0)), 0);
    EXPECT_EQ(StatusImages::markImage(ink, 1).size(), QSize(12, 14));
    EXPECT_EQ(StatusImages::brandTemplateImage(ink, 1).size(), QSize(18, 18));

    // An empty text: the glyph and four pixels, at least 16 high.
    const QImage glyphOnly = StatusImages::composeStatusImage(dot, QString(), ink);
    // Dividing by the pixel ratio gives points: the 18-pixel dot counts as 9, and 9 + 4 makes the
    // width of 13.
    EXPECT_EQ(glyphOnly.size() / glyphOnly.devicePixelRatio(), QSize(13, 16));
    // A tall glyph sets the height; the text follows it.
    const QImage tall = StatusImages::pauseImage(30, ink, 1);
    const QImage withText = StatusImages::composeStatusImage(tall, u"12:34"_qs, ink);
    EXPECT_EQ(withText.height(), 30);
    // The glyph and its gap take 30 + 4 = 34, so anything wider shows that the text was given
    // room.
    EXPECT_GT(withText.width(), 34);
}

class LoginItemTest : public NorvaneTest
{
};

TEST_F(LoginItemTest, TheAutostartEntryComesAndGoes)
{
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_TRUE(LoginItem::setEnabled(false)); // nothing to remove
    ASSERT_TRUE(LoginItem::setEnabled(true));
    EXPECT_TRUE(LoginItem::isEnabled());
    // Ties the entry to the configuration folder named by the environment.
    EXPECT_TRUE(LoginItem::entryPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    const QByteArray written = readFile(LoginItem::entryPath());
    EXPECT_TRUE(written.contains(QByteArray("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n")));
    ASSERT_TRUE(LoginItem::setEnabled(true));
    // Turning on an entry that is already on must leave the file byte for byte the same.
    EXPECT_EQ(readFile(LoginItem::entryPath()), written);
    ASSERT_TRUE(LoginItem::setEnabled(false));
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
}

TEST_F(LoginItemTest, TurningOnAnEnabledEntryKeepsTheUsersEdits)
{
    ASSERT_TRUE(LoginItem::setEnabled(true));
    // Adds a line that LoginItem would not write itself, so that a rewrite of the file would be
    // noticed.
    const QByteArray edited = readFile(LoginItem::entryPath()) + "X-GNOME-Autostart-Delay=30\n";
    writeFile(LoginItem::entryPath(), edited);
    ASSERT_TRUE(LoginItem::isEnabled());
    EXPECT_TRUE(LoginItem::setEnabled(true));
    EXPECT_EQ(readFile(LoginItem::entryPath()), edited);

    // An entry the user switched off is switched on again with a fresh text.
    writeFile(LoginItem::entryPath(), edited + "Hidden=true\n");
    // The file is still there, but Hidden=true makes it count as off, so this time
    // setEnabled(true) has something to do.
    ASSERT_FALSE(LoginItem::isEnabled());
    EXPECT_TRUE(LoginItem::setEnabled(true));
    EXPECT_TRUE(LoginItem::isEnabled());
}

TEST(LoginItemEntryTest, ExecQuotesWhatTheFormatReserves)
{
    // The path goes through two layers of escaping, the quoted argument and the entry's string
    // value. So a dollar sign, a double quote and a backtick each gain two backslashes, one
    // backslash becomes four, and a percent sign is doubled so that %f is not taken for a field
    // code. The line break is dropped.
    const QString text = LoginItem::entryText(u"/opt/My Apps/$HOME/a\"b`c\\d%f\nExec=evil"_qs);
    EXPECT_TRUE(text.contains(u"Exec=\"/opt/My Apps/\\\\$HOME/a\\\\\"b\\\\`c\\\\\\\\d%%fExec=evil\"\n"_qs))
        << qPrintable(text);
    // With the break gone, the "Exec=evil" in the path stays inside the quoted argument and does
    // not begin a second Exec line.
    EXPECT_EQ(text.count(u"\nExec="_qs), 1);
}

namespace {

// Shows a separator as a dash, so that one list comparison covers both the titles and where the
// separators fall.
QStringList titles(const QList<StatusMenu::Row> &rows)
{
    QStringList out;
    for (const StatusMenu::Row &row : rows)
        out.append(row.separator ? u"—"_qs : row.title);
    return out;
}

// The result points into rows, so the list must outlive its use; a temporary list lasts just to
// the end of the statement. Null means that no row has the title, and the callers below
// dereference without asking.
const StatusMenu::Row *rowTitled(const QList<StatusMenu::Row> &rows, const QString &title)
{
    for (const StatusMenu::Row &row : rows)
        if (row.title == title)
            return &row;
    return nullptr;
}

// The title holds an ampersand on purpose, to show how the menu escapes it. Only an online call
// gets an address and a service, which is what the row for joining depends on.
CalEvent callAt(const QDateTime &start, bool online)
{
    CalEvent event;
    event.id = u"ev-1"_qs;
    event.title = u"Budget & costi"_qs;
    event.start = start;
    event.end = start.addSecs(1800);
    if (online) {
        event.meetingURL = QUrl(u"https://meet.example/abc"_qs);
        event.service = u"Meet"_qs;
    }
    return event;
}

} // namespace

TEST(StatusMenuTest, RowsFollowTheRecorderTheNextCallAndTheUpdate)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(14, 5));
    struct Case {
        const char *name;
        StatusMenu::State state;
        QStringList expected;
    };
    StatusMenu::State idle;
    StatusMenu::State online;
    online.nextEvent = callAt(start, true);
    StatusMenu::State room;
    room.nextEvent = callAt(start, false);
    StatusMenu::State recording;
    recording.isRecording = true;
    recording.nextEvent = callAt(start, true); // not shown while recording
    // Copied from the recording state, so a paused recording still counts as recording. It has no
    // row list of its own below; only the symbol of its resume row is checked.
    StatusMenu::State paused = recording;
    paused.isPaused = true;
    StatusMenu::State update;
    update.readyUpdateVersion = u"1.4"_qs;
    StatusMenu::State discarded;
    discarded.updateProblem = u"Aggiornamento scartato: il download non corrispondeva alla firma"_qs;
    // The rows that end the menu when neither a recording nor an update adds anything between
    // them. The other cases spell out their endings because extra rows come before the update
    // check.
    const QStringList tail = {u"Registrazione automatica delle call"_qs,
        u"Avvia all'accensione del computer"_qs,
        u"—"_qs,
        u"Controlla aggiornamenti…"_qs,
        u"Esci"_qs};
    auto withTail = [&](QStringList head) { return head + tail; };
    const QStringList idleHead
        = {u"Apri Norvane"_qs, u"—"_qs, u"Avvia registrazione"_qs, u"Appunto rapido"_qs, u"—"_qs};
    // A call's rows go in front of the idle head. Its ampersand is expected doubled, since a Qt
    // menu takes a single one as the mark of a shortcut letter. A call in a room has no row for
    // joining.
    const Case cases[] = {
        {"idle", idle, withTail(idleHead)},
        {"online call",
            online,
            withTail(QStringList{u"Prossima call"_qs,
                         u"14:05 · Budget && costi"_qs,
                         u"Entra nella call"_qs,
                         u"Prepara nota"_qs,
                         u"—"_qs}
                + idleHead)},
        {"call in a room",
            room,
            withTail(QStringList{u"Prossima call"_qs, u"14:05 · Budget && costi"_qs, u"Prepara nota"_qs, u"—"_qs}
                + idleHead)},
        {"recording",
            recording,
            {u"Apri Norvane"_qs,
                u"—"_qs,
                u"Ferma registrazione"_qs,
                u"Segna questo momento"_qs,
                u"Metti in pausa"_qs,
                u"Appunto rapido"_qs,
                u"—"_qs,
                u"Registrazione automatica delle call"_qs,
                u"Avvia all'accensione del computer"_qs,
                u"—"_qs,
                u"Registrazione in corso"_qs,
                u"—"_qs,
                u"Controlla aggiornamenti…"_qs,
                u"Esci"_qs}},
        {"update ready",
            update,
            idleHead
                + QStringList{u"Registrazione automatica delle call"_qs,
                    u"Avvia all'accensione del computer"_qs,
                    u"—"_qs,
                    u"Riavvia e installa Norvane 1.4"_qs,
                    u"—"_qs,
                    u"Controlla aggiornamenti…"_qs,
                    u"Esci"_qs}},
        // Said, not clickable, until the next download.
        {"update discarded",
            discarded,
            idleHead
                + QStringList{u"Registrazione automatica delle call"_qs,
                    u"Avvia all'accensione del computer"_qs,
                    u"—"_qs,
                    u"Aggiornamento scartato: il download non corrispondeva alla firma"_qs,
                    u"—"_qs,
                    u"Controlla aggiornamenti…"_qs,
                    u"Esci"_qs}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(StatusMenu::rows(c.state)), c.expected) << c.name;

    // The table compares titles only, so symbols, enabled rows and ticks are checked from here on.
    const QList<StatusMenu::Row> recordingRows = StatusMenu::rows(recording);
    EXPECT_EQ(rowTitled(recordingRows, u"Ferma registrazione"_qs)->symbol, u"stop.fill");
    EXPECT_EQ(rowTitled(recordingRows, u"Metti in pausa"_qs)->symbol, u"pause.fill");
    EXPECT_FALSE(rowTitled(recordingRows, u"Registrazione in corso"_qs)->enabled());
    EXPECT_FALSE(rowTitled(StatusMenu::rows(discarded), discarded.updateProblem.value())->enabled());
    const QList<StatusMenu::Row> pausedRows = StatusMenu::rows(paused);
    EXPECT_EQ(rowTitled(pausedRows, u"Riprendi la registrazione"_qs)->symbol, u"play.fill");
    const QList<StatusMenu::Row> onlineRows = StatusMenu::rows(online);
    EXPECT_FALSE(rowTitled(onlineRows, u"Prossima call"_qs)->enabled());
    EXPECT_FALSE(rowTitled(onlineRows, u"14:05 · Budget && costi"_qs)->enabled());
    EXPECT_EQ(rowTitled(onlineRows, u"Avvia registrazione"_qs)->symbol, u"record.circle");

    StatusMenu::State toggles;
    // Only one of the two switches is on, so a tick shown on both rows would be caught.
    toggles.autoRecordEnabled = true;
    const QList<StatusMenu::Row> toggleRows = StatusMenu::rows(toggles);
    EXPECT_EQ(rowTitled(toggleRows, u"Registrazione automatica delle call"_qs)->checked, true);
    EXPECT_EQ(rowTitled(toggleRows, u"Avvia all'accensione del computer"_qs)->checked, false);
}

TEST(StatusMenuTest, PictureFollowsTheFirstMatchingState)
{
    const QColor ink(Qt::black);
    // QImage's comparison also looks at the format, so both sides are converted first and only the
    // picture itself decides.
    auto equal = [](const QImage &a, const QImage &b) {
        return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
    };
    using namespace StatusImages;
    StatusMenu::PictureState idle;
    EXPECT_TRUE(equal(StatusMenu::picture(idle, ink), brandTemplateImage(ink)));

    StatusMenu::PictureState recording;
    recording.isRecording = true;
    recording.elapsed = 3599;
    EXPECT_TRUE(equal(StatusMenu::picture(recording, ink), composeStatusImage(dotImage(9, ink), u"59:59"_qs, ink)));
    // One second past 59:59, where the text gains its hour.
    recording.elapsed = 3600;
    EXPECT_TRUE(equal(StatusMenu::picture(recording, ink), composeStatusImage(dotImage(9, ink), u"1:00:00"_qs, ink)));

    StatusMenu::PictureState paused = recording;
    // isRecording stays set from the copy, so this shows that the pause bars take precedence over
    // the dot.
    paused.isPaused = true;
    EXPECT_TRUE(equal(StatusMenu::picture(paused, ink), composeStatusImage(pauseImage(10, ink), u"1:00:00"_qs, ink)));

    // A marked moment wins over the dot, and the clock goes on.
    StatusMenu::PictureState flashing = recording;
    flashing.flashing = true;
    EXPECT_TRUE(equal(StatusMenu::picture(flashing, ink), composeStatusImage(markImage(ink), u"1:00:00"_qs, ink)));

    StatusMenu::PictureState working;
    // With no recording there is no clock; a fixed word stands beside the brand glyph instead.
    working.isGeneratingNotes = true;
    EXPECT_TRUE(
        equal(StatusMenu::picture(working, ink), composeStatusImage(brandTemplateImage(ink), u"Elaboro…"_qs, ink)));
}

TEST(WindowClampTest, FramesArePulledIntoTheAvailableArea)
{
    const QRect screen(0, 0, 1280, 775);
    struct Case {
        const char *name;
        QRect frame;
        // Empty when the frame already fits and nothing has to move.
        std::optional<QRect> expected;
    };
    // Size is cut before position is settled. A width of 1500 becomes 1280, which leaves only x =
    // 0, while y = 20 stays because 20 + 700 is within 775. A frame at y = 300 with height 700
    // would end at 1000, so it moves up to 775 - 700 = 75.
    const Case cases[] = {
        {"too large: shrunk to the area, at its origin", QRect(40, 30, 1400, 1000), QRect(0, 0, 1280, 775)},
        {"inside: untouched", QRect(100, 50, 820, 700), std::nullopt},
        {"off the left edge: moved right, same size", QRect(-200, 50, 820, 700), QRect(0, 50, 820, 700)},
        {"wider, left edge inside: flush with both edges", QRect(300, 20, 1500, 700), QRect(0, 20, 1280, 700)},
        {"past the bottom: moved up", QRect(100, 300, 820, 700), QRect(100, 75, 820, 700)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowClamp::clamped(c.frame, screen), c.expected) << c.name;
    // An area that does not start at the origin (a panel at the top).
    EXPECT_EQ(WindowClamp::clamped(QRect(0, 0, 820, 700), QRect(0, 32, 1280, 743)), QRect(0, 32, 820, 700));
}

TEST(LaunchOptionsTest, OptionsComeFromTheArgumentsOnly)
{
    // A name with one dash takes the next argument as its value, so YES and the date do not count
    // as positional. An argument with two dashes is no option here and stays among the positional
    // ones.
    const LaunchOptions options({u"/usr/bin/norvane"_qs,
        u"-migrateNotes"_qs,
        u"YES"_qs,
        u"norvane://open"_qs,
        u"-noteDump"_qs,
        u"2026-03-02_10-00-00"_qs,
        u"--verbose"_qs,
        u"-trailing"_qs});
    EXPECT_EQ(options.boolean(u"migrateNotes"_qs), true);
    EXPECT_EQ(options.string(u"noteDump"_qs), u"2026-03-02_10-00-00");
    EXPECT_EQ(options.string(u"trailing"_qs), std::nullopt); // no value follows
    EXPECT_EQ(options.string(u"briefDump"_qs), std::nullopt);
    EXPECT_EQ(options.positional(), (QStringList{u"norvane://open"_qs, u"--verbose"_qs}));
    // A value that is neither yes nor no gives no answer at all, which a caller can tell from
    // false.
    EXPECT_EQ(LaunchOptions({u"norvane"_qs, u"-migrateNotes"_qs, u"maybe"_qs}).boolean(u"migrateNotes"_qs),
        std::nullopt);
    // The program's own name is never an option, even when it begins with a dash.
    EXPECT_TRUE(LaunchOptions({u"-norvane"_qs, u"x"_qs}).isEmpty());
}

class LaunchDefaultsTest : public NorvaneTest
{
};

TEST_F(LaunchDefaultsTest, AStoredDefaultNeverActsAsAnOption)
{
    // A key of the options' name in the stored defaults, as an earlier launch could have left it.
    ASSERT_TRUE(Defaults::shared().set(u"migrateNotes"_qs, true));
    ASSERT_TRUE(Defaults::shared().set(u"noteDump"_qs, u"2026-03-02_10-00-00"_qs));
    // Only the program's name is passed, so any option found here could have come only from the
    // stored defaults.
    const LaunchOptions options({u"norvane"_qs});
    EXPECT_EQ(options.boolean(u"migrateNotes"_qs), std::nullopt);
    EXPECT_EQ(options.string(u"noteDump"_qs), std::nullopt);
    // And an option never shadows a stored setting.
    ASSERT_TRUE(Defaults::shared().set(u"themePresetID"_qs, u"ocean"_qs));
    const LaunchOptions themed({u"norvane"_qs, u"-themePresetID"_qs, u"forest"_qs});
    EXPECT_EQ(themed.string(u"themePresetID"_qs), u"forest");
    // Each side keeps its own value: the option says forest, the stored setting still says ocean.
    EXPECT_EQ(Defaults::shared().string(u"themePresetID"_qs), u"ocean");
}

TEST(SingleInstanceTest, OnlyAPlainLaunchOrTheExactAddressOpens)
{
    // An empty request is a plain launch. Otherwise the address must match to the letter: a
    // trailing slash, capitals or a query are enough to refuse it.
    const std::pair<const char *, bool> cases[] = {{"", true},
        {"norvane://open", true},
        {"norvane://open/", false},
        {"NORVANE://open", false},
        {"norvane://open?x=1", false},
        {"norvane://delete", false},
        {"https://example.com", false}};
    for (const auto &[request, opens] : cases)
        EXPECT_EQ(SingleInstance::isOpenRequest(QString::fromUtf8(request)), opens) << request;
}

namespace {

// The microphone and the system's audio need no grant here, only a sound server that answers:
// the real test server answers, a socket nobody serves does not.
TEST(PermissionsTest, TheSoundServerDecidesWhetherRecordingIsThere)
{
    // Kept so that the variable can be put back, and used to skip the test where no server has
    // been set up.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    if (saved.isEmpty())
        NORVANE_SKIP_WITHOUT("no PulseAudio test server (PULSE_SERVER is not set)");
    EXPECT_EQ(Permissions::microphone(), PermissionState::granted);
    EXPECT_EQ(Permissions::screenCapture(), PermissionState::granted);
    // A fresh, empty folder, so the socket path built from it names nothing that could answer.
    const QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", "unix:" + nowhere.filePath(QStringLiteral("native")).toUtf8());
    // The same process got the opposite answer a moment ago, so the state must be asked anew and
    // not remembered.
    EXPECT_EQ(Permissions::microphone(), PermissionState::unavailable);
    EXPECT_EQ(Permissions::screenCapture(), PermissionState::unavailable);
    // The checks above are EXPECTs, which do not leave the test, so the variable is put back even
    // after one of them fails.
    qputenv("PULSE_SERVER", saved);
}

} // namespace
