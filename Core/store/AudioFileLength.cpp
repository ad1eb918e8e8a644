/*
 * Finds the length of a WAV or MP4 audio file from its headers alone, without decoding sound.
 * read() tells the container by its first 12 bytes and hands the open file to a walk over RIFF
 * chunks or over nested MP4 boxes. Both give a count of units and the units per second, so the
 * seconds are their quotient. The helpers share one QFile and seek to an absolute offset before
 * reading a structure, so the position left by an earlier call does not matter. Whatever cannot be
 * read ends in no length.
 */
#include "Core/store/AudioFileLength.h"

#include <QFile>
#include <QtEndian>

#include <limits>

namespace {

using AudioFileLength::Length;

std::optional<Length> wavLength(QFile &file, bool rf64)
{
    // RIFF header: "RIFF", size, "WAVE", then chunks of id + little-endian size. RF64 (a
    // track beyond 4 GiB) has "RF64" instead and keeps the 64-bit data size in a "ds64"
    // chunk, the data chunk's own size being 0xFFFFFFFF.
    qint64 offset = 12;
    std::optional<double> rate;
    quint16 blockAlign = 0;
    std::optional<quint64> ds64Data;
    while (file.seek(offset)) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        const QByteArray id = header.left(4);
        if (rf64 && id == "ds64") {
            const QByteArray ds64 = file.read(16); // RIFF size, then data size
            if (ds64.size() < 16)
                return std::nullopt;
            ds64Data = qFromLittleEndian<quint64>(ds64.constData() + 8);
        } else if (id == "fmt ") {
            const QByteArray fmt = file.read(16);
            if (fmt.size() < 16)
                return std::nullopt;
            // The sample rate is at byte 4 of the format chunk, and at byte 12 the size of one
            // frame, meaning one sample for every channel.
            rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            blockAlign = qFromLittleEndian<quint16>(fmt.constData() + 12);
        } else if (id == "data") {
            // The format chunk has to come before the data. A zero frame size would make the
            // division below fail.
            if (!rate || blockAlign == 0)
                return std::nullopt;
            // A writer that stopped early leaves a size larger than the file.
            const qint64 available = qMax<qint64>(0, file.size() - offset - 8);
            const quint64 stated = rf64 && size == 0xFFFFFFFFu && ds64Data ? *ds64Data : size;
            // The smaller value is picked while both are unsigned, so a huge 64-bit size is cut to
            // what the file holds before it is narrowed to qint64.
            const qint64 bytes = qint64(qMin<quint64>(stated, quint64(available)));
            // For example, 176400 bytes in frames of 4 at 44100 per second are 44100 frames, or
            // one second. A partial last frame is dropped.
            return Length{bytes / blockAlign, *rate};
        }
        // Chunks are padded to an even length that the size leaves out: a size of 5 moves on by 8
        // + 5 + 1 = 14. The sum is made in 64 bits, so a size near 4 GiB cannot wrap.
        offset += 8 + qint64(size) + (size & 1);
    }
    return std::nullopt;
}

struct Box {
    qint64 start = 0; // of the payload
    qint64 end = 0;
    QByteArray type;
};

// Reads the box header at the offset, where limit is the end of the enclosing box. The stated size
// includes the header; 1 means that a 64-bit size follows, and 0 that the box runs to the limit.
std::optional<Box> boxAt(QFile &file, qint64 offset, qint64 limit)
{
    // Sizes come from the file: compared against what is left, never added to the offset first.
    if (offset < 0 || offset > limit || limit - offset < 8 || !file.seek(offset))
        return std::nullopt;
    const QByteArray header = file.read(8);
    if (header.size() < 8)
        return std::nullopt;
    qint64 size = qFromBigEndian<quint32>(header.constData());
    qint64 headerSize = 8;
    if (size == 1) {
        const QByteArray large = file.read(8);
        if (large.size() < 8)
            return std::nullopt;
        size = qint64(qFromBigEndian<quint64>(large.constData()));
        headerSize = 16;
    } else if (size == 0) {
        size = limit - offset;
    }
    // An accepted box ends past its own start, so the loops that continue from its end always move
    // forward. A 64-bit size too large for qint64 turns negative and is refused here as well.
    if (size < headerSize || size > limit - offset)
        return std::nullopt;
    return Box{offset + headerSize, offset + size, header.mid(4, 4)};
}

// Looks at direct children only and returns the first of that type. A malformed box before it ends
// the search, since the next one could not be located.
std::optional<Box> child(QFile &file, const Box &parent, const QByteArray &type)
{
    for (qint64 at = parent.start; at < parent.end;) {
        const std::optional<Box> box = boxAt(file, at, parent.end);
        if (!box)
            return std::nullopt;
        if (box->type == type)
            return box;
        at = box->end;
    }
    return std::nullopt;
}

std::optional<Length> soundTrackLength(QFile &file, const Box &trak)
{
    const std::optional<Box> mdia = child(file, trak, "mdia");
    if (!mdia)
        return std::nullopt;
    const std::optional<Box> hdlr = child(file, *mdia, "hdlr");
    // The handler type follows 4 bytes of version and flags and 4 more bytes; "soun" marks an
    // audio track.
    if (!hdlr || !file.seek(hdlr->start + 8) || file.read(4) != "soun")
        return std::nullopt;
    const std::optional<Box> mdhd = child(file, *mdia, "mdhd");
    if (!mdhd || !file.seek(mdhd->start))
        return std::nullopt;
    const QByteArray head = file.read(36);
    if (head.isEmpty())
        return std::nullopt;
    quint64 duration = 0;
    quint32 timescale = 0;
    // Version 1 stores its two leading times and the duration in 64 bits, version 0 in 32, which
    // shifts the fields: the duration ends at byte 32 or at byte 20.
    if (head[0] == 1 && head.size() >= 32) {
        duration = qFromBigEndian<quint64>(head.constData() + 24);
        timescale = qFromBigEndian<quint32>(head.constData() + 20);
    } else if (head[0] == 0 && head.size() >= 20) {
        duration = qFromBigEndian<quint32>(head.constData() + 16);
        timescale = qFromBigEndian<quint32>(head.constData() + 12);
    } else {
        return std::nullopt;
    }
    // A 64-bit duration beyond qint64 would turn negative.
    if (timescale == 0 || duration > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return Length{qint64(duration), double(timescale)};
}

std::optional<Length> mp4Length(QFile &file)
{
    const Box whole{0, file.size(), {}};
    const std::optional<Box> moov = child(file, whole, "moov");
    if (!moov)
        return std::nullopt;
    for (qint64 at = moov->start; at < moov->end;) {
        const std::optional<Box> box = boxAt(file, at, moov->end);
        if (!box)
            break;
        // The first sound track with a readable length wins; other tracks, such as video, are
        // passed over.
        if (box->type == "trak")
            if (std::optional<Length> length = soundTrackLength(file, *box))
                return length;
        at = box->end;
    }
    return std::nullopt;
}

} // namespace

namespace AudioFileLength {

std::optional<Length> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return std::nullopt;
    if ((head.startsWith("RIFF") || head.startsWith("RF64")) && head.mid(8, 4) == "WAVE")
        return wavLength(file, head.startsWith("RF64"));
    // An MP4 file opens with a box, so its type comes after the 4 size bytes.
    if (head.mid(4, 4) == "ftyp")
        return mp4Length(file);
    return std::nullopt;
}

} // namespace AudioFileLength
