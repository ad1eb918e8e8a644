#pragma once

#include "ui/notes/PlaybackBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>

// Playback through Qt Multimedia's player on the default audio output. The media backend is
// FFmpeg's unless the environment names another (QT_MEDIA_BACKEND), so the application plays
// with the backend its tests ran on.
class PlaybackQtMultimedia final : public PlaybackBackend
{
    Q_OBJECT

public:
    explicit PlaybackQtMultimedia(QObject *parent = nullptr);

    void open(const QString &path) override;
    void close() override;
    bool play() override;
    void pause() override;
    void setPosition(double seconds) override;
    [[nodiscard]] double position() const override;

    // The output it plays to: the system's default device unless told otherwise.
    [[nodiscard]] QAudioOutput &output() { return m_output; }

    // Sets QT_MEDIA_BACKEND to "ffmpeg" when unset; before the first media object is made.
    static void pinMediaBackend();

private:
    void statusChanged(QMediaPlayer::MediaStatus status);
    void reopenAfterEnd();

    QMediaPlayer m_player;
    QAudioOutput m_output;
    bool m_opening = false;
    bool m_atEnd = false;
};
