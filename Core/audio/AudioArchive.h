#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The audio of meeting folders across meetings: the compressed copy "audio.m4a" of a meeting's
// "mixed_16k.wav", and the housekeeping of the settings window (measuring, compressing old
// recordings, moving old audio to the Trash). A meeting's age is the modification time of its
// folder. Nothing here fails visibly; problems go to the sync log behind "audio: ".
namespace AudioArchive {

inline constexpr auto wavName = "mixed_16k.wav";
inline constexpr auto copyName = "audio.m4a";

struct Stats {
    qint64 wavBytes = 0;
    qint64 compressedBytes = 0;
    qint64 otherBytes = 0; // every other regular file directly inside the folders
    int wavCount = 0;
    qint64 compressibleBytes = 0; // what compressing the old meetings' WAVs would free, estimated
    int compressibleCount = 0;

    bool operator==(const Stats &) const = default;
};

// Makes or refreshes the folder's "audio.m4a" from its "mixed_16k.wav"; does nothing without a
// WAV or when the copy is as new as the WAV.
QCoro::Task<> makeCompressedCopy(QString folder);

[[nodiscard]] Stats stats(const QStringList &folders, int compressibleOlderThanDays);

// Compresses the WAV of every folder older than the age and removes it when a readable copy of
// at least 98 % of its duration stands beside it. Returns the bytes freed.
QCoro::Task<qint64> compressOld(QStringList folders, int olderThanDays);

// Moves both audio files of every old folder to the Trash; returns their bytes.
qint64 deleteOld(const QStringList &folders, int olderThanDays);

// Makes the missing or outdated copy of every folder with a WAV, one after another.
QCoro::Task<> backfill(QStringList folders);

} // namespace AudioArchive
