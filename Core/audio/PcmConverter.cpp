/*
 * Resamples and remixes PCM blocks through one FFmpeg resampler that lives across calls. A
 * conversion first has prepare match the resampler to both formats, then checks the input planes
 * against the stated frame count, and only then lets samples in. The resampler and the two
 * remembered formats belong together: the formats are set only once it is ready, and reset clears
 * all three. Samples held back from one block come out with a later one, unless a format change
 * drops them.
 */
#include "Core/audio/PcmConverter.h"

#include "Core/audio/FFmpegLibraries.h"
#include <cmath>

using FFmpeg::av;

namespace {

std::optional<AVSampleFormat> sampleFormat(const PcmFormat &f)
{
    if (f.bigEndian) {
        return std::nullopt;
    }
    // With one channel, planar and interleaved data are the same bytes, so mono takes the packed
    // format either way.
    const bool planar = !f.interleaved && f.channels > 1;
    if (f.isFloat && f.bitsPerChannel == 32) {
        return planar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
    }
    if (f.isFloat && f.bitsPerChannel == 64) {
        return planar ? AV_SAMPLE_FMT_DBLP : AV_SAMPLE_FMT_DBL;
    }
    if (!f.isFloat && f.bitsPerChannel == 16) {
        return planar ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
    }
    if (!f.isFloat && f.bitsPerChannel == 32) {
        return planar ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S32;
    }
    return std::nullopt;
}

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

PcmConverter::~PcmConverter()
{
    reset();
}

void PcmConverter::reset()
{
    // A recorder that never converted has nothing to free, and needs no libraries for it.
    if (m_swr)
        av().swr_free(&m_swr);
    m_from.reset();
    m_to.reset();
}

bool PcmConverter::canConvert(const PcmFormat &format)
{
    // The upper bound on the rate keeps its rounding to int in prepare within range.
    return format.isValid() && sampleFormat(format).has_value() && format.sampleRate <= 1.0e6;
}

bool PcmConverter::prepare(const PcmFormat &from, const PcmFormat &to)
{
    if (m_swr && m_from == from && m_to == to) {
        return true;
    }
    reset();
    if (!canConvert(from) || !canConvert(to)) {
        return false;
    }
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    av().av_channel_layout_default(&inLayout, from.channels);
    av().av_channel_layout_default(&outLayout, to.channels);
    const int ret = av().swr_alloc_set_opts2(&m_swr,
        &outLayout,
        *sampleFormat(to),
        int(std::lround(to.sampleRate)),
        &inLayout,
        *sampleFormat(from),
        int(std::lround(from.sampleRate)),
        0,
        nullptr);
    av().av_channel_layout_uninit(&inLayout);
    av().av_channel_layout_uninit(&outLayout);
    // The option has to be set before swr_init, which builds the mixing matrix with it.
    if (ret >= 0) {
        av().av_opt_set_double(m_swr, "rematrix_maxval", 1.0, 0); // down-mixes average instead of clipping
    }
    if (ret < 0 || av().swr_init(m_swr) < 0) {
        av().swr_free(&m_swr);
        return false;
    }
    m_from = from;
    m_to = to;
    return true;
}

PcmConverter::Result PcmConverter::convert(const PcmBuffer &buffer, const PcmFormat &to)
{
    Result result;
    if (!prepare(buffer.format, to)) {
        return result;
    }
    const PcmFormat &from = buffer.format;
    const std::size_t inPlanes = from.interleaved ? 1 : std::size_t(from.channels);
    // 480 frames of 16-bit stereo need 1920 bytes in one interleaved plane, or 960 in each of two
    // planes. A shorter plane would be read past its end, so it ends the call as failed, without
    // an error text.
    const qint64 planeBytes = buffer.frameLength * (from.interleaved ? from.bytesPerFrame() : from.bytesPerSample());
    if (buffer.planes.size() < inPlanes) {
        return result;
    }
    std::vector<const uint8_t *> in(inPlanes);
    for (std::size_t p = 0; p < inPlanes; ++p) {
        if (buffer.planes[p].size() < planeBytes) {
            return result;
        }
        in[p] = reinterpret_cast<const uint8_t *>(buffer.planes[p].constData());
    }

    // Room for the rate change plus 1024 frames for samples held back earlier: 480 frames from
    // 48000 to 16000 Hz give 160 + 1024 = 1184.
    const qint64 capacity = qint64(to.sampleRate / from.sampleRate * double(buffer.frameLength)) + 1024;
    const std::size_t outPlanes = to.interleaved ? 1 : std::size_t(to.channels);
    const qint64 outPlaneBytes = capacity * (to.interleaved ? to.bytesPerFrame() : to.bytesPerSample());
    PcmBuffer out;
    out.format = to;
    std::vector<uint8_t *> outPtr(outPlanes);
    for (std::size_t p = 0; p < outPlanes; ++p) {
        out.planes.emplace_back(outPlaneBytes, Qt::Uninitialized);
        outPtr[p] = reinterpret_cast<uint8_t *>(out.planes.back().data());
    }
    const int frames = av().swr_convert(m_swr, outPtr.data(), int(capacity), in.data(), int(buffer.frameLength));
    if (frames < 0) {
        result.error = avErrorText(frames);
        return result;
    }
    // The resampler has still taken the input in, so sending the same buffer again would double
    // it.
    if (frames == 0) {
        result.status = Status::nothing;
        return result;
    }
    const qint64 used = qint64(frames) * (to.interleaved ? to.bytesPerFrame() : to.bytesPerSample());
    for (QByteArray &plane : out.planes) {
        plane.truncate(used);
    }
    out.frameLength = frames;
    result.status = Status::converted;
    result.buffer = std::move(out);
    return result;
}
