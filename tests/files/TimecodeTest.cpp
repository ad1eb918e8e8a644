/*
 * Checks two tables of cases, one turning seconds into a bracketed label and one taking the first
 * such label out of a line of text and giving its time back in seconds.
 */
#include "Core/files/Timecode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TimecodeTest, Labels)
{
    struct Case {
        double seconds;
        const char *label;
    };
    // Seconds round to the nearest whole one before they are split up: 59.5 becomes 60 and shows
    // as 1:00, while 3599.4 stays at 59:59. Hours appear from 3600 on and do not wrap at a day.
    const Case cases[] = {
        {0, "[0:00]"},
        {59.5, "[1:00]"},
        {3599.4, "[59:59]"},
        {3600, "[1:00:00]"},
        {10 * 3600 + 2 * 60 + 5, "[10:02:05]"},
        {-3, "[0:00]"},
        {std::nan(""), "[0:00]"},
        {125 * 3600.0, "[125:00:00]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Timecode::label(c.seconds), QLatin1String(c.label));
    }
}

TEST(TimecodeTest, SplitRemovesTheFirstLabel)
{
    struct Case {
        const char16_t *text;
        const char16_t *rest;
        std::optional<double> at;
    };
    // 12:05 is 12 * 60 + 5 = 725. Seconds need two digits, so [5:7] is plain text and stays.
    const Case cases[] = {
        {u"Chiamare Zore [12:05] per il budget", u"Chiamare Zore per il budget", 725},
        {u"[1:02:03] Demo", u"Demo", 3723},
        {u"[5:7] nota", u"[5:7] nota", std::nullopt},
        {u"[0:10] uno [0:20] due", u"uno [0:20] due", 10},
        {u"a   [0:01]   b", u"a   b", 1},
        {u"senza etichetta", u"senza etichetta", std::nullopt},
        // No space is left before the punctuation that followed the time.
        {u"Il **15 gennaio** [0:09]; Marco conferma.", u"Il **15 gennaio**; Marco conferma.", 9},
        {u"Firma (entro venerdì [1:30]).", u"Firma (entro venerdì).", 90},
        {u"Fine [0:05]", u"Fine", 5},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const Timecode::Split split = Timecode::split(text);
        EXPECT_EQ(split.text, QString::fromUtf16(c.rest));
        EXPECT_EQ(split.at, c.at);
    }
}

} // namespace
