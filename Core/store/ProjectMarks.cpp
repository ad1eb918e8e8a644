/*
 * Keeps two dictionaries in the user defaults, one for renames and one for colour changes, each
 * from project identifier to the moment of the change. The public functions choose the dictionary
 * and leave the work to shared helpers. Every change reads the stored dictionary, alters one entry
 * and stores the whole again, so no copy is held between calls.
 */
#include "Core/store/ProjectMarks.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"

#include <QTimeZone>
#include <QVariantMap>

#include <cmath>

namespace {

const QString s_renamed = SettingsKeys::projectRenamedAt.name();
const QString s_colored = SettingsKeys::projectColoredAt.name();

// The stored dictionary when every value is a number; none otherwise.
std::optional<QVariantMap> marks(const QString &key)
{
    const std::optional<QVariantMap> stored = Defaults::shared().dictionary(key);
    if (!stored)
        return std::nullopt;
    for (const QVariant &value : *stored) {
        // One value of another type makes the whole dictionary count as absent: mark() then starts
        // from an empty one, while clear() and query() find nothing.
        const int type = value.typeId();
        if (type != QMetaType::Double && type != QMetaType::LongLong)
            return std::nullopt;
    }
    return stored;
}

void mark(const QString &key, const QString &projectID)
{
    QVariantMap values = marks(key).value_or(QVariantMap());
    // Milliseconds survive as the fraction: 1700000000123 ms is stored as 1700000000.123.
    values.insert(projectID, QVariant(double(Clock::shared().now().toMSecsSinceEpoch()) / 1000.0));
    Defaults::shared().set(key, values);
}

void clear(const QString &key, const QString &projectID)
{
    std::optional<QVariantMap> values = marks(key);
    // Without an entry for the project nothing is written back.
    if (!values || !values->contains(projectID))
        return;
    values->remove(projectID);
    Defaults::shared().set(key, *values);
}

std::optional<QDateTime> query(const QString &key, const QString &projectID)
{
    const std::optional<QVariantMap> values = marks(key);
    if (!values)
        return std::nullopt;
    const auto found = values->constFind(projectID);
    if (found == values->cend())
        return std::nullopt;
    const double seconds = found.value().toDouble();
    // Rounding an infinity or NaN to an integer has no defined result, so such a value reads as no
    // mark.
    if (!std::isfinite(seconds))
        return std::nullopt;
    // Rounded, not truncated, because the product may fall just below the whole millisecond.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

} // namespace

namespace ProjectMarks {

void markRenamed(const QString &projectID)
{
    mark(s_renamed, projectID);
}

void markColored(const QString &projectID)
{
    mark(s_colored, projectID);
}

void clearRenamed(const QString &projectID)
{
    clear(s_renamed, projectID);
}

void clearColored(const QString &projectID)
{
    clear(s_colored, projectID);
}

std::optional<QDateTime> renamedAt(const QString &projectID)
{
    return query(s_renamed, projectID);
}

std::optional<QDateTime> coloredAt(const QString &projectID)
{
    return query(s_colored, projectID);
}

} // namespace ProjectMarks
