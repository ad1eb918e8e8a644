/*
 * Encodes an audio file to mono AAC in an M4A file. compress hands the blocking compressNow to a
 * worker thread, which reserves the destination, encodes into a side file and renames that over
 * the target, so a failed run leaves an earlier destination untouched. Encoding must be used in
 * the order openSource, openDestination, transfer, because the resampler takes its output layout
 * from the opened encoder. Samples pass from decoder to resampler to queue to encoder to muxer,
 * and at the end of the source the stages are emptied in that same order.
 */
#include "Core/audio/AudioCompressor.h"

#include "Core/audio/FFmpegLibraries.h"
#include "Core/audio/Mono16kReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

using FFmpeg::av;

namespace AudioCompressor {

namespace {

QString avText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av().av_strerror(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(buffer);
}

// Destinations being encoded now. A second run for the same file would remove the first one's
// side file under it; it waits instead.
class DestinationGuard
{
public:
    explicit DestinationGuard(QString path)
        : m_path(std::move(path))
    {
        std::unique_lock lock(s_mutex);
        // Paths are compared as text, so callers must pass one spelling per file; compressNow
        // passes the absolute path. The waiting run blocks its thread and afterwards encodes again
        // in full.
        s_freed.wait(lock, [&] { return !s_busy.contains(m_path); });
        s_busy.insert(m_path);
    }
    ~DestinationGuard()
    {
        {
            const std::lock_guard lock(s_mutex);
            s_busy.erase(m_path);
        }
        // Wakes all waiters, because they may wait for different paths and a single wake-up could
        // reach one whose path is still busy. The lock is already released, so they can take it at
        // once.
        s_freed.notify_all();
    }
    DestinationGuard(const DestinationGuard &) = delete;
    DestinationGuard &operator=(const DestinationGuard &) = delete;

private:
    QString m_path;
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_freed;
    static inline std::set<QString> s_busy;
};

// One encoding: the source's decoder, the resampler to 16 kHz mono planar float, a queue of
// samples cut into the encoder's frames, the AAC encoder and the MPEG-4 audio muxer.
class Encoding
{
public:
    // Also runs after an open that stopped halfway: the members start as null, which the FFmpeg
    // free functions accept.
    ~Encoding()
    {
        av().av_freep(&m_scratch);
        av().av_audio_fifo_free(m_fifo);
        av().av_frame_free(&m_inFrame);
        av().av_frame_free(&m_outFrame);
        av().av_packet_free(&m_packet);
        av().swr_free(&m_swr);
        av().avcodec_free_context(&m_decoder);
        av().avcodec_free_context(&m_encoder);
        if (m_out) {
            // avformat_free_context does not close the file. The pointer is still set here only if
            // transfer did not reach its own close.
            if (m_out->pb)
                av().avio_closep(&m_out->pb);
            av().avformat_free_context(m_out);
        }
        av().avformat_close_input(&m_in);
    }

    std::expected<void, Failure> openSource(const QString &source)
    {
        // A FIFO or a device would block the worker on its first read, for ever.
        if (!QFileInfo(source).isFile())
            return std::unexpected(Failure{Failure::Kind::source,
                QCoreApplication::translate("AudioCompressor", "il file audio non è un file normale")});
        // Limits the input to local files and to the formats the reader lists; another format is
        // reported as a source failure.
        AVDictionary *options = nullptr;
        av().av_dict_set(&options, "protocol_whitelist", "file", 0);
        av().av_dict_set(&options, "format_whitelist", AudioMixer::Mono16kReader::formatWhitelist(), 0);
        // "file:" keeps a colon in the name from being read as a protocol.
        const QByteArray url = "file:" + QFile::encodeName(QFileInfo(source).absoluteFilePath());
        int ret = av().avformat_open_input(&m_in, url.constData(), nullptr, &options);
        // The open leaves the options it did not use in the dictionary, so it is freed on success
        // and on failure alike.
        av().av_dict_free(&options);
        if (ret < 0) {
            m_in = nullptr;
            return std::unexpected(Failure{Failure::Kind::source, avText(ret)});
        }
        // Reads some packets ahead to fill in stream parameters that the file's header may lack.
        ret = av().avformat_find_stream_info(m_in, nullptr);
        if (ret < 0)
            return std::unexpected(Failure{Failure::Kind::source, avText(ret)});
        const AVCodec *decoder = nullptr;
        m_stream = av().av_find_best_stream(m_in, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        // Told apart from the other errors so that the user reads that the file has no audio,
        // instead of FFmpeg's text.
        if (m_stream == AVERROR_STREAM_NOT_FOUND)
            return std::unexpected(Failure{Failure::Kind::noAudioTrack, {}});
        if (m_stream < 0 || !decoder)
            return std::unexpected(
                Failure{Failure::Kind::source, avText(m_stream < 0 ? m_stream : AVERROR_DECODER_NOT_FOUND)});
        // Lets the demuxer drop the other streams, such as a video track or a cover picture,
        // early. transfer still compares the stream index, as discarding does not promise that
        // none of their packets arrive.
        for (unsigned i = 0; i < m_in->nb_streams; ++i) {
            if (int(i) != m_stream)
                m_in->streams[i]->discard = AVDISCARD_ALL;
        }
        const AVStream *stream = m_in->streams[m_stream];
        m_decoder = av().avcodec_alloc_context3(decoder);
        if (!m_decoder)
            return writerFailed(AVERROR(ENOMEM));
        ret = av().avcodec_parameters_to_context(m_decoder, stream->codecpar);
        if (ret < 0)
            return std::unexpected(Failure{Failure::Kind::source, avText(ret)});
        // Packet timestamps count in the stream's own unit, which the decoder cannot learn from
        // the codec parameters.
        m_decoder->pkt_timebase = stream->time_base;
        ret = av().avcodec_open2(m_decoder, decoder, nullptr);
        if (ret < 0)
            return std::unexpected(Failure{Failure::Kind::source, avText(ret)});
        return {};
    }

    std::expected<void, Failure> openDestination(const QString &side)
    {
        // The format is named outright, since the side file's ".part" ending gives FFmpeg nothing
        // to guess it from.
        int ret = av().avformat_alloc_output_context2(&m_out, nullptr, "ipod", nullptr); // the M4A brand
        if (ret < 0 || !m_out)
            return writerFailed(ret);
        const AVCodec *aac = av().avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return writerFailed(AVERROR_ENCODER_NOT_FOUND);
        m_encoder = av().avcodec_alloc_context3(aac);
        if (!m_encoder)
            return writerFailed(AVERROR(ENOMEM));
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = sampleRate;
        m_encoder->bit_rate = bitRate;
        // One tick is one sample, so a frame's timestamp is simply the number of samples before
        // it.
        m_encoder->time_base = AVRational{1, sampleRate};
        av().av_channel_layout_default(&m_encoder->ch_layout, channels);
        // Such a container keeps the codec configuration once in its header instead of in the
        // packets. The flag has to be set before the encoder is opened, which is when that
        // configuration is produced.
        if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ret = av().avcodec_open2(m_encoder, aac, nullptr);
        if (ret < 0)
            return writerFailed(ret);
        AVStream *stream = av().avformat_new_stream(m_out, nullptr);
        if (!stream)
            return writerFailed(AVERROR(ENOMEM));
        stream->time_base = m_encoder->time_base;
        // Copied after avcodec_open2, so that the configuration data made there reaches the
        // header.
        ret = av().avcodec_parameters_from_context(stream->codecpar, m_encoder);
        if (ret < 0)
            return writerFailed(ret);

        AVDictionary *options = nullptr;
        av().av_dict_set(&options, "protocol_whitelist", "file", 0);
        const QByteArray url = "file:" + QFile::encodeName(side);
        ret = av().avio_open2(&m_out->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
        av().av_dict_free(&options);
        if (ret < 0)
            return writerFailed(ret);
        ret = av().avformat_write_header(m_out, nullptr);
        if (ret < 0)
            return writerFailed(ret);

        // Room for four encoder frames, 4096 samples for a frame size of 1024. This is a starting
        // size: the queue grows when a write needs more.
        m_fifo = av().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, std::max(m_encoder->frame_size, 1024) * 4);
        m_inFrame = av().av_frame_alloc();
        m_outFrame = av().av_frame_alloc();
        m_packet = av().av_packet_alloc();
        if (!m_fifo || !m_inFrame || !m_outFrame || !m_packet)
            return writerFailed(AVERROR(ENOMEM));
        return {};
    }

    // Decodes the whole source, packet by packet, and encodes as it goes.
    std::expected<void, Failure> transfer()
    {
        for (;;) {
            const int read = av().av_read_frame(m_in, m_packet);
            if (read == AVERROR_EOF)
                break;
            // A read error ends the run with a failure, so a source that breaks off midway does
            // not yield a short copy that looks complete.
            if (read < 0)
                return writerFailed(read);
            if (m_packet->stream_index == m_stream) {
                const int sent = av().avcodec_send_packet(m_decoder, m_packet);
                // Released before draining, because sendFrame uses the same m_packet for the
                // encoder's output.
                av().av_packet_unref(m_packet);
                // A packet the decoder refuses is skipped, as a player would.
                if (sent >= 0 || sent == AVERROR(EAGAIN)) {
                    if (auto drained = drainDecoder(); !drained)
                        return drained;
                }
            } else {
                av().av_packet_unref(m_packet);
            }
        }
        // A null packet makes the decoder give out the frames it holds back. From here each stage
        // is emptied before the next: decoder, resampler, queue, encoder. In another order the
        // last samples would arrive at a stage already closed.
        av().avcodec_send_packet(m_decoder, nullptr);
        if (auto drained = drainDecoder(); !drained)
            return drained;
        if (auto flushed = flushResampler(); !flushed)
            return flushed;
        if (auto encoded = encodeQueued(true); !encoded)
            return encoded;
        // A null frame ends the encoder's input and fetches its delayed packets, which must be
        // written before the trailer.
        if (auto sent = sendFrame(nullptr); !sent)
            return sent;
        int ret = av().av_write_trailer(m_out);
        if (ret < 0)
            return writerFailed(ret);
        // Writes are buffered, so a failed one may not show in the return value of the call that
        // caused it; the error stays recorded in the I/O context.
        if (m_out->pb->error < 0)
            return writerFailed(m_out->pb->error);
        // Closing writes out what is still buffered, so a full disk may show up only now. It also
        // nulls the pointer, which keeps the destructor from closing again.
        ret = av().avio_closep(&m_out->pb);
        if (ret < 0)
            return writerFailed(ret);
        return {};
    }

private:
    static std::unexpected<Failure> writerFailed(int code)
    {
        // Some callers get here with a code that is not negative, such as a null context without
        // an error. The text is then empty and Failure::message supplies a general sentence.
        return std::unexpected(Failure{Failure::Kind::writerFailed, code < 0 ? avText(code) : QString()});
    }

    std::expected<void, Failure> drainDecoder()
    {
        for (;;) {
            const int ret = av().avcodec_receive_frame(m_decoder, m_inFrame);
            // EAGAIN means the decoder wants another packet, AVERROR_EOF that it is empty after
            // the null packet. Both end the loop normally.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return {};
            if (ret < 0)
                return writerFailed(ret);
            auto converted = convert(m_inFrame);
            // Released before the result is looked at, so that the early return does not keep the
            // frame's buffers.
            av().av_frame_unref(m_inFrame);
            if (!converted)
                return converted;
            // Encoding after each decoded frame keeps less than one encoder frame in the queue,
            // whatever the length of the source.
            if (auto encoded = encodeQueued(false); !encoded)
                return encoded;
        }
    }

    std::expected<void, Failure> ensureResampler(const AVFrame *frame)
    {
        const int inChannels = frame->ch_layout.nb_channels;
        // The resampler is built from the first decoded frame and kept while rate, sample format
        // and channel count stay the same. When one of them changes midway, the old resampler is
        // emptied into the queue first, so its tail comes before the new samples.
        if (m_swr && frame->sample_rate == m_swrRate && frame->format == m_swrFormat && inChannels == m_swrChannels)
            return {};
        if (auto flushed = flushResampler(); !flushed)
            return flushed;
        AVChannelLayout inLayout{}; // zeroed: the copy frees what the target held first
        // Some sources give a channel count without saying which channels they are. The default
        // layout for that count, stereo for 2, gives the downmix something to work from.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av().av_channel_layout_check(&frame->ch_layout) == 0)
            av().av_channel_layout_default(&inLayout, std::max(inChannels, 1));
        else if (av().av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
            return writerFailed(AVERROR(ENOMEM));
        int ret = av().swr_alloc_set_opts2(&m_swr,
            &m_encoder->ch_layout,
            AV_SAMPLE_FMT_FLTP,
            sampleRate,
            &inLayout,
            AVSampleFormat(frame->format),
            frame->sample_rate,
            0,
            nullptr);
        av().av_channel_layout_uninit(&inLayout);
        // Channels are averaged, so a full-scale stereo source does not clip.
        if (ret >= 0)
            av().av_opt_set_double(m_swr, "rematrix_maxval", 1.0, 0);
        // The mixing matrix is computed here, so the limit must already be set. Two channels at
        // 1.0 then mix to 0.5 + 0.5 = 1.0; float output is otherwise not scaled down and could
        // exceed full scale.
        if (ret >= 0)
            ret = av().swr_init(m_swr);
        if (ret < 0) {
            // Nulls m_swr, so that a set pointer always means an initialised resampler.
            av().swr_free(&m_swr);
            return writerFailed(ret);
        }
        m_swrRate = frame->sample_rate;
        m_swrFormat = frame->format;
        m_swrChannels = inChannels;
        return {};
    }

    std::expected<void, Failure> convert(const AVFrame *frame)
    {
        if (frame->nb_samples <= 0 || frame->sample_rate <= 0)
            return {};
        if (auto ready = ensureResampler(frame); !ready)
            return ready;
        // Uses extended_data because planar audio of more than 8 channels has more planes than the
        // frame's data array can point to.
        return resample(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    }

    std::expected<void, Failure> resample(const uint8_t **input, int samples)
    {
        // An upper bound that includes samples still held in the resampler. From 48 kHz to 16 kHz,
        // 1024 samples come out as about 341. Null input with 0 samples asks for the held ones
        // alone, which is how flushResampler calls this.
        const int capacity = av().swr_get_out_samples(m_swr, samples);
        if (capacity < 0)
            return writerFailed(capacity);
        if (capacity == 0)
            return {};
        // The buffer is kept between calls and only grows. It is a single plane, which suffices
        // for mono.
        if (m_scratchCapacity < capacity) {
            av().av_freep(&m_scratch);
            if (av().av_samples_alloc(&m_scratch, nullptr, channels, capacity, AV_SAMPLE_FMT_FLTP, 0) < 0)
                return writerFailed(AVERROR(ENOMEM));
            m_scratchCapacity = capacity;
        }
        uint8_t *out[1] = {m_scratch};
        const int made = av().swr_convert(m_swr, out, capacity, input, samples);
        if (made < 0)
            return writerFailed(made);
        // An error code is negative and so also less than made; one comparison catches both a
        // failure and a short write.
        if (made > 0 && av().av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(out), made) < made)
            return writerFailed(AVERROR(ENOMEM));
        return {};
    }

    std::expected<void, Failure> flushResampler()
    {
        if (!m_swr)
            return {};
        for (;;) {
            const int before = av().av_audio_fifo_size(m_fifo);
            if (auto drained = resample(nullptr, 0); !drained)
                return drained;
            // resample does not report how much it made, so a queue that stopped growing is the
            // sign that the resampler is empty.
            if (av().av_audio_fifo_size(m_fifo) == before)
                break;
        }
        av().swr_free(&m_swr);
        // Whole frames only: more samples may follow from a newly built resampler, and a short
        // frame is allowed only as the very last one.
        return encodeQueued(false);
    }

    // Encodes every whole frame queued; with `last`, the remainder as a short last frame.
    std::expected<void, Failure> encodeQueued(bool last)
    {
        const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
        // With 2500 samples queued and frames of 1024, two frames go out and 452 samples stay.
        // With last set they follow as a third, short frame; the timestamps are 0, 1024 and 2048.
        while (av().av_audio_fifo_size(m_fifo) >= frameSize || (last && av().av_audio_fifo_size(m_fifo) > 0)) {
            const int samples = std::min(av().av_audio_fifo_size(m_fifo), frameSize);
            // The encoder may still hold the previous frame's buffer, so each frame gets a new one
            // instead of being overwritten. The release also clears the fields, which is why they
            // are set again each time.
            av().av_frame_unref(m_outFrame);
            m_outFrame->nb_samples = samples;
            m_outFrame->format = AV_SAMPLE_FMT_FLTP;
            m_outFrame->sample_rate = sampleRate;
            if (av().av_channel_layout_copy(&m_outFrame->ch_layout, &m_encoder->ch_layout) < 0
                || av().av_frame_get_buffer(m_outFrame, 0) < 0)
                return writerFailed(AVERROR(ENOMEM));
            if (av().av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_outFrame->data), samples) < samples)
                return writerFailed(AVERROR_BUG);
            m_outFrame->pts = m_samplesOut;
            m_samplesOut += samples;
            if (auto sent = sendFrame(m_outFrame); !sent)
                return sent;
        }
        return {};
    }

    std::expected<void, Failure> sendFrame(const AVFrame *frame)
    {
        int ret = av().avcodec_send_frame(m_encoder, frame);
        if (ret < 0)
            return writerFailed(ret);
        // Fetches packets until the encoder has no more, so that it can accept the next frame.
        // After a null frame the loop ends with AVERROR_EOF instead of EAGAIN.
        for (;;) {
            ret = av().avcodec_receive_packet(m_encoder, m_packet);
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return {};
            if (ret < 0)
                return writerFailed(ret);
            m_packet->stream_index = 0;
            // The muxer may have chosen another time base for the stream while writing the header,
            // so the encoder's ticks are converted.
            av().av_packet_rescale_ts(m_packet, m_encoder->time_base, m_out->streams[0]->time_base);
            ret = av().av_write_frame(m_out, m_packet);
            // av_write_frame leaves the packet with the caller, so it is released here, also when
            // the write failed.
            av().av_packet_unref(m_packet);
            if (ret < 0)
                return writerFailed(ret);
            // Stops at the first recorded write error instead of encoding the rest of a long
            // recording for nothing.
            if (m_out->pb->error < 0)
                return writerFailed(m_out->pb->error);
        }
    }

    AVFormatContext *m_in = nullptr;
    AVFormatContext *m_out = nullptr;
    AVCodecContext *m_decoder = nullptr;
    AVCodecContext *m_encoder = nullptr;
    SwrContext *m_swr = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    AVFrame *m_inFrame = nullptr;
    AVFrame *m_outFrame = nullptr;
    // Carries source packets and encoded packets in turn, so it must be released before it changes
    // roles.
    AVPacket *m_packet = nullptr;
    uint8_t *m_scratch = nullptr;
    int m_scratchCapacity = 0;
    // Index of the chosen audio stream. After a failed search it holds FFmpeg's negative error
    // code.
    int m_stream = -1;
    // This and the next two fields describe the input m_swr was built for and count only while
    // m_swr is set.
    int m_swrRate = 0;
    int m_swrFormat = -1;
    int m_swrChannels = 0;
    int64_t m_samplesOut = 0;
};

} // namespace

QString Failure::message() const
{
    switch (kind) {
    case Kind::noAudioTrack:
        return tr("Il file non contiene audio.");
    case Kind::writerFailed:
        return text.isEmpty() ? tr("Compressione non riuscita.") : text;
    case Kind::source:
    case Kind::fileSystem:
        break;
    }
    return text;
}

QString sideFile(const QString &destination)
{
    // In the destination's own folder, so the final rename stays within one file system.
    return destination + QStringLiteral(".part");
}

std::expected<void, Failure> compressNow(const QString &source, const QString &destination)
{
    // Applies to the whole process, not just to this run.
    av().av_log_set_level(AV_LOG_FATAL); // failures are reported through our own results
    const QString target = QFileInfo(destination).absoluteFilePath();
    // Declared before the encoder, so it is released last: a waiting run starts after the side
    // file has been renamed or removed.
    const DestinationGuard guard(target);
    const QString side = sideFile(target);

    auto encoding = std::make_unique<Encoding>();
    if (auto opened = encoding->openSource(source); !opened)
        return opened;
    // A side file left by an interrupted run goes first.
    QFile::remove(side);
    std::expected<void, Failure> done = encoding->openDestination(side);
    if (done)
        done = encoding->transfer();
    // Must come before the remove or the rename, so that neither acts on a file still open for
    // writing.
    encoding.reset(); // closes the side file
    if (!done) {
        QFile::remove(side);
        return done;
    }
    // rename() replaces an existing destination in one step.
    if (std::rename(QFile::encodeName(side).constData(), QFile::encodeName(target).constData()) != 0) {
        // Saved at once, since removing the side file may change errno.
        const int error = errno;
        QFile::remove(side);
        return std::unexpected(Failure{Failure::Kind::fileSystem, QString::fromLocal8Bit(std::strerror(error))});
    }
    return {};
}

QCoro::Task<std::expected<void, Failure>> compress(QString source, QString destination)
{
    // The lambda owns copies of both paths, so they stay valid on the worker thread while the
    // coroutine is suspended.
    QFuture<std::expected<void, Failure>> running
        = QtConcurrent::run([source, destination] { return compressNow(source, destination); });
    co_return co_await running;
}

} // namespace AudioCompressor
