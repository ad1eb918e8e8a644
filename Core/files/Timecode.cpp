/*
 * Writes times as bracketed labels and finds such labels in text through one shared pattern. On
 * the way out, seconds are rounded to a whole number, laid out as clock text and put in brackets.
 * On the way in, the three groups of a match become seconds again, for the first label in split()
 * and for each one in labels().
 */
#include "Core/files/Timecode.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"

#include <cmath>
#include <limits>

namespace {

qint64 wholeSeconds(double seconds)
{
    const double rounded = std::round(seconds); // halves away from zero
    // NaN and negative times become 0. The upper bound lies just below the largest qint64, so the
    // cast at the end stays in range, and infinity gives the maximum.
    if (std::isnan(rounded) || rounded < 0)
        return 0;
    if (rounded >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(rounded);
}

qint64 groupValue(const QString &group)
{
    bool ok = false;
    const qint64 value = group.toLongLong(&ok);
    // An empty group, such as hours that are not written, counts as 0, and so do digits too large
    // for qint64.
    return ok ? value : 0;
}

double secondsOf(const IcuRegex::Match &match)
{
    // "[1:02:03]" gives 3600 + 120 + 3 = 3723. Converting to double before multiplying keeps a
    // huge hour count from overflowing an integer.
    return double(groupValue(match.group(1))) * 3600 + double(groupValue(match.group(2))) * 60
        + double(groupValue(match.group(3)));
}

} // namespace

namespace Timecode {

const IcuRegex &regex()
{
    // Minutes may exceed 59 when read: "[75:10]" is 4510 seconds, though label() writes that time
    // as "[1:15:10]".
    static const IcuRegex re = *IcuRegex::make(QStringLiteral("\\[(?:(\\d+):)?(\\d{1,2}):(\\d{2})\\]"));
    return re;
}

QString clockText(qint64 total)
{
    const QLatin1Char zero('0');
    if (total < 3600)
        return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total % 3600 / 60, 2, 10, zero)
        .arg(total % 60, 2, 10, zero);
}

QString label(double seconds)
{
    // Rounding comes before the division into minutes, so 59.6 becomes "[1:00]" and not "[0:60]".
    return u'[' + clockText(wholeSeconds(seconds)) + u']';
}

Split split(const QString &text)
{
    const std::optional<IcuRegex::Match> match = regex().firstMatch(text);
    if (!match)
        return {text, std::nullopt};
    const double at = secondsOf(*match);
    QString rest = text;
    rest.remove(match->start, match->length);
    // "il **15 gennaio** [0:09];" reads "il **15 gennaio**;": no space is left before the
    // punctuation that followed the time.
    static const QString closing = QStringLiteral(",;.:!?)");
    // After the removal, match->start is the index of the character that followed the label.
    if (match->start > 0 && match->start < rest.size() && rest.at(match->start - 1) == u' '
        && closing.contains(rest.at(match->start)))
        rest.remove(match->start - 1, 1);
    // Taking the label out of "a [0:09] b" leaves two spaces, which become one. This runs over the
    // whole text, whereas a text without a label is returned untouched.
    rest.replace(QStringLiteral("  "), QStringLiteral(" "));
    return {TextKit::trimSpacesAndTabs(rest), at};
}

QList<Label> labels(const QString &text)
{
    QList<Label> found;
    if (!text.contains(u'['))
        return found;
    for (const IcuRegex::Match &match : regex().allMatches(text))
        found.append({match.start, match.length, secondsOf(match)});
    return found;
}

} // namespace Timecode
