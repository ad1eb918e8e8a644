#pragma once

#include "Core/store/Meeting.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class MeetingStore;

// Everything the note prompt needs, gathered from a meeting folder. What the store knows is
// taken on the main thread (`StoreFacts`); the files are read by `make` on any thread, since the
// attached documents can take seconds.
struct NoteBrief {
    QString script;
    QStringList knownNames;
    QDateTime meetingDate;
    std::optional<QString> noteTitle;
    std::optional<QString> projectName;
    bool speakerLabeled = false;
    bool timestamped = false;
    std::optional<QString> highlights;
    std::optional<QString> attachedContext;

    struct StoreFacts {
        std::optional<QString> project; // the "folder" of the folder's "meta.json"
        std::optional<Meeting> meeting; // the store's entry for the folder
        QStringList knownNames;
    };
    // Main thread.
    [[nodiscard]] static StoreFacts gather(const MeetingStore &store, const std::optional<QString> &folder);

    // Never fails: whatever cannot be read counts as absent. `now` dates a meeting the store
    // does not list.
    [[nodiscard]] static NoteBrief make(const std::optional<QString> &folder,
        const QString &fallbackTranscript,
        const std::optional<QString> &personalNotes,
        const StoreFacts &facts,
        const QDateTime &now);
};
