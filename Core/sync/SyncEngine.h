#pragma once

#include <QString>

#include <optional>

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

    // The ticked to-dos of a note for log lines: each "- [x] " line (any case, indented or not)
    // cut to 24 characters, joined by " · "; "∅" when there is none.
    [[nodiscard]] static QString checkedSummary(const QString &text);
    // The folder of a meeting id in the storage root, else in "_Cestino", else in "_Taccuino".
    // None for an id that may not become a path.
    [[nodiscard]] static std::optional<QString> existingDir(const QString &meetingID);
    // Whether the folder's "meta.json" holds "taccuino": true (a notebook entry).
    [[nodiscard]] static bool isTaccuino(const QString &folder);
};
