#pragma once

#include <QMap>
#include <QString>

class Defaults;
class RunningApps;

// The applications whose running suppresses automatic recording: "excludedAppIDs" in the user
// defaults, application identifier -> display name. Read afresh on every call.
namespace AppExclusions {

// A missing or malformed entry reads as empty.
[[nodiscard]] QMap<QString, QString> entries(const Defaults &defaults);
// Adds or renames one entry.
void add(Defaults &defaults, const QString &id, const QString &name);
// Removes one entry; an unreadable stored value becomes an empty dictionary.
void remove(Defaults &defaults, const QString &id);
// Whether a running application's identifier is a key (exact comparison); with no entries
// the running applications are not asked.
[[nodiscard]] bool isAnyRunning(const Defaults &defaults, RunningApps &apps);

} // namespace AppExclusions
