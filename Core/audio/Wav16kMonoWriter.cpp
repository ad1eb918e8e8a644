/*
 * Stores 16 kHz mono 16-bit samples in a file: create hands out a writer only once its file has
 * opened, write passes samples on as raw bytes, and finish closes the file and returns the outcome
 * of that.
 */
#include "Core/audio/Wav16kMonoWriter.h"

#include <QCoreApplication>

namespace AudioMixer {

std::expected<std::unique_ptr<Wav16kMonoWriter>, AudioError> Wav16kMonoWriter::create(const QString &path)
{
    const PcmFormat format = PcmFormat::int16(16000, 1);
    if (!format.isValid()) {
        return std::unexpected(
            AudioError::norvane(5, QCoreApplication::translate("AudioMixer", "Formato output non valido.")));
    }
    std::unique_ptr<Wav16kMonoWriter> writer(new Wav16kMonoWriter);
    if (auto opened = writer->m_file.open(path, format); !opened) {
        return std::unexpected(opened.error());
    }
    return writer;
}

std::expected<void, AudioError> Wav16kMonoWriter::write(std::span<const qint16> samples)
{
    // qint16 in memory is little-endian on every platform we build for.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    // The length goes over in bytes, not samples: one second is 16000 samples, or 32000 bytes.
    return m_file.writeInterleaved(reinterpret_cast<const char *>(samples.data()), qint64(samples.size_bytes()));
}

std::expected<void, AudioError> Wav16kMonoWriter::finish()
{
    return m_file.close();
}

} // namespace AudioMixer
