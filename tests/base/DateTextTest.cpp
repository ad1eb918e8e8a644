/*
 * Pins the exact texts that dates produce in Italian and US English, and how the interface
 * language behind that choice is resolved. The cases force a locale, then format a fixed UTC
 * instant, which the local zone shifts to the visible time. The forced locale is shared static
 * state, cleared after each DateTextTest. With none forced, the locale comes from the language
 * preferences held in the shared Defaults, which the later tests set and UiLanguage reads.
 */
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/base/UiLanguage.h"
#include "tests/support/TestEnv.h"

#include <QLocale>
#include <QTimeZone>

#include <ostream>

// Has to stay outside the unnamed namespace: googletest finds it by argument-dependent lookup,
// which for QString searches the global namespace and skips names that arrive there through a
// using-directive.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

class DateTextTest : public NorvaneTest
{
protected:
    void TearDown() override
    {
        // An empty name drops the forced locale, so the next test does not inherit the last one
        // set here.
        DateText::setLocaleForTests(QString());
        NorvaneTest::TearDown();
    }
};

// The tests run in Europe/Rome (see TestMain): 2025-12-16 14:05 UTC is 15:05 there.
TEST_F(DateTextTest, PatternsInBothLocales)
{
    const QDateTime date = utc(2025, 12, 16, 14, 5);
    struct Case {
        const char16_t *pattern;
        const char16_t *italian;
        const char16_t *english;
    };
    const Case cases[] = {
        {u"EEEE d MMMM", u"martedì 16 dicembre", u"Tuesday 16 December"},
        {u"LLLL yyyy", u"dicembre 2025", u"December 2025"},
        {u"d MMM", u"16 dic", u"16 Dec"},
        {u"EEE dd/MM HH:mm", u"mar 16/12 15:05", u"Tue 16/12 15:05"},
        {u"HH:mm", u"15:05", u"15:05"},
    };
    for (const Case &c : cases) {
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        EXPECT_EQ(DateText::format(date, u(c.pattern)), u(c.italian));
        DateText::setLocaleForTests(QStringLiteral("en_US"));
        EXPECT_EQ(DateText::format(date, u(c.pattern)), u(c.english));
        // The current locale is en_US here, so an Italian result shows that the name passed as
        // third argument wins for this one call.
        EXPECT_EQ(DateText::format(date, u(c.pattern), QStringLiteral("it_IT")), u(c.italian));
    }
    // Local time zone, across midnight and daylight saving time.
    EXPECT_EQ(DateText::format(utc(2025, 12, 31, 23, 30), QStringLiteral("yyyy-MM-dd HH:mm")),
        QStringLiteral("2026-01-01 00:30"));
    // Rome is two hours ahead of UTC in July but one in December, so the offset has to come from
    // the formatted date itself, not from today's.
    EXPECT_EQ(DateText::format(utc(2025, 7, 1, 10, 0), QStringLiteral("HH:mm")), QStringLiteral("12:00"));
    EXPECT_TRUE(DateText::format(QDateTime(), QStringLiteral("HH:mm")).isEmpty());
}

TEST_F(DateTextTest, Styles)
{
    const QDateTime date = utc(2025, 12, 16, 14, 5);
    DateText::setLocaleForTests(QStringLiteral("it_IT"));
    EXPECT_EQ(DateText::formatStyle(date, DateText::Style::medium, DateText::Style::none),
        QStringLiteral("16 dic 2025"));
    EXPECT_EQ(DateText::formatStyle(date, DateText::Style::medium, DateText::Style::short_),
        QStringLiteral("16 dic 2025, 15:05"));
    EXPECT_EQ(DateText::formatStyle(date, DateText::Style::none, DateText::Style::short_), QStringLiteral("15:05"));
    EXPECT_EQ(DateText::formatStyle(date, DateText::Style::full, DateText::Style::none),
        u(u"martedì 16 dicembre 2025"));
    DateText::setLocaleForTests(QStringLiteral("en_US"));
    EXPECT_EQ(DateText::formatStyle(date, DateText::Style::medium, DateText::Style::none),
        QStringLiteral("Dec 16, 2025"));
    // The space before PM is U+202F, a narrow no-break space; an ordinary space would print much
    // the same but fail the comparison.
    EXPECT_EQ(DateText::formatStyle(date, DateText::Style::medium, DateText::Style::short_),
        u(u"Dec 16, 2025, 3:05\u202FPM"));
    EXPECT_EQ(DateText::formatStyle(date, DateText::Style::short_, DateText::Style::none), QStringLiteral("12/16/25"));
    EXPECT_TRUE(DateText::formatStyle(date, DateText::Style::none, DateText::Style::none).isEmpty());
}

TEST_F(DateTextTest, RelativeUsesTheLargestUnit)
{
    const QDateTime now = utc(2025, 12, 16, 14, 5);
    struct Case {
        QDateTime date;
        const char16_t *italian;
        const char16_t *english;
    };
    // Units are cut down to whole ones, not rounded: 10 days give 1 week, 90 seconds 1 minute, and
    // 2 hours and 60 seconds 2 hours. A zero difference takes the future wording, "in 0 seconds".
    const Case cases[] = {
        {now.addDays(-3), u"3 giorni fa", u"3 days ago"},
        {now.addDays(-1), u"1 giorno fa", u"1 day ago"},
        {now.addDays(-10), u"1 settimana fa", u"1 week ago"},
        {now.addMonths(-2).addDays(-3), u"2 mesi fa", u"2 months ago"},
        {now.addYears(-1), u"1 anno fa", u"1 year ago"},
        {now.addSecs(-30), u"30 secondi fa", u"30 seconds ago"},
        {now.addSecs(-90), u"1 minuto fa", u"1 minute ago"},
        {now.addSecs(2 * 3600 + 60), u"tra 2 ore", u"in 2 hours"},
        {now, u"tra 0 secondi", u"in 0 seconds"},
    };
    for (const Case &c : cases) {
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        EXPECT_EQ(DateText::relative(c.date, now), u(c.italian));
        DateText::setLocaleForTests(QStringLiteral("en_US"));
        EXPECT_EQ(DateText::relative(c.date, now), u(c.english));
    }
}

TEST_F(DateTextTest, FirstWeekday)
{
    DateText::setLocaleForTests(QStringLiteral("it_IT"));
    // Weekdays count from Sunday as 1, so Monday is 2; Qt's own Qt::DayOfWeek starts at Monday as
    // 1, and mixing the two shifts the week by a day.
    EXPECT_EQ(DateText::firstWeekday(), 2);
    EXPECT_EQ(DateText::languageCode(), QStringLiteral("it"));
    DateText::setLocaleForTests(QStringLiteral("en_US"));
    EXPECT_EQ(DateText::firstWeekday(), 1);
    EXPECT_EQ(DateText::languageCode(), QStringLiteral("en"));
}

TEST_F(DateTextTest, LocaleFollowsTheInterfaceLanguageOnce)
{
    DateText::setLocaleForTests(QString());
    Defaults::shared().set(QStringLiteral("AppleLanguages"), QVariantList{QStringLiteral("en-GB")});
    // Only the language part of en-GB counts: English maps to en_US and the British region is not
    // kept.
    EXPECT_EQ(DateText::localeName(), QStringLiteral("en_US"));
    // Decided once: a later change of language does not move it.
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("it"));
    EXPECT_EQ(DateText::localeName(), QStringLiteral("en_US"));
    EXPECT_EQ(DateText::format(utc(2025, 12, 16, 14, 5), QStringLiteral("LLLL")), QStringLiteral("December"));
    // Clearing the forced locale also discards the decided one, so the next call reads the
    // preferences again and finds appLanguage, which outranks the en-GB still in the list.
    DateText::setLocaleForTests(QString());
    EXPECT_EQ(DateText::localeName(), QStringLiteral("it_IT"));
}

class UiLanguageTest : public NorvaneTest
{
};

TEST_F(UiLanguageTest, ResolvedCode)
{
    struct Case {
        QVariant appLanguage;
        QVariant preferred;
        const char *expected;
    };
    const auto list = [](std::initializer_list<const char *> items) {
        QVariantList out;
        for (const char *item : items)
            out.append(QString::fromUtf8(item));
        return QVariant(out);
    };
    // An appLanguage of exactly "it" or "en" wins. Otherwise the first preferred language alone
    // decides: English gives "en"; another language, or an empty list, gives "it". So de-DE
    // followed by en resolves to "it", because the second entry is not consulted.
    const Case cases[] = {
        {QVariant(), list({"en-GB"}), "en"},
        {QVariant(), list({"en", "it"}), "en"},
        {QVariant(), list({"de-DE", "en"}), "it"},
        {QVariant(), list({"it-IT"}), "it"},
        {QVariant(), list({}), "it"}, // no preferred language
        {QStringLiteral("system"), list({"en-US"}), "en"},
        {QStringLiteral("EN"), list({"it-IT"}), "it"}, // not an exact code: the system decides
        {QStringLiteral("EN"), list({"en-GB"}), "en"},
        {QStringLiteral("de"), list({"en"}), "en"},
        {QStringLiteral("it"), list({"en-GB"}), "it"},
        {QStringLiteral("en"), list({"de-DE"}), "en"},
        {QVariant(true), list({"de-DE"}), "it"}, // not a text: as absent
    };
    for (const Case &c : cases) {
        // An invalid QVariant removes the key, so a case without appLanguage does not see the
        // value left by the case before.
        Defaults::shared().set(QStringLiteral("appLanguage"), c.appLanguage);
        Defaults::shared().set(QStringLiteral("AppleLanguages"), c.preferred);
        EXPECT_EQ(UiLanguage::resolvedCode(), QLatin1String(c.expected))
            << c.appLanguage.toString().toStdString() << " / "
            << c.preferred.toStringList().join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(UiLanguageTest, PreferredLanguagesFallBackToTheDesktop)
{
    Defaults::shared().set(QStringLiteral("AppleLanguages"),
        QVariantList{QStringLiteral("en-GB"), QStringLiteral("it")});
    EXPECT_EQ(UiLanguage::preferredLanguages(), (QStringList{QStringLiteral("en-GB"), QStringLiteral("it")}));
    // Not a list of texts: the desktop's languages.
    Defaults::shared().set(QStringLiteral("AppleLanguages"), QStringLiteral("en"));
    EXPECT_EQ(UiLanguage::preferredLanguages(), QLocale::system().uiLanguages());
    // One entry that is not a text discards the whole list, including the valid "en".
    Defaults::shared().set(QStringLiteral("AppleLanguages"), QVariantList{QStringLiteral("en"), qint64(3)});
    EXPECT_EQ(UiLanguage::preferredLanguages(), QLocale::system().uiLanguages());
    Defaults::shared().remove(QStringLiteral("AppleLanguages"));
    EXPECT_EQ(UiLanguage::preferredLanguages(), QLocale::system().uiLanguages());
}

} // namespace
