#pragma once

#include "Core/audio/AudioError.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>

// The audio of video files chosen for import.
namespace MediaAudio {

// By its content type where that can be read, else by its extension (mp4, mov, m4v, avi, mkv,
// webm, in any case).
[[nodiscard]] bool isVideo(const QString &path);

// The video's audio track as a new M4A file (AAC, 16 kHz mono) in a private folder of the cache;
// the caller owns the file. The video is opened only by FFmpeg's local-file protocol and the
// audio and video demuxers. Errors: code 10 "Impossibile estrarre l'audio da questo video."
// when the file holds no audio, else the encoder's own error.
[[nodiscard]] QCoro::Task<std::expected<QString, AudioError>> extractAudioTrack(QString video);

} // namespace MediaAudio
