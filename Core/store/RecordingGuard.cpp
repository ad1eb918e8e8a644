/*
 * Tells whether a meeting folder is already taken by testing one sign after another, from audio
 * and text files to the stored duration, and stopping at the first one found. firstFree runs the
 * same test over a list of candidate folders.
 */
#include "Core/store/RecordingGuard.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/TextKit.h"
#include "Core/store/MetaFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The size from which system.wav or mic.wav counts as a recording; a file of exactly this size
// does.
constexpr qint64 kRecordedWavBytes = 1'000'000;

QString inFolder(const QString &folder, const char16_t *name)
{
    return folder + QLatin1Char('/') + QString::fromUtf16(name);
}

bool holdsText(const QString &file)
{
    const std::optional<QString> text = FileIO::textOrNone(file);
    // A file of nothing but blanks and line breaks does not count.
    return text && !TextKit::trimWhitespaceAndNewlines(*text).isEmpty();
}

bool isLarge(const QString &file)
{
    const QFileInfo info(file);
    return info.exists() && info.size() >= kRecordedWavBytes;
}

} // namespace

namespace RecordingGuard {

bool holdsRecording(const QString &folder)
{
    // For these two files existence is enough, whatever their size.
    if (QFile::exists(inFolder(folder, u"mixed_16k.wav")) || QFile::exists(inFolder(folder, u"audio.m4a")))
        return true;
    if (holdsText(inFolder(folder, u"transcript.txt")) || holdsText(inFolder(folder, u"notes.md")))
        return true;
    if (isLarge(inFolder(folder, u"system.wav")) || isLarge(inFolder(folder, u"mic.wav")))
        return true;
    // A missing, zero or negative duration leaves the folder free.
    const std::optional<double> duration = Json::number(MetaFile::read(folder), QStringLiteral("duration"));
    return duration && *duration > 0;
}

std::optional<QString> firstFree(const QStringList &folders)
{
    for (const QString &folder : folders)
        if (!holdsRecording(folder))
            return folder;
    // Reached when every folder is taken, and also for an empty list.
    return std::nullopt;
}

} // namespace RecordingGuard
