#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AudioJump;
class PlaybackBackend;

// Plays one recording for the transcript player: playing flag, position (copied from the player
// every 0.15 s while playing), duration, readiness and a 160-bar waveform computed off the main
// thread. It also serves the play-at requests of AudioJump for its meeting, retrying every
// 0.15 s until the file is ready; the retry ends when the view stops the controller or drops it.
class AudioPlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QList<qreal> waveform READ waveform NOTIFY waveformChanged)
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY meetingIDChanged)
    // The last play found no audio output to play to; the next play that finds one clears it.
    Q_PROPERTY(bool noOutput READ noOutput NOTIFY noOutputChanged)

public:
    static constexpr int waveformBars = 160;
    static constexpr std::chrono::milliseconds tick{150};

    // The real player, made at the first load.
    explicit AudioPlayerController(QObject *parent = nullptr);
    // Tests: their own player, timers and request channel (none: the system's and the shared one).
    AudioPlayerController(
        std::unique_ptr<PlaybackBackend> backend, TimerSource *timers, AudioJump *jump, QObject *parent = nullptr);
    ~AudioPlayerController() override;

    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] double currentTime() const { return m_currentTime; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] double progress() const { return m_duration > 0 ? m_currentTime / m_duration : 0; }
    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] QList<qreal> waveform() const { return m_waveform; }
    [[nodiscard]] QString meetingID() const { return m_meetingID; }
    [[nodiscard]] bool noOutput() const { return m_noOutput; }
    void setMeetingID(const QString &id);

    // Stops what was loaded and opens the file; false when there is no regular file at the path.
    // The player opens it asynchronously: `ready` turns true once it can play, or the load fails
    // (ready false, duration 0, no waveform).
    Q_INVOKABLE bool load(const QString &path);
    // Ends playback, drops the player, stops the retry of a pending request; `ready` turns false.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void play();
    // The player's button: pause while playing, otherwise play.
    Q_INVOKABLE void togglePlay();
    // To (to − lead) clamped to the file; keeps playing if it was.
    Q_INVOKABLE void seek(double to, double lead = 0);
    // The scrubber: a fraction of the file, applied to at least 0.1 s.
    Q_INVOKABLE void seekFraction(double fraction);
    Q_INVOKABLE void playFrom(double time, double lead);
    // Plays the pending request when it names this meeting and the file is ready.
    Q_INVOKABLE void serveJump();

    // The peak of channel 0 in `bars` equal windows, normalised by a square root. Empty when
    // the file cannot be read; zeros for a silent file; one bar per frame below `bars` frames.
    [[nodiscard]] static QList<qreal> computeWaveform(const QString &path, int bars);
    // "m:ss", or "h:mm:ss" from one hour on.
    Q_INVOKABLE static QString timeLabel(double seconds);

    [[nodiscard]] bool retryPending() const { return bool(m_retry); }

Q_SIGNALS:
    void isPlayingChanged();
    void currentTimeChanged();
    void durationChanged();
    void progressChanged();
    void readyChanged();
    void waveformChanged();
    void meetingIDChanged();
    void noOutputChanged();

private:
    void loaded(double duration);
    void failed();
    void finished();
    void startTimer();
    void setPlaying(bool playing);
    void setNoOutput(bool none);
    void setCurrentTime(double time);
    void setDuration(double duration);
    void setReady(bool ready);
    void setWaveform(const QList<qreal> &waveform);
    [[nodiscard]] bool hasPlayer() const { return m_player && !m_opening; }
    PlaybackBackend &backend();

    std::unique_ptr<PlaybackBackend> m_backend;
    TimerSource &m_timers;
    AudioJump &m_jump;
    std::unique_ptr<TimerSource::Pending> m_timer;
    std::unique_ptr<TimerSource::Pending> m_retry;
    QString m_path;
    QString m_meetingID;
    bool m_player = false; // a file is open, or being opened
    bool m_opening = false;
    bool m_serving = false; // between a load and a stop
    bool m_playing = false;
    bool m_noOutput = false;
    double m_currentTime = 0;
    double m_duration = 0;
    bool m_ready = false;
    QList<qreal> m_waveform;
    quint64 m_generation = 0; // of the load a waveform belongs to
};
