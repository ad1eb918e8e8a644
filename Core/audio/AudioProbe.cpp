/*
 * Reads the duration and sample rate that a local file states for its best audio stream, and turns
 * them into a frame count. The demuxer context lives only within the one call: it is opened with
 * restricted protocols and formats, queried, and closed on the way out.
 */
#include "Core/audio/AudioProbe.h"

#include "Core/audio/FFmpegLibraries.h"
#include "Core/audio/Mono16kReader.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

using FFmpeg::av;

namespace AudioProbe {

std::optional<Length> length(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    av().av_log_set_level(AV_LOG_FATAL);
    AVFormatContext *format = nullptr;
    AVDictionary *options = nullptr;
    av().av_dict_set(&options, "protocol_whitelist", "file", 0);
    av().av_dict_set(&options, "format_whitelist", AudioMixer::Mono16kReader::formatWhitelist(), 0);
    // The explicit scheme keeps a colon in the path from being taken for a protocol name.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    const int opened = av().avformat_open_input(&format, url.constData(), nullptr, &options);
    // FFmpeg leaves unused entries in the dictionary, so it is freed on both outcomes. A failed
    // open has already freed the context.
    av().av_dict_free(&options);
    if (opened < 0)
        return std::nullopt;
    std::optional<Length> result;
    if (av().avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVStream *stream = format->streams[index];
            const int rate = stream->codecpar->sample_rate;
            // Negative means unknown. The stream's own duration comes first: 160,000 ticks of
            // 1/16,000 s are 10 s. The container's duration is the fallback.
            double seconds = -1;
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                seconds = double(stream->duration) * av_q2d(stream->time_base);
            else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
                seconds = double(format->duration) / AV_TIME_BASE;
            if (rate > 0 && seconds >= 0)
                result = Length{qint64(std::llround(seconds * rate)), double(rate)};
        }
    }
    av().avformat_close_input(&format);
    return result;
}

} // namespace AudioProbe
