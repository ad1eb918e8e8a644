#pragma once

#include "Core/ai/AIProvider.h"
#include "platform/permissions/Permissions.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The technical summary a problem report carries: versions, system, AI provider, permissions,
// storage, the last transcription and status. It holds no note, transcript or chat text.
namespace Diagnostics {

// Everything the report says, read at one moment.
struct Facts {
    QString version; // "?" when unknown
    QString build; // "?" when unknown
    QString system;
    QString computer;
    AIProviders::AIProvider provider = AIProviders::AIProvider::norvane;
    QString model;
    bool hasKey = false;
    PermissionState microphone = PermissionState::notDetermined;
    // The other side's voice: the monitor of the sound server's output.
    PermissionState systemAudio = PermissionState::notDetermined;
    PermissionState calendars = PermissionState::notDetermined;
    PermissionState notifications = PermissionState::notDetermined;
    QString storagePath;
    QString home;
    // The service that syncs the folder the notes are in, when another one does.
    QString cloudService;
    qsizetype meetings = 0;
    bool autoRecord = false;
    std::optional<QString> lastTranscription;
    QString lastStatus;
};

// Where the facts come from; each source is read afresh by every report.
struct Sources {
    std::function<QString()> version;
    std::function<QString()> build;
    std::function<QString()> system;
    std::function<QString()> computer;
    std::function<AIProviders::AIProvider()> provider;
    std::function<QString()> model;
    std::function<bool(AIProviders::AIProvider)> hasKey;
    std::function<PermissionState()> microphone;
    std::function<PermissionState()> systemAudio;
    std::function<PermissionState()> calendars;
    // Answers later, on the main thread; the report's one wait.
    std::function<QCoro::Task<PermissionState>()> notifications;
    std::function<QString()> storagePath;
    std::function<QString()> home;
    std::function<QString()> cloudService;
    std::function<qsizetype()> meetings;
    std::function<bool()> autoRecord;
    std::function<std::optional<QString>()> lastTranscription;
};

// The report's twenty lines joined by line feeds, labels in the interface language.
[[nodiscard]] QString format(const Facts &facts);

// Reads every source (waiting once, for the notifications) and formats the report.
[[nodiscard]] QCoro::Task<QString> report(QString lastStatus, Sources sources);

// The computer's model as the firmware names it; "Computer" when it cannot be read.
[[nodiscard]] QString computerModel(const QString &path = QStringLiteral("/sys/class/dmi/id/product_name"));

// The build this binary was made from, "?" without one.
[[nodiscard]] QString buildName();

} // namespace Diagnostics
