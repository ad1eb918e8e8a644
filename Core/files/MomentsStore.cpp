/*
 * Keeps a meeting's marked instants as a JSON array of objects and ties them to transcript
 * segments. Loading and saving share one strict parser, which tells an absent file, read as an
 * empty list, from one that does not parse. Loading flattens that difference, while saving uses it
 * to move a damaged file out of the way first. The highlight text joins the stored marks and
 * segments by overlap in time; the anchor functions work on lists passed in by the caller.
 */
#include "Core/files/MomentsStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/Timecode.h"
#include "Core/files/TranscriptSegmentsStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace MomentsStore {

namespace {

const QString s_fileName = QStringLiteral("moments.json");

// Stable, so marks at the same time keep the order they came in.
void sortByTime(QList<Moment> &moments)
{
    std::stable_sort(moments.begin(), moments.end(), [](const Moment &a, const Moment &b) { return a.at < b.at; });
}

// The moments of the file; none when it is there but does not read.
std::optional<QList<Moment>> loaded(const QString &path)
{
    const FileIO::DataRead read = FileIO::readData(path);
    // An absent file must not look like a damaged one, or save() would try to set aside a file
    // that is not there.
    if (read.status == FileIO::ReadStatus::missing)
        return QList<Moment>();
    if (!read.ok())
        return std::nullopt;
    const std::optional<QJsonArray> array = Json::parseArray(read.data);
    if (!array)
        return std::nullopt;
    QList<Moment> moments;
    for (const QJsonValue &element : *array) {
        const QJsonValue at = element.toObject().value(QStringLiteral("at"));
        // One bad element rejects the whole list, so that save() sets the file aside instead of
        // silently dropping what it could not read.
        if (!element.isObject() || !at.isDouble())
            return std::nullopt;
        moments.append(Moment{at.toDouble()});
    }
    sortByTime(moments);
    return moments;
}

} // namespace

QList<Moment> load(const QString &folder)
{
    return loaded(folder + QLatin1Char('/') + s_fileName).value_or(QList<Moment>());
}

void save(const QList<Moment> &moments, const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + s_fileName;
    // A file that did not read is kept aside, never written over.
    if (!loaded(path)) {
        const std::optional<QString> aside = FileIO::setAside(path);
        Log::line(Log::Area::norvane,
            aside ? QStringLiteral("moments.json illeggibile: messo da parte come %1").arg(*aside)
                  : QStringLiteral("moments.json illeggibile e non spostabile: non viene riscritto"));
        if (!aside)
            return;
    }
    // Comes after the check above: a file that did not read has been moved aside by now and is not
    // deleted here.
    if (moments.isEmpty()) {
        (void)FileIO::removeFile(path);
        return;
    }
    QList<Moment> sorted = moments;
    sortByTime(sorted);
    QJsonArray array;
    for (const Moment &moment : sorted) {
        // A time that JSON cannot carry makes the whole list unencodable; the old file stays.
        if (!std::isfinite(moment.at))
            return;
        array.append(QJsonObject{{QStringLiteral("at"), moment.at}});
    }
    (void)FileIO::writeData(path, Json::write(array, Json::WriteOptions{.escapeSlash = true}));
}

std::optional<QString> highlightBlock(const QString &folder)
{
    const QList<Moment> moments = load(folder);
    if (moments.isEmpty())
        return std::nullopt;
    const QList<TranscriptSegment> segments = TranscriptSegmentsStore::load(folder);
    if (segments.isEmpty())
        return std::nullopt;

    QStringList blocks;
    for (const Moment &moment : moments) {
        // The window is cut at the start of the recording: a mark at 100 covers 60 to 115, one at
        // 10 covers 0 to 25.
        const double from = std::max(moment.at - 40, 0.0);
        const double to = moment.at + 15;
        QStringList texts;
        for (const TranscriptSegment &segment : segments) {
            // Both comparisons are strict, so a segment ending exactly at 60 misses the window 60
            // to 115, while one from 50 to 61 enters with its full text. Close marks can repeat a
            // segment.
            if (segment.end > from && segment.start < to) {
                const QString text = TextKit::trimWhitespaceAndNewlines(segment.text);
                if (!text.isEmpty())
                    texts.append(text);
            }
        }
        const QString joined = texts.join(QLatin1Char(' '));
        if (!joined.isEmpty())
            blocks.append(QLatin1Char('[') + clock(moment.at) + QStringLiteral("] ") + joined);
    }
    if (blocks.isEmpty())
        return std::nullopt;
    return blocks.join(QStringLiteral("\n\n"));
}

QMap<qsizetype, double> anchors(const QList<Moment> &moments, const QList<TranscriptSegment> &segments)
{
    QMap<qsizetype, double> result;
    for (const Moment &moment : moments) {
        const std::optional<qsizetype> index = anchorIndex(moment.at, segments);
        // A later mark in the same segment is dropped: with marks 12 and 14 in a segment starting
        // at 10, 12 stays.
        if (index && !result.contains(*index))
            result.insert(*index, moment.at);
    }
    return result;
}

std::optional<qsizetype> anchorIndex(double time, const QList<TranscriptSegment> &segments)
{
    if (segments.isEmpty())
        return std::nullopt;
    qsizetype index = 0;
    // Scans to the end, since nothing here requires sorted segments. With starts 0, 10 and 20,
    // time 15 gives index 1, also when segment 1 ended at 12.
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments.at(i).start <= time)
            index = i;
    }
    return index;
}

QString clock(double seconds)
{
    // Truncated, where the note labels round.
    qint64 total = 0;
    // Converting a double outside the range of qint64 is undefined, hence the cap. Negative times
    // and NaN fail the first test and show as zero; 59.9 becomes 59.
    if (seconds > 0)
        total = seconds >= 9.2e18 ? std::numeric_limits<qint64>::max() : static_cast<qint64>(seconds);
    return Timecode::clockText(total);
}

} // namespace MomentsStore
