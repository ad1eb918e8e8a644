#pragma once

#include <QString>

#include <memory>
#include <span>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace AudioMixer {

// Reads one audio file of any format FFmpeg knows as 16 kHz mono float chunks of one second.
// Only local files are opened, and only by real audio/video demuxers: playlists, concat
// lists and image sequences are refused, as the files may come from outside.
class Mono16kReader
{
public:
    static constexpr int outRate = 16000;
    static constexpr int chunkFrames = 16000;

    // Nothing when the path is empty or missing, or the file holds no decodable audio.
    [[nodiscard]] static std::unique_ptr<Mono16kReader> open(const QString &path);
    ~Mono16kReader();
    Mono16kReader(const Mono16kReader &) = delete;
    Mono16kReader &operator=(const Mono16kReader &) = delete;

    // The next chunk: 16,000 samples, fewer for the last one, empty when nothing is left.
    // The view stays valid until the next call.
    [[nodiscard]] std::span<const float> next();

    // The demuxers a file may be opened with.
    [[nodiscard]] static const char *formatWhitelist();

private:
    Mono16kReader() = default;
    void pump(); // decodes one packet's worth into m_pending
    void drainDecoder();
    void convertFrame(const AVFrame *frame);
    void appendSilence(double seconds);
    void fillLost(double seconds); // silence for audio the file lost, within a total limit
    // Fills the time line up to a frame's timestamp, so lost frames keep their place.
    void keepTimeLine(const AVFrame *frame);
    void finishResampler();
    [[nodiscard]] bool ensureResampler(const AVFrame *frame);

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwrContext *m_swr = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    int m_stream = -1;
    int m_swrRate = 0;
    int m_swrFormat = -1;
    int m_swrChannels = 0;
    double m_nextTime = -1; // input seconds reached so far; below 0 until the first frame
    double m_decodedSeconds = 0;
    double m_lostSeconds = 0; // silence added for lost audio so far
    bool m_inputEOF = false;
    bool m_done = false;
    std::vector<float> m_pending; // converted samples not yet handed out
    std::size_t m_pendingStart = 0;
    std::vector<float> m_chunk;
};

} // namespace AudioMixer
