/*
 * Writes PCM to a WAV file behind a header of fixed length that is rewritten in place as the data
 * grows. open() writes a first header with zero sizes, both write methods end in append(), and
 * append() counts the bytes and has writeHeader() refresh the sizes after about each further 1
 * MiB. close() adds the pad byte and writes the final sizes. The whole scheme rests on the header
 * keeping its length between RIFF and RF64, since the samples behind it are never moved.
 */
#include "Core/audio/WavWriter.h"

#include "Core/audio/PcmBuffer.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

constexpr quint64 refreshEvery = 1 << 20; // bytes of data between header refreshes
// Equals 8 + 8 + 8 + 4, the ds64 body written by writeHeader(); if the two differed, switching to
// RF64 would overwrite samples or leave a gap.
constexpr quint32 junkSize = 28; // room for ds64: riff, data and sample count (64 bits each) + table length

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// Plain tags serve mono and stereo with integers up to 16 bits or floats; 24-bit stereo or 16-bit
// with six channels takes the extensible form.
bool needsExtensible(const PcmFormat &f)
{
    return f.channels > 2 || (!f.isFloat && f.bitsPerChannel > 16);
}

// The body is 16 bytes for plain integers, 18 for plain floats and 40 for the extensible form. It
// depends on the format alone, so every header of one file has the same length.
QByteArray fmtChunk(const PcmFormat &f)
{
    QByteArray body;
    const bool extensible = needsExtensible(f);
    const quint16 tag = extensible ? 0xFFFE : (f.isFloat ? 3 : 1);
    const quint32 rate = quint32(std::lround(f.sampleRate));
    put16(body, tag);
    put16(body, quint16(f.channels));
    put32(body, rate);
    put32(body, rate * quint32(f.bytesPerFrame()));
    put16(body, quint16(f.bytesPerFrame()));
    put16(body, quint16(f.bitsPerChannel));
    if (extensible) {
        // Length of the extension that follows: 2 bytes of valid bits, 4 of speaker mask and 16 of
        // sub-format.
        put16(body, 22);
        put16(body, quint16(f.bitsPerChannel));
        quint32 mask = 0;
        // Mono is assigned to the front centre speaker; otherwise the lowest bits are set, one per
        // channel, so 6 channels give 0x3F. From 32 channels on the mask stays 0, as shifting a
        // 32-bit value by 32 is undefined.
        if (f.channels == 1) {
            mask = 0x4;
        } else if (f.channels < 32) {
            mask = (1u << f.channels) - 1;
        }
        put32(body, mask);
        // KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT
        put32(body, f.isFloat ? 3 : 1);
        static const unsigned char tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        body.append(reinterpret_cast<const char *>(tail), 12);
    } else if (f.isFloat) {
        put16(body, 0);
    }
    QByteArray chunk("fmt ", 4);
    put32(chunk, quint32(body.size()));
    return chunk + body;
}

} // namespace

// A failure while finalising is lost here; a caller that needs to know of it must call close()
// itself.
WavWriter::~WavWriter()
{
    if (isOpen()) {
        (void)close();
    }
}

// Rounds down to whole frames. The count outlives close() and starts again at the next open().
qint64 WavWriter::framesWritten() const
{
    const int frame = m_format.bytesPerFrame();
    return frame > 0 ? qint64(m_dataBytes / quint64(frame)) : 0;
}

// Reports the file's latest error, so it has to be called right after the failing operation,
// before closing the file or another call can change it.
AudioError WavWriter::fileError() const
{
    return AudioError::platform(QStringLiteral("File"), int(m_file.error()), m_file.errorString());
}

// A file still open is finalised first, even when the new format is then refused. If the first
// header cannot be written the file is closed again, so isOpen() is true only after success.
std::expected<void, AudioError> WavWriter::open(const QString &path, const PcmFormat &format)
{
    if (isOpen()) {
        (void)close();
    }
    const bool supported = format.isValid()
        && (format.isFloat
                ? (format.bitsPerChannel == 32 || format.bitsPerChannel == 64)
                : (format.bitsPerChannel == 16 || format.bitsPerChannel == 24 || format.bitsPerChannel == 32))
        && format.channels <= 0xFFFF && format.sampleRate < 4.0e9;
    if (!supported) {
        return std::unexpected(
            AudioError::platform(QStringLiteral("WAV"), 0, QStringLiteral("unsupported sample format")));
    }
    m_format = format;
    // From here on m_format describes the file, not the source: write() converts byte order and
    // layout to match.
    m_format.bigEndian = false;
    m_format.interleaved = true;
    m_dataBytes = 0;
    m_sinceRefresh = 0;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return std::unexpected(fileError());
    }
    auto header = writeHeader();
    if (!header) {
        m_file.close();
    }
    return header;
}

// Called with the position at the end of the data, or at 0 for a new file. For 16-bit mono the
// header takes 12 + 36 + 24 + 8 = 80 bytes, so 100 bytes of data give a RIFF size of 80 - 8 + 100
// = 172.
std::expected<void, AudioError> WavWriter::writeHeader()
{
    const quint64 headerBytes = 12 + 8 + junkSize + quint64(fmtChunk(m_format).size()) + 8;
    // An odd data length gets a pad byte that counts in the RIFF size but not in the data size.
    const quint64 pad = m_dataBytes & 1;
    const quint64 riffSize = headerBytes - 8 + m_dataBytes + pad;
    const bool rf64 = riffSize > m_riffLimit;

    QByteArray h;
    h.reserve(int(headerBytes));
    h.append(rf64 ? "RF64" : "RIFF", 4);
    put32(h, rf64 ? 0xFFFFFFFFu : quint32(riffSize));
    h.append("WAVE", 4);
    h.append(rf64 ? "ds64" : "JUNK", 4);
    put32(h, junkSize);
    if (rf64) {
        put64(h, riffSize);
        put64(h, m_dataBytes);
        put64(h, quint64(framesWritten()));
        put32(h, 0);
    } else {
        h.append(QByteArray(junkSize, '\0'));
    }
    h.append(fmtChunk(m_format));
    h.append("data", 4);
    put32(h, rf64 ? 0xFFFFFFFFu : quint32(m_dataBytes));
    m_headerSize = h.size();

    const qint64 end = m_file.pos();
    if (!m_file.seek(0) || m_file.write(h) != h.size()) {
        return std::unexpected(fileError());
    }
    // Goes back behind the samples so that the next append continues there. After the first header
    // the position is already right.
    if (end > m_headerSize && !m_file.seek(end)) {
        return std::unexpected(fileError());
    }
    return {};
}

// The counters move only after a complete write, so a failed one is not included in the sizes.
std::expected<void, AudioError> WavWriter::append(const char *data, qint64 bytes)
{
    if (bytes <= 0) {
        return {};
    }
    if (m_file.write(data, bytes) != bytes) {
        return std::unexpected(fileError());
    }
    m_dataBytes += quint64(bytes);
    m_sinceRefresh += quint64(bytes);
    if (m_sinceRefresh >= refreshEvery) {
        m_sinceRefresh = 0;
        // A refresh needs every byte on disk first; a failure here is a write failure.
        if (!m_file.flush()) {
            return std::unexpected(fileError());
        }
        return writeHeader();
    }
    return {};
}

// Takes the bytes as they are, with no check of their layout: they must be little-endian
// interleaved samples of format().
std::expected<void, AudioError> WavWriter::writeInterleaved(const char *data, qint64 bytes)
{
    if (!isOpen()) {
        return std::unexpected(AudioError::platform(QStringLiteral("WAV"), 0, QStringLiteral("file not open")));
    }
    return append(data, bytes);
}

std::expected<void, AudioError> WavWriter::write(const PcmBuffer &buffer)
{
    if (!isOpen()) {
        return std::unexpected(AudioError::platform(QStringLiteral("WAV"), 0, QStringLiteral("file not open")));
    }
    const PcmFormat &f = buffer.format;
    // Byte order and interleaving are left out of the comparison because both are converted below.
    if (f.sampleRate != m_format.sampleRate || f.channels != m_format.channels || f.isFloat != m_format.isFloat
        || f.bitsPerChannel != m_format.bitsPerChannel) {
        return std::unexpected(
            AudioError::platform(QStringLiteral("WAV"), 0, QStringLiteral("buffer format differs from the file's")));
    }
    const int width = f.bytesPerSample();
    const qint64 bytes = buffer.frameLength * f.bytesPerFrame();
    if (f.interleaved && !f.bigEndian) {
        if (buffer.planes.empty() || buffer.planes.front().size() < bytes) {
            return std::unexpected(AudioError::platform(QStringLiteral("WAV"), 0, QStringLiteral("short buffer")));
        }
        return append(buffer.planes.front().constData(), bytes);
    }
    // Planar or big-endian: build little-endian interleaved frames first.
    const std::size_t planeCount = f.interleaved ? 1 : std::size_t(f.channels);
    const qint64 planeBytes = f.interleaved ? bytes : buffer.frameLength * width;
    if (buffer.planes.size() < planeCount) {
        return std::unexpected(AudioError::platform(QStringLiteral("WAV"), 0, QStringLiteral("short buffer")));
    }
    // Every plane is checked before any sample is copied, as the loop below reads without bounds
    // checks.
    for (std::size_t p = 0; p < planeCount; ++p) {
        if (buffer.planes[p].size() < planeBytes) {
            return std::unexpected(AudioError::platform(QStringLiteral("WAV"), 0, QStringLiteral("short buffer")));
        }
    }
    m_scratch.resize(bytes);
    char *out = m_scratch.data();
    const qint64 samples = buffer.frameLength * f.channels;
    for (qint64 s = 0; s < samples; ++s) {
        // Sample s of the output belongs to channel s % channels and frame s / channels: with 2
        // channels, s = 5 is frame 2 of plane 1.
        const char *in = f.interleaved
            ? buffer.planes.front().constData() + s * width
            : buffer.planes[std::size_t(s % f.channels)].constData() + (s / f.channels) * width;
        char *dst = out + s * width;
        if (f.bigEndian) {
            for (int b = 0; b < width; ++b) {
                dst[b] = in[width - 1 - b];
            }
        } else {
            std::memcpy(dst, in, std::size_t(width));
        }
    }
    return append(out, bytes);
}

// Keeps the first error and skips the steps after it, but closes the file in any case. A second
// call does nothing and succeeds.
std::expected<void, AudioError> WavWriter::close()
{
    if (!isOpen()) {
        return {};
    }
    std::expected<void, AudioError> result;
    if (m_dataBytes & 1) {
        const char zero = 0;
        if (m_file.write(&zero, 1) != 1) {
            result = std::unexpected(fileError());
        }
    }
    if (result) {
        result = writeHeader();
    }
    if (result && !m_file.flush()) {
        result = std::unexpected(fileError());
    }
    m_file.close();
    return result;
}
