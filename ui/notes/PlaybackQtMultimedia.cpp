#include "ui/notes/PlaybackQtMultimedia.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

#include <cmath>

namespace {

// Runs before the members are made: the first media object picks the backend.
QObject *pinned(QObject *parent)
{
    PlaybackQtMultimedia::pinMediaBackend();
    return parent;
}

} // namespace

PlaybackQtMultimedia::PlaybackQtMultimedia(QObject *parent)
    : PlaybackBackend(pinned(parent))
{
    m_player.setAudioOutput(&m_output);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &PlaybackQtMultimedia::statusChanged);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error == QMediaPlayer::NoError)
            return;
        if (m_opening) {
            m_opening = false;
            Q_EMIT failed();
            return;
        }
        // The file could not be opened again (gone since it was loaded): playback is over, and a
        // next play tries again. On a later turn, since this comes inside the play that failed.
        m_atEnd = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_player.stop();
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
}

void PlaybackQtMultimedia::pinMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

void PlaybackQtMultimedia::statusChanged(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
        if (m_opening) {
            m_opening = false;
            Q_EMIT loaded(double(m_player.duration()) / 1000.0);
        }
        break;
    case QMediaPlayer::InvalidMedia:
        if (m_opening) {
            m_opening = false;
            Q_EMIT failed();
        }
        break;
    case QMediaPlayer::EndOfMedia:
        m_atEnd = true;
        Q_EMIT finished();
        break;
    default:
        break;
    }
}

void PlaybackQtMultimedia::open(const QString &path)
{
    m_atEnd = false;
    m_opening = true;
    m_player.setSource(QUrl::fromLocalFile(path));
}

void PlaybackQtMultimedia::close()
{
    m_opening = false;
    m_atEnd = false;
    m_player.stop();
    m_player.setSource(QUrl());
}

void PlaybackQtMultimedia::reopenAfterEnd()
{
    if (!m_atEnd)
        return;
    // Once Qt 6.4's FFmpeg decoder has reached the end it can end again as soon as it plays,
    // however it is rewound or stopped; the file opened afresh plays from where it is told.
    m_atEnd = false;
    const QUrl source = m_player.source();
    m_player.setSource(QUrl());
    m_player.setSource(source);
}

bool PlaybackQtMultimedia::play()
{
    // Without an output device (no sound server) Qt 6.4's FFmpeg renderer writes to a sink that
    // never opened and brings the application down: nothing is played then. An output that was
    // never chosen follows the system's default, which may have come since.
    if (m_output.device().isNull()) {
        const QAudioDevice fallback = QMediaDevices::defaultAudioOutput();
        if (fallback.isNull())
            return false;
        m_output.setDevice(fallback);
    }
    reopenAfterEnd();
    m_player.play();
    return true;
}

void PlaybackQtMultimedia::pause()
{
    m_player.pause();
}

void PlaybackQtMultimedia::setPosition(double seconds)
{
    reopenAfterEnd();
    m_player.setPosition(std::llround(seconds * 1000.0));
}

double PlaybackQtMultimedia::position() const
{
    return double(m_player.position()) / 1000.0;
}
