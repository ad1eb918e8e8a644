/*
 * Finds the sample data of a WAV file and decodes stretches of it to floats, integers being scaled
 * to the range -1 to 1. open() walks the chunk list up to the data chunk, checks the format chunk
 * on the way and hands out a reader only when both were found and accepted. read() then relies on
 * the offset, frame count and sample layout that open() stored. Each read moves the one file
 * position and refills the one scratch buffer, so calls on the same reader must not overlap.
 */
#include "Core/audio/WavSpanReader.h"

#include <QtEndian>

#include <bit>

namespace {

constexpr quint16 formatPcm = 1;
constexpr quint16 formatFloat = 3;
constexpr quint16 formatExtensible = 0xFFFE;

} // namespace

std::unique_ptr<WavSpanReader> WavSpanReader::open(const QString &path)
{
    std::unique_ptr<WavSpanReader> reader(new WavSpanReader);
    reader->m_file.setFileName(path);
    if (!reader->m_file.open(QIODevice::ReadOnly))
        return nullptr;
    QFile &file = reader->m_file;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || head.mid(8, 4) != "WAVE")
        return nullptr;
    const bool rf64 = head.left(4) == "RF64";
    if (!rf64 && head.left(4) != "RIFF")
        return nullptr;

    qint64 offset = 12;
    std::optional<quint64> ds64Data;
    bool haveFormat = false;
    quint16 blockAlign = 0;
    while (file.seek(offset)) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return nullptr;
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        const QByteArray id = header.left(4);
        if (rf64 && id == "ds64") {
            const QByteArray ds64 = file.read(16);
            if (ds64.size() < 16)
                return nullptr;
            // The ds64 body starts with the 64-bit RIFF size, so the data size sits 8 bytes in.
            ds64Data = qFromLittleEndian<quint64>(ds64.constData() + 8);
        } else if (id == "fmt ") {
            const QByteArray fmt = file.read(qMin<quint32>(size, 40));
            if (fmt.size() < 16)
                return nullptr;
            quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            blockAlign = qFromLittleEndian<quint16>(fmt.constData() + 12);
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            if (tag == formatExtensible && fmt.size() >= 26)
                tag = qFromLittleEndian<quint16>(fmt.constData() + 24); // the sub-format's first two bytes
            const bool isFloat = tag == formatFloat;
            if ((tag != formatPcm && !isFloat) || channels == 0 || rate == 0 || bits % 8 != 0)
                return nullptr;
            if (isFloat ? (bits != 32 && bits != 64) : (bits < 8 || bits > 32))
                return nullptr;
            // Ties the stated frame size to the sample layout read() steps by: 2 channels of 24
            // bits must give 6. As channels and bits are already known to be non-zero, it also
            // keeps the division by blockAlign below from dividing by zero.
            if (blockAlign != channels * (bits / 8))
                return nullptr;
            reader->m_rate = rate;
            reader->m_channels = channels;
            reader->m_bytesPerSample = bits / 8;
            reader->m_isFloat = isFloat;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return nullptr;
            // A writer that stopped early leaves a size larger than the file.
            const qint64 available = qMax<qint64>(0, file.size() - offset - 8);
            // In RF64 a 32-bit size of all ones means that the real size is the one in ds64.
            const quint64 stated = rf64 && size == 0xFFFFFFFFu && ds64Data ? *ds64Data : size;
            reader->m_dataOffset = offset + 8;
            reader->m_frames = qint64(qMin<quint64>(stated, quint64(available))) / blockAlign;
            return reader;
        }
        // Chunks are padded to an even length that their size leaves out: a 5-byte chunk at offset
        // 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        offset += 8 + qint64(size) + (size & 1);
    }
    return nullptr;
}

std::optional<std::vector<float>> WavSpanReader::read(qint64 first, qint64 count)
{
    if (first < 0 || count < 0)
        return std::nullopt;
    // With 100 frames in the file, first = 90 and count = 20 gives 10; a start past the end gives
    // 0 and so an empty result, not an error.
    const qint64 frames = qMax<qint64>(0, qMin(count, m_frames - first));
    const qint64 frameBytes = qint64(m_channels) * m_bytesPerSample;
    if (!m_file.seek(m_dataOffset + first * frameBytes))
        return std::nullopt;
    m_scratch.resize(frames * frameBytes);
    const qint64 got = m_file.read(m_scratch.data(), m_scratch.size());
    if (got < 0)
        return std::nullopt;
    // Rounds down to whole frames, so a short read never yields part of a frame.
    const qint64 samples = (got / frameBytes) * m_channels;
    std::vector<float> out(std::size_t(samples), 0.0f);
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_scratch.constData());
    for (qint64 i = 0; i < samples; ++i) {
        const unsigned char *p = bytes + i * m_bytesPerSample;
        float value = 0;
        if (m_isFloat && m_bytesPerSample == 4) {
            value = std::bit_cast<float>(qFromLittleEndian<quint32>(p));
        } else if (m_isFloat) {
            value = float(std::bit_cast<double>(qFromLittleEndian<quint64>(p)));
        } else if (m_bytesPerSample == 1) {
            value = float(int(p[0]) - 128) / 128.0f; // 8-bit WAV is unsigned
        } else {
            // Little-endian signed integer of 2 to 4 bytes, placed in the top of an int32.
            quint32 raw = 0;
            for (int b = 0; b < m_bytesPerSample; ++b)
                raw |= quint32(p[b]) << (8 * (4 - m_bytesPerSample + b));
            // The sign bit of every width now sits in bit 31, so one divisor serves all: 16-bit
            // 0x4000 becomes 0x40000000, which gives 0.5. The double holds a 32-bit integer
            // exactly until the final rounding to float.
            value = float(double(qint32(raw)) / 2147483648.0);
        }
        out[std::size_t(i)] = value;
    }
    return out;
}
