#include "app/shell/LoginItem.h"
#include "app/shell/StatusImages.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(StatusImagesTest, ClockTruncatesAndPadsMinutesOnlyAfterAnHour)
{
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
    const QImage dot = StatusImages::dotImage(9, ink, 2);
    EXPECT_EQ(dot.size(), QSize(18, 18));
    EXPECT_EQ(dot.devicePixelRatio(), 2);
    EXPECT_GT(qAlpha(dot.pixel(9, 9)), 0);
    EXPECT_EQ(qAlpha(dot.pixel(0, 0)), 0);
    EXPECT_EQ(StatusImages::markImage(ink, 1).size(), QSize(12, 14));
    EXPECT_EQ(StatusImages::brandTemplateImage(ink, 1).size(), QSize(18, 18));

    // An empty text: the glyph and four pixels, at least 16 high.
    const QImage glyphOnly = StatusImages::composeStatusImage(dot, QString(), ink);
    EXPECT_EQ(glyphOnly.size() / glyphOnly.devicePixelRatio(), QSize(13, 16));
    // A tall glyph sets the height; the text follows it.
    const QImage tall = StatusImages::pauseImage(30, ink, 1);
    const QImage withText = StatusImages::composeStatusImage(tall, u"12:34"_qs, ink);
    EXPECT_EQ(withText.height(), 30);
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
    EXPECT_TRUE(LoginItem::entryPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    const QByteArray written = readFile(LoginItem::entryPath());
    EXPECT_TRUE(written.contains(QByteArray("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n")));
    ASSERT_TRUE(LoginItem::setEnabled(true));
    EXPECT_EQ(readFile(LoginItem::entryPath()), written);
    ASSERT_TRUE(LoginItem::setEnabled(false));
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
}

TEST(LoginItemEntryTest, ExecQuotesWhatTheFormatReserves)
{
    const QString text = LoginItem::entryText(u"/opt/My Apps/$HOME/a\"b`c\\d%f\nExec=evil"_qs);
    EXPECT_TRUE(text.contains(u"Exec=\"/opt/My Apps/\\\\$HOME/a\\\\\"b\\\\`c\\\\\\\\d%%fExec=evil\"\n"_qs))
        << qPrintable(text);
    EXPECT_EQ(text.count(u"\nExec="_qs), 1);
}
