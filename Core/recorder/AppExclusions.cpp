/*
 * Keeps a map of application identifiers to names in the user defaults and tests the running
 * applications against it. A change reads the whole dictionary through entries(), alters that copy
 * and writes it all back, so no state is held between calls.
 */
#include "Core/recorder/AppExclusions.h"

#include "Core/base/Defaults.h"
#include "Core/recorder/RunningApps.h"

namespace AppExclusions {

namespace {

const QString key = QStringLiteral("excludedAppIDs");

void write(Defaults &defaults, const QMap<QString, QString> &map)
{
    QVariantMap stored;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        stored.insert(it.key(), it.value());
    defaults.set(key, stored);
}

} // namespace

QMap<QString, QString> entries(const Defaults &defaults)
{
    const std::optional<QVariantMap> stored = defaults.dictionary(key);
    if (!stored)
        return {};
    QMap<QString, QString> out;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        // A dictionary of texts only; anything else reads as no exclusions.
        if (it.value().typeId() != QMetaType::QString)
            return {};
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

void add(Defaults &defaults, const QString &id, const QString &name)
{
    QMap<QString, QString> map = entries(defaults);
    // QMap::insert replaces the value of a key that is there already, so adding a known identifier
    // again just changes its name.
    map.insert(id, name);
    write(defaults, map);
}

void remove(Defaults &defaults, const QString &id)
{
    QMap<QString, QString> map = entries(defaults);
    map.remove(id);
    write(defaults, map);
}

bool isAnyRunning(const Defaults &defaults, RunningApps &apps)
{
    const QMap<QString, QString> map = entries(defaults);
    if (map.isEmpty())
        return false;
    const QStringList running = apps.identifiers();
    for (const QString &id : running) {
        // A running application without an identifier is skipped, so an entry stored under an
        // empty key cannot match it.
        if (!id.isEmpty() && map.contains(id))
            return true;
    }
    return false;
}

} // namespace AppExclusions
