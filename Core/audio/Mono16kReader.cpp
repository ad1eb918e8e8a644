#include "Core/audio/Mono16kReader.h"

#include "Core/audio/FFmpegLibraries.h"
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using FFmpeg::av;

namespace AudioMixer {

namespace {

void quietLibraries()
{
    static const bool once = [] {
        av().av_log_set_level(AV_LOG_FATAL); // failures are reported through our own results
        return true;
    }();
    (void)once;
}

} // namespace

const char *Mono16kReader::formatWhitelist()
{
    return "wav,w64,aiff,caf,au,voc,flac,mp3,ogg,matroska,webm,mov,mp4,m4a,aac,ac3,eac3,dts,truehd,mlp,amr,"
           "amrnb,amrwb,ape,wv,tta,mpc,mpc8,dsf,gsm,asf,avi,flv,mpeg,mpegts,mpegvideo";
}

std::unique_ptr<Mono16kReader> Mono16kReader::open(const QString &path)
{
    if (path.isEmpty()) {
        return nullptr;
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        return nullptr;
    }
    quietLibraries();
    std::unique_ptr<Mono16kReader> reader(new Mono16kReader);

    AVDictionary *options = nullptr;
    av().av_dict_set(&options, "protocol_whitelist", "file", 0);
    av().av_dict_set(&options, "format_whitelist", formatWhitelist(), 0);
    // "file:" keeps a colon in the name from being read as a protocol.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    const int opened = av().avformat_open_input(&reader->m_format, url.constData(), nullptr, &options);
    av().av_dict_free(&options);
    if (opened < 0) {
        reader->m_format = nullptr;
        return nullptr;
    }
    if (av().avformat_find_stream_info(reader->m_format, nullptr) < 0) {
        return nullptr;
    }
    const AVCodec *decoder = nullptr;
    reader->m_stream = av().av_find_best_stream(reader->m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (reader->m_stream < 0 || !decoder) {
        return nullptr;
    }
    for (unsigned i = 0; i < reader->m_format->nb_streams; ++i) {
        if (int(i) != reader->m_stream) {
            reader->m_format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    const AVStream *stream = reader->m_format->streams[reader->m_stream];
    reader->m_codec = av().avcodec_alloc_context3(decoder);
    if (!reader->m_codec || av().avcodec_parameters_to_context(reader->m_codec, stream->codecpar) < 0) {
        return nullptr;
    }
    // Lets a decoder that trims its priming samples (mp3, AAC) move the first timestamp along,
    // so the trim is not taken for lost audio.
    reader->m_codec->pkt_timebase = stream->time_base;
    if (av().avcodec_open2(reader->m_codec, decoder, nullptr) < 0) {
        return nullptr;
    }
    reader->m_frame = av().av_frame_alloc();
    reader->m_packet = av().av_packet_alloc();
    if (!reader->m_frame || !reader->m_packet) {
        return nullptr;
    }
    reader->m_pending.reserve(std::size_t(chunkFrames) * 2);
    reader->m_chunk.reserve(std::size_t(chunkFrames));
    return reader;
}

Mono16kReader::~Mono16kReader()
{
    av().av_packet_free(&m_packet);
    av().av_frame_free(&m_frame);
    av().swr_free(&m_swr);
    av().avcodec_free_context(&m_codec);
    av().avformat_close_input(&m_format);
}

bool Mono16kReader::ensureResampler(const AVFrame *frame)
{
    const int channels = frame->ch_layout.nb_channels;
    if (m_swr && frame->sample_rate == m_swrRate && frame->format == m_swrFormat && channels == m_swrChannels) {
        return true;
    }
    // The stream changed shape mid-file: flush what the old resampler holds, then start anew.
    finishResampler();
    AVChannelLayout inLayout{}; // zeroed: the copy frees what the target held first
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av().av_channel_layout_check(&frame->ch_layout) == 0) {
        av().av_channel_layout_default(&inLayout, std::max(channels, 1));
    } else if (av().av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
        return false;
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    const int ret = av().swr_alloc_set_opts2(&m_swr,
        &mono,
        AV_SAMPLE_FMT_FLT,
        outRate,
        &inLayout,
        AVSampleFormat(frame->format),
        frame->sample_rate,
        0,
        nullptr);
    av().av_channel_layout_uninit(&inLayout);
    // Channels are averaged: a full-scale stereo track stays full scale instead of clipping.
    if (ret >= 0) {
        av().av_opt_set_double(m_swr, "rematrix_maxval", 1.0, 0);
    }
    if (ret < 0 || av().swr_init(m_swr) < 0) {
        av().swr_free(&m_swr);
        return false;
    }
    m_swrRate = frame->sample_rate;
    m_swrFormat = frame->format;
    m_swrChannels = channels;
    return true;
}

void Mono16kReader::appendSilence(double seconds)
{
    const auto samples = std::size_t(std::llround(std::max(seconds, 0.0) * outRate));
    m_pending.insert(m_pending.end(), samples, 0.0f);
}

void Mono16kReader::fillLost(double seconds)
{
    // Lost audio is filled from timestamps and durations the file states, so a crafted file
    // could ask for days of silence. The fill is held to ten minutes beyond the audio decoded.
    constexpr double spare = 600;
    const double room = std::max(spare + m_decodedSeconds - m_lostSeconds, 0.0);
    const double fill = std::clamp(seconds, 0.0, room);
    appendSilence(fill);
    m_lostSeconds += fill;
}

void Mono16kReader::keepTimeLine(const AVFrame *frame)
{
    // A frame lost to damage (skipped by the parser or refused by the decoder) shows as a
    // jump of the timestamps; the jump becomes silence. A hostile jump is capped.
    constexpr double tolerance = 0.02;
    constexpr double largestGap = 600;
    const double duration = double(frame->nb_samples) / frame->sample_rate;
    const int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
        if (m_nextTime >= 0)
            m_nextTime += duration;
        return;
    }
    const double time = double(stamp) * av_q2d(m_format->streams[m_stream]->time_base);
    if (m_nextTime >= 0 && time - m_nextTime > tolerance)
        fillLost(std::min(time - m_nextTime, largestGap));
    m_nextTime = std::max(m_nextTime, time) + duration;
}

void Mono16kReader::convertFrame(const AVFrame *frame)
{
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0) {
        return;
    }
    const double seconds = double(frame->nb_samples) / frame->sample_rate;
    keepTimeLine(frame);
    m_decodedSeconds += seconds;
    if (!ensureResampler(frame)) {
        // Keep the time line: an unconvertible frame becomes silence of its length.
        appendSilence(seconds);
        return;
    }
    const int capacity = av().swr_get_out_samples(m_swr, frame->nb_samples);
    if (capacity < 0) {
        appendSilence(seconds);
        return;
    }
    // A capacity of 0 is a frame too short to give a sample yet: the resampler keeps it
    // and hands it out with the next one, so it still goes in.
    const std::size_t at = m_pending.size();
    m_pending.resize(at + std::size_t(capacity));
    uint8_t *out[1] = {reinterpret_cast<uint8_t *>(m_pending.data() + at)};
    const int made
        = av().swr_convert(m_swr, out, capacity, const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    if (made < 0) {
        m_pending.resize(at);
        appendSilence(seconds);
        return;
    }
    m_pending.resize(at + std::size_t(made));
}

void Mono16kReader::finishResampler()
{
    if (!m_swr) {
        return;
    }
    for (;;) {
        const int capacity = std::max(av().swr_get_out_samples(m_swr, 0), 0) + 256;
        const std::size_t at = m_pending.size();
        m_pending.resize(at + std::size_t(capacity));
        uint8_t *out[1] = {reinterpret_cast<uint8_t *>(m_pending.data() + at)};
        const int made = av().swr_convert(m_swr, out, capacity, nullptr, 0);
        m_pending.resize(at + std::size_t(std::max(made, 0)));
        if (made <= 0) {
            break;
        }
    }
    av().swr_free(&m_swr);
}

void Mono16kReader::drainDecoder()
{
    for (;;) {
        const int ret = av().avcodec_receive_frame(m_codec, m_frame);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return;
        }
        if (ret < 0) {
            return; // a broken frame: the decoder goes on with the next packet
        }
        convertFrame(m_frame);
        av().av_frame_unref(m_frame);
    }
}

void Mono16kReader::pump()
{
    const int read = av().av_read_frame(m_format, m_packet);
    if (read < 0) {
        // End of file, or a read error that ends the track early; flush what is buffered.
        m_inputEOF = true;
        if (av().avcodec_send_packet(m_codec, nullptr) >= 0) {
            drainDecoder();
        }
        finishResampler();
        return;
    }
    if (m_packet->stream_index == m_stream) {
        const int sent = av().avcodec_send_packet(m_codec, m_packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            // A packet the decoder rejects still takes its time on the line.
            const AVRational tb = m_format->streams[m_stream]->time_base;
            if (m_packet->duration > 0) {
                const double seconds = double(m_packet->duration) * av_q2d(tb);
                fillLost(seconds);
                if (m_nextTime >= 0)
                    m_nextTime += seconds;
            }
        } else {
            drainDecoder();
        }
    }
    av().av_packet_unref(m_packet);
}

std::span<const float> Mono16kReader::next()
{
    m_chunk.clear();
    if (m_done) {
        return {};
    }
    while (m_pending.size() - m_pendingStart < std::size_t(chunkFrames) && !m_inputEOF) {
        pump();
    }
    const std::size_t available = m_pending.size() - m_pendingStart;
    const std::size_t take = std::min(available, std::size_t(chunkFrames));
    m_chunk.assign(m_pending.begin() + std::ptrdiff_t(m_pendingStart),
        m_pending.begin() + std::ptrdiff_t(m_pendingStart + take));
    m_pendingStart += take;
    // Move the rest to the front now and then, so m_pending stays about one chunk long; after
    // a long stretch of silence only once half of it has gone, so it is not moved chunk by chunk.
    if (m_pendingStart >= std::size_t(chunkFrames) && m_pendingStart * 2 >= m_pending.size()) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_pendingStart));
        m_pendingStart = 0;
    }
    if (m_inputEOF && m_pending.size() == m_pendingStart) {
        m_done = true;
    }
    return m_chunk;
}

} // namespace AudioMixer
