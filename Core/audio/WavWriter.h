#pragma once

#include "Core/audio/AudioError.h"
#include "Core/audio/PcmFormat.h"

#include <QFile>
#include <QString>

#include <expected>

struct PcmBuffer;

// Streams PCM into a WAV file. The header reserves room for an RF64 "ds64" chunk, so a
// track that outgrows the 4 GiB limit of RIFF is finalised as RF64 (EBU Tech 3306) instead
// of failing; shorter tracks stay plain RIFF/WAVE. The sizes in the header are refreshed
// now and then while writing, so a file cut short by a crash still reads to its last refresh.
class WavWriter
{
public:
    WavWriter() = default;
    ~WavWriter(); // finalises an open file
    WavWriter(const WavWriter &) = delete;
    WavWriter &operator=(const WavWriter &) = delete;

    // Creates or truncates the file. Formats: integer 16/24/32 bits, float 32/64 bits,
    // any channel count; big-endian and planar buffers are converted on write.
    [[nodiscard]] std::expected<void, AudioError> open(const QString &path, const PcmFormat &format);
    [[nodiscard]] std::expected<void, AudioError> write(const PcmBuffer &buffer); // must match format()
    [[nodiscard]] std::expected<void, AudioError> writeInterleaved(const char *data, qint64 bytes);
    [[nodiscard]] std::expected<void, AudioError> close(); // completes the header

    [[nodiscard]] bool isOpen() const { return m_file.isOpen(); }
    [[nodiscard]] const PcmFormat &format() const { return m_format; }
    [[nodiscard]] qint64 framesWritten() const;
    [[nodiscard]] QString path() const { return m_file.fileName(); }

    // The RIFF size above which the file is finalised as RF64 (4 GiB − 1 normally).
    void setRiffLimitForTests(quint64 bytes) { m_riffLimit = bytes; }

private:
    [[nodiscard]] std::expected<void, AudioError> writeHeader();
    [[nodiscard]] std::expected<void, AudioError> append(const char *data, qint64 bytes);
    [[nodiscard]] AudioError fileError() const;

    QFile m_file;
    PcmFormat m_format;
    qint64 m_headerSize = 0;
    quint64 m_dataBytes = 0;
    quint64 m_sinceRefresh = 0;
    quint64 m_riffLimit = 0xFFFFFFFFull;
    QByteArray m_scratch;
};
