/*
 * Measures the audio of meeting folders, makes an M4A copy beside a WAV, and drops old WAVs or
 * moves old audio to the Trash. Conversion goes through makeCompressedCopy, which backfill and
 * compressOld await one folder at a time. A failed conversion ends in the log and not in a result,
 * so compressOld probes the files on disk before it removes a WAV. No state is kept between calls:
 * ages and sizes are read anew from the file system.
 */
#include "Core/audio/AudioArchive.h"

#include "Core/audio/AudioCompressor.h"
#include "Core/audio/AudioProbe.h"
#include "Core/base/Clock.h"
#include "Core/sync/SyncEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace AudioArchive {

namespace {

QString inFolder(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

QDateTime cutOff(int days)
{
    // Widened before multiplying: 30 days give 2,592,000 seconds, but from 24,856 days on the
    // product would overflow a 32-bit int.
    return Clock::shared().now().addSecs(-qint64(days) * 86400);
}

// A folder whose date cannot be read is never old.
bool isOld(const QString &folder, const QDateTime &cut)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return false;
    const QDateTime modified = info.lastModified();
    return modified.isValid() && modified < cut;
}

qint64 sizeOf(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

bool isReadableAudio(const QString &path)
{
    const std::optional<AudioProbe::Length> length = AudioProbe::length(path);
    return length && length->frames >= 1 && length->sampleRate > 0;
}

// A copy up to 2 % shorter than the WAV is accepted.
bool durationsMatch(const QString &wav, const QString &m4a)
{
    const std::optional<AudioProbe::Length> original = AudioProbe::length(wav);
    // With a WAV of 100 s, a copy of 98 s passes and one of 97.9 s fails. There is no upper limit,
    // so a longer copy passes too.
    const std::optional<AudioProbe::Length> copy = AudioProbe::length(m4a);
    if (!original || !copy || !(original->sampleRate > 0) || !(copy->sampleRate > 0))
        return false;
    const double wavSeconds = original->seconds();
    return wavSeconds > 0 && 0.98 * wavSeconds <= copy->seconds();
}

QString folderName(const QString &folder)
{
    return QFileInfo(folder).fileName();
}

} // namespace

QCoro::Task<> makeCompressedCopy(QString folder)
{
    const QString wav = inFolder(folder, wavName);
    const QString copy = inFolder(folder, copyName);
    const QFileInfo wavInfo(wav);
    if (!wavInfo.exists())
        co_return;
    const QFileInfo copyInfo(copy);
    if (copyInfo.exists()) {
        const QDateTime copyDate = copyInfo.lastModified();
        const QDateTime wavDate = wavInfo.lastModified();
        // Equal times count as up to date. If either date cannot be read, the copy is made again.
        if (copyDate.isValid() && wavDate.isValid() && copyDate >= wavDate)
            co_return;
    }
    const std::expected<void, AudioCompressor::Failure> done = co_await AudioCompressor::compress(wav, copy);
    // The caller is not told of a failure. A copy from an earlier run stays as it was, since the
    // compressor replaces it only after a complete encoding.
    if (!done) {
        SyncEngine::log(QStringLiteral("audio: compressione non riuscita in ") + folderName(folder)
            + QStringLiteral(": ") + done.error().message());
    }
}

Stats stats(const QStringList &folders, int compressibleOlderThanDays)
{
    const QDateTime cut = cutOff(compressibleOlderThanDays);
    Stats stats;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        // Starts at zero for each folder, so a folder without a WAV does not inherit the size of
        // the one before.
        qint64 wavSize = 0;
        // Hidden entries are skipped, sub-folders neither entered nor counted.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // QDir::Files also lists links to files, whose size would be that of the target.
            if (!entry.isFile() || entry.isSymLink())
                continue;
            const qint64 size = entry.size();
            if (entry.fileName() == QLatin1String(wavName)) {
                stats.wavBytes += size;
                stats.wavCount += 1;
                wavSize = size;
            } else if (entry.fileName() == QLatin1String(copyName)) {
                stats.compressedBytes += size;
            } else {
                stats.otherBytes += size;
            }
        }
        if (wavSize >= 1 && isOld(folder, cut)) {
            stats.compressibleCount += 1;
            // An estimate without encoding: a WAV of 100 MB counts as 87 MB to be freed. A copy
            // already beside the WAV does not change the figure.
            stats.compressibleBytes += qint64(0.87 * double(wavSize));
        }
    }
    return stats;
}

QCoro::Task<qint64> compressOld(QStringList folders, int olderThanDays)
{
    const QDateTime cut = cutOff(olderThanDays);
    qint64 total = 0;
    for (const QString &folder : folders) {
        const QString wav = inFolder(folder, wavName);
        // The age is tested before compressing, because creating the copy renews the folder's
        // modification time.
        if (!QFileInfo::exists(wav) || !isOld(folder, cut))
            continue;
        const qint64 wavSize = sizeOf(wav);
        co_await makeCompressedCopy(folder);
        const QString copy = inFolder(folder, copyName);
        // Looked up after the await, so the size is that of the finished copy.
        const QFileInfo copyInfo(copy);
        const bool trusted
            = copyInfo.exists() && copyInfo.size() > 0 && isReadableAudio(copy) && durationsMatch(wav, copy);
        if (!trusted) {
            SyncEngine::log(QStringLiteral("audio: NON comprimo ") + folderName(folder)
                + QStringLiteral(" — la copia non è valida o è più corta dell'originale, tengo il wav"));
            continue;
        }
        // Bytes count only once the WAV is gone. A copy larger than its WAV adds 0 instead of
        // lowering the total.
        if (QFile::remove(wav))
            total += std::max<qint64>(wavSize - copyInfo.size(), 0);
    }
    co_return total;
}

qint64 deleteOld(const QStringList &folders, int olderThanDays)
{
    const QDateTime cut = cutOff(olderThanDays);
    // Without the data folder, Qt 6.4 makes its Trash relative to the current folder and
    // moves the files there.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return 0;
    qint64 total = 0;
    for (const QString &folder : folders) {
        // Tested once for both files: moving the first one out renews the folder's modification
        // time, and a second test would then spare the other.
        if (!isOld(folder, cut))
            continue;
        for (const char *name : {wavName, copyName}) {
            const QString path = inFolder(folder, name);
            QFile file(path);
            if (!file.exists())
                continue;
            // Read before the move, since afterwards nothing is left at this path to measure.
            const qint64 size = sizeOf(path);
            if (file.moveToTrash()) {
                total += size;
            } else {
                SyncEngine::log(QStringLiteral("audio: non sono riuscito a cestinare ") + QLatin1String(name)
                    + QStringLiteral(": ") + file.errorString());
            }
        }
    }
    return total;
}

QCoro::Task<> backfill(QStringList folders)
{
    for (const QString &folder : folders) {
        if (QFileInfo::exists(inFolder(folder, wavName)))
            co_await makeCompressedCopy(folder);
    }
}

} // namespace AudioArchive
