#pragma once

#include <QString>

class Defaults;

// What other subsystems read of the sync engine: the user's two switches and its logger.
class SyncEngine
{
public:
    // Whether sync can run in this build; false until the engine exists here.
    [[nodiscard]] static bool isAvailable() { return false; }
    // The user's sync switch ("syncEnabled"; absent counts as off).
    [[nodiscard]] static bool isEnabledByUser(const Defaults &defaults);
    [[nodiscard]] static bool isEnabledByUser();
    // The user's audio-sync switch ("syncAudio"; absent counts as off).
    [[nodiscard]] static bool syncsAudio(const Defaults &defaults);
    [[nodiscard]] static bool syncsAudio();
    // One line behind "[sync] ", to the log and to standard output. Never fails.
    static void log(const QString &line);
};
