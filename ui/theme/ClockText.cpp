/*
 * Rounds first and splits the whole number afterwards, so minutes and seconds never read 60: 59.6
 * gives "1:00".
 */
#include "ui/theme/ClockText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

QString ClockText::clockString(double seconds)
{
    // NaN would pass through the clamp and make the integer cast undefined.
    if (!std::isfinite(seconds))
        seconds = 0;
    // Beyond this the clock would not fit the integer; no real duration comes near it.
    constexpr double kLimit = 9.0e15;
    const double rounded = std::round(std::clamp(seconds, -kLimit, kLimit));
    // -0.4 rounds to negative zero, which is not below 0, so it gets no sign.
    const bool negative = rounded < 0;
    const auto s = static_cast<std::int64_t>(std::fabs(rounded));
    const QString sign = negative ? QStringLiteral("-") : QString();
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (s < 3600)
        return sign + QString::number(s / 60) + u':' + two(s % 60);
    return sign + QString::number(s / 3600) + u':' + two((s % 3600) / 60) + u':' + two(s % 60);
}
