/*
 * Checks how MediaAudio tells videos from other files and how it extracts their sound into an
 * audio file. The films are made on the spot by the ffmpeg tool from generated pictures and tones,
 * so the tests need that tool on the path but no sample files. Extraction is a coroutine that the
 * tests wait for, and it yields either the path of the new file or an error. After a refusal the
 * cache folder has to be empty.
 */
#include "Core/audio/MediaAudio.h"

#include "tests/audio/AudioTestKit.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

class MediaAudioTest : public NorvaneTest
{
protected:
    // A file made by the ffmpeg tool from lavfi sources.
    QString make(const QString &name, const QStringList &inputs, const QStringList &codecs)
    {
        const QString path = tempPath(name);
        QStringList arguments
            = {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
        // FFmpeg applies options to the file named after them, so each source repeats its format,
        // and the codecs come after the inputs and just before the output path.
        for (const QString &input : inputs)
            arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << input;
        arguments << QStringLiteral("-shortest") << codecs << path;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        // A failure is recorded but does not end the test, since gtest's ASSERT macros cannot be
        // used in a function that returns a value; the path is returned even if no film was made.
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }
    QStringList cached() const
    {
        // A folder that does not exist gives an empty list as well.
        return QDir(
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Norvane/media"))
            .entryList(QDir::Files);
    }
};

TEST_F(MediaAudioTest, VideosAreKnownByContentElseByExtensionInAnyCase)
{
    // Nothing can be read from this content, so the answer has to come from the extension, here in
    // mixed case.
    writeFile(tempPath(QStringLiteral("clip.MOV")), "unreadable");
    writeFile(tempPath(QStringLiteral("clip.WebM")), "unreadable");
    writeFile(tempPath(QStringLiteral("voce.mp3")), "unreadable");
    EXPECT_TRUE(MediaAudio::isVideo(tempPath(QStringLiteral("clip.MOV"))));
    EXPECT_TRUE(MediaAudio::isVideo(tempPath(QStringLiteral("clip.WebM"))));
    EXPECT_FALSE(MediaAudio::isVideo(tempPath(QStringLiteral("voce.mp3"))));

    const QString film = make(QStringLiteral("film.mp4"),
        {QStringLiteral("color=c=black:s=64x64:d=1"), QStringLiteral("sine=frequency=440:duration=1")},
        {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac")});
    // The same film with no extension leaves only the content to go by.
    const QString unnamed = tempPath(QStringLiteral("senza-estensione"));
    ASSERT_TRUE(QFile::copy(film, unnamed));
    EXPECT_TRUE(MediaAudio::isVideo(unnamed));
}

TEST_F(MediaAudioTest, TheSoundTrackIsExtractedAndAFilmWithoutOneRefused)
{
    const QString film = make(QStringLiteral("film.mkv"),
        {QStringLiteral("color=c=black:s=64x64:d=2"), QStringLiteral("sine=frequency=440:duration=2")},
        {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
    const auto extracted = QCoro::waitFor(MediaAudio::extractAudioTrack(film));
    ASSERT_TRUE(extracted.has_value()) << extracted.error().localizedDescription.toStdString();
    EXPECT_TRUE(extracted->endsWith(u".m4a"));
    const std::vector<float> samples = AudioTestKit::readMono16k(*extracted);
    // Two seconds are 32000 samples at 16 kHz; the tolerance of 0.15 s allows 2400 more or fewer,
    // as lossy codecs may pad or trim the ends.
    EXPECT_NEAR(double(samples.size()) / 16000, 2.0, 0.15);
    // An eighth is 0.125, so the limit of 0.1 leaves some room for the loss from encoding twice.
    EXPECT_GT(AudioTestKit::toneAmplitude(samples, 16000, 440), 0.1); // lavfi's sine is at 1/8
    // Removed so that it cannot count in the check of the cache at the end, which is about the
    // refused film.
    QFile::remove(*extracted);

    const QString silent = make(QStringLiteral("muto.mp4"),
        {QStringLiteral("color=c=black:s=64x64:d=1")},
        {QStringLiteral("-c:v"), QStringLiteral("mpeg4")});
    const auto refused = QCoro::waitFor(MediaAudio::extractAudioTrack(silent));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
        AudioError::norvane(10, QStringLiteral("Impossibile estrarre l'audio da questo video.")));
    EXPECT_TRUE(cached().isEmpty());
}

TEST_F(MediaAudioTest, APlaylistDressedAsAFilmIsNeverFollowed)
{
    // A playlist that would make FFmpeg read another local file.
    AudioTestKit::writeToneWav(tempPath(QStringLiteral("segreto.wav")), PcmFormat::int16(16000, 1), 1, 440, 0.5);
    // Two playlist formats, HLS and FFmpeg's concat script, each under a video extension and
    // naming the tone by a relative path.
    writeFile(tempPath(QStringLiteral("talk.mov")),
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nsegreto.wav\n#EXT-X-ENDLIST\n");
    writeFile(tempPath(QStringLiteral("list.mp4")), "ffconcat version 1.0\nfile segreto.wav\n");
    for (const char *name : {"talk.mov", "list.mp4"}) {
        const auto result = QCoro::waitFor(MediaAudio::extractAudioTrack(tempPath(QString::fromUtf8(name))));
        EXPECT_FALSE(result.has_value()) << name;
    }
    EXPECT_TRUE(cached().isEmpty());
}

} // namespace
