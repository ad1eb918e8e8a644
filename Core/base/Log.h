#pragma once

#include <QString>

#include <functional>

// One diagnostic line per call, prefixed with the area it comes from.
// Lines go to standard error at once; sync lines also to standard output.
namespace Log {

enum class Area {
    sync, // "[sync] "
    rec, // "[rec] "
    ai, // "[ai] "
    norvane, // "[Norvane] "
    audio, // "audio: "
    updater, // "Norvane: "
    migrazione, // "[migrazione] "
};

QString prefix(Area area);

void line(Area area, const QString &text);

// Tests capture lines here; pass an empty function to restore the default.
void setSinkForTests(std::function<void(Area, const QString &)> sink);
// Sync lines go to standard output too, unless a mode whose standard output is its report runs.
void setSyncOnStandardOutput(bool on);

} // namespace Log
