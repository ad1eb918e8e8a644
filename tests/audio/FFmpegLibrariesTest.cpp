/*
 * Checks the table of FFmpeg functions that is filled by opening the shared libraries at run time.
 * One test calls through the shared table from av(); the other passes open() a set of library
 * names in which some do not exist and checks what the resulting table does. A function whose
 * library is missing can still be called and returns a failure value, while the log, captured
 * through a sink, tells which libraries were not found.
 */
#include "Core/audio/FFmpegLibraries.h"

#include "Core/base/Log.h"
#include "tests/support/TestEnv.h"

#include <QStringList>

class FFmpegLibrariesTest : public NorvaneTest
{
};

TEST_F(FFmpegLibrariesTest, TheLibrariesBuiltAgainstOpenAtTheFirstCall)
{
    const FFmpeg::Api &api = FFmpeg::av();
    // Equal addresses show that av() hands out one shared table, not a new one per call.
    EXPECT_EQ(&api, &FFmpeg::av());
    AVFrame *frame = api.av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    api.av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    EXPECT_EQ(api.av_strerror(AVERROR(EIO), text, sizeof text), 0);
    EXPECT_STRNE(text, "");
}

// An installation without them: nothing crashes, every call fails as FFmpeg's own fail, and the
// log names what is missing.
TEST_F(FFmpegLibrariesTest, FunctionsOfALibraryThatCannotBeOpenedFail)
{
    QStringList lines;
    // The sink writes to the local list by reference, so it is taken out again right after open(),
    // before the list can go out of scope.
    Log::setSinkForTests([&lines](Log::Area, const QString &text) { lines.append(text); });
    FFmpeg::Libraries libraries = FFmpeg::Libraries::builtAgainst();
    libraries.avformat = u"libnorvane-absent-avformat.so.1"_qs;
    libraries.swresample = u"libnorvane-absent-swresample.so.1"_qs;
    const FFmpeg::Api api = FFmpeg::open(libraries);
    Log::setSinkForTests({});

    AVFormatContext *format = nullptr;
    // AVERROR codes are negative, so code that checks for a result below zero takes its usual
    // failure path.
    EXPECT_EQ(api.avformat_open_input(&format, "file:/nothing.wav", nullptr, nullptr), AVERROR(ENOSYS));
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(api.avformat_alloc_output_context2(&format, nullptr, "ipod", "out.m4a"), AVERROR(ENOSYS));
    SwrContext *resampler = nullptr;
    EXPECT_EQ(api.swr_alloc_set_opts2(&resampler,
                  nullptr,
                  AV_SAMPLE_FMT_S16,
                  16000,
                  nullptr,
                  AV_SAMPLE_FMT_S16,
                  16000,
                  0,
                  nullptr),
        AVERROR(ENOSYS));
    api.swr_free(&resampler);
    EXPECT_EQ(resampler, nullptr);
    // The libraries that did open still work.
    AVPacket *packet = api.av_packet_alloc();
    ASSERT_NE(packet, nullptr);
    api.av_packet_free(&packet);

    // Two libraries are missing but one line is logged, and it names both.
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(u"libnorvane-absent-avformat"_qs)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u"libnorvane-absent-swresample"_qs)) << lines[0].toStdString();

    // Without its utilities not even the error text comes from FFmpeg: it says what is missing.
    libraries.avutil = u"libnorvane-absent-avutil.so.1"_qs;
    const FFmpeg::Api bare = FFmpeg::open(libraries);
    EXPECT_EQ(bare.av_frame_alloc(), nullptr);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The call reports failure yet still fills the buffer, so a caller that ignores the result has
    // text to show.
    EXPECT_EQ(bare.av_strerror(AVERROR(EIO), text, sizeof text), AVERROR(ENOSYS));
    EXPECT_STREQ(text, "FFmpeg's libraries could not be loaded");
}
