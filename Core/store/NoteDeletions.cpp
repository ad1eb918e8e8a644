/*
 * Keeps deletion times in one dictionary of the user defaults, under a single key. Marking and
 * clearing read the whole dictionary, edit a copy and write it back; a lookup only reads, and old
 * records go only on marking.
 */
#include "Core/store/NoteDeletions.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"

#include <QTimeZone>
#include <QVariantMap>

#include <cmath>

namespace {

const QString s_key = SettingsKeys::noteDeletedAt.name();

std::optional<QVariantMap> records()
{
    const std::optional<QVariantMap> stored = Defaults::shared().dictionary(s_key);
    if (!stored)
        return std::nullopt;
    for (const QVariant &value : *stored) {
        const int type = value.typeId();
        // One value of another type rejects the whole dictionary: lookups then find nothing and
        // clearing leaves it alone, while marking starts from an empty one.
        if (type != QMetaType::Double && type != QMetaType::LongLong)
            return std::nullopt;
    }
    return stored;
}

} // namespace

namespace NoteDeletions {

void markNoteDeleted(const QString &meetingID)
{
    (void)markNotesDeleted({meetingID});
}

bool markNotesDeleted(const QStringList &meetingIDs)
{
    if (meetingIDs.isEmpty())
        return true;
    const double now = double(Clock::shared().now().toMSecsSinceEpoch()) / 1000.0;
    const double cutoff = now - double(keepSeconds);
    QVariantMap kept;
    const QVariantMap stored = records().value_or(QVariantMap());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Strictly newer: with now at 1000000 the cutoff is 395200, and a record of exactly 395200
        // is dropped.
        if (it.value().toDouble() > cutoff)
            kept.insert(it.key(), it.value());
    }
    // After the pruning, so an id already recorded takes the new time.
    for (const QString &meetingID : meetingIDs)
        kept.insert(meetingID, QVariant(now));
    return Defaults::shared().set(s_key, kept);
}

std::optional<QDateTime> noteDeletedAt(const QString &meetingID)
{
    const std::optional<QVariantMap> stored = records();
    if (!stored)
        return std::nullopt;
    const auto found = stored->constFind(meetingID);
    if (found == stored->cend())
        return std::nullopt;
    const double seconds = found.value().toDouble();
    // llround has no usable result for infinity or NaN.
    if (!std::isfinite(seconds))
        return std::nullopt;
    // Rounded, not cut: 12.3456 seconds gives 12346 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

void clearNoteDeleted(const QString &meetingID)
{
    std::optional<QVariantMap> stored = records();
    if (!stored || !stored->contains(meetingID))
        return;
    stored->remove(meetingID);
    Defaults::shared().set(s_key, *stored);
}

} // namespace NoteDeletions
