/*
 * Decides whether a file counts as video and extracts its sound into a new file of the cache.
 * AudioCompressor does the encoding; the code here chooses the output path, removes what a failed
 * run left and turns the failure into an AudioError.
 */
#include "Core/audio/MediaAudio.h"

#include "Core/audio/AudioCompressor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUuid>

namespace MediaAudio {

namespace {

// Extracted tracks live in the user's own cache, never under a guessable name in /tmp.
std::optional<QString> privateFolder()
{
    const QString base
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Norvane");
    const QString folder = base + QStringLiteral("/media");
    // mkpath() takes no permissions here, so the last level is made separately with access for the
    // owner alone. A folder that already exists is used as it is.
    if (!QDir().mkpath(base))
        return std::nullopt;
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return std::nullopt;
    return folder;
}

AudioError noAudio()
{
    return AudioError::norvane(10,
        QCoreApplication::translate("MediaAudio", "Impossibile estrarre l'audio da questo video."));
}

} // namespace

bool isVideo(const QString &path)
{
    // The extension still decides when the content reads as something other than video: audio data
    // named "talk.mp4" counts as a video.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (type.isValid() && !type.isDefault() && type.name().startsWith(u"video/"))
        return true;
    static const QStringList videos = {QStringLiteral("mp4"),
        QStringLiteral("mov"),
        QStringLiteral("m4v"),
        QStringLiteral("avi"),
        QStringLiteral("mkv"),
        QStringLiteral("webm")};
    return videos.contains(QFileInfo(path).suffix().toLower());
}

// The path is taken by value because the coroutine outlives the caller's argument once it
// suspends.
QCoro::Task<std::expected<QString, AudioError>> extractAudioTrack(QString video)
{
    const std::optional<QString> folder = privateFolder();
    if (!folder)
        co_return std::unexpected(noAudio());
    // The random name keeps two extractions of one video apart.
    const QString output = *folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".m4a");
    QCoro::Task<std::expected<void, AudioCompressor::Failure>> encoding = AudioCompressor::compress(video, output);
    const std::expected<void, AudioCompressor::Failure> encoded = co_await encoding;
    if (!encoded) {
        // The encoder may have written part of the output before failing; the caller receives no
        // path by which to delete it.
        QFile::remove(output);
        if (encoded.error().kind == AudioCompressor::Failure::Kind::noAudioTrack)
            co_return std::unexpected(noAudio());
        co_return std::unexpected(AudioError::platform(QStringLiteral("FFmpeg"), 0, encoded.error().message()));
    }
    co_return output;
}

} // namespace MediaAudio
