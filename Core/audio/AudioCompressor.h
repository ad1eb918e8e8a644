#pragma once

#include <QCoreApplication>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

// Re-encodes an audio file (in practice a meeting's "mixed_16k.wav") into "audio.m4a": AAC,
// 16,000 Hz, mono, 32,000 bit/s in an MPEG-4 audio container. The destination is only ever
// seen whole: the encoder writes "<destination>.part" and renames it into place on success.
namespace AudioCompressor {

inline constexpr int sampleRate = 16000;
inline constexpr int channels = 1;
inline constexpr int bitRate = 32000;

struct Failure {
    Q_DECLARE_TR_FUNCTIONS(AudioCompressor)

public:
    enum class Kind {
        noAudioTrack, // "Il file non contiene audio."
        writerFailed, // decoding or encoding failed; `text` is the library's text, if any
        source, // the source could not be opened; `text` is the library's text
        fileSystem, // the finished file could not be moved into place; `text` is the system's text
    };
    Kind kind = Kind::writerFailed;
    QString text;

    [[nodiscard]] QString message() const;
    bool operator==(const Failure &) const = default;
};

// The side file the encoder writes: the destination's name with ".part" appended.
[[nodiscard]] QString sideFile(const QString &destination);

// Encodes on a thread of its own; the caller's thread is free meanwhile. A file already at the
// destination is replaced whole, and left as it was on failure. Two runs for one destination
// never overlap: the later one starts when the earlier one has finished.
[[nodiscard]] QCoro::Task<std::expected<void, Failure>> compress(QString source, QString destination);

// The same, on the caller's thread.
[[nodiscard]] std::expected<void, Failure> compressNow(const QString &source, const QString &destination);

} // namespace AudioCompressor
