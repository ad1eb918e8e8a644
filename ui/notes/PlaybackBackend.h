#pragma once

#include <QObject>
#include <QString>

// The platform player behind AudioPlayerController: one audio file at a time. Opening reports
// back later, on the owner's thread, with loaded or failed; tests load a fake twin.
class PlaybackBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts opening a local file, forgetting any other.
    virtual void open(const QString &path) = 0;
    // Stops and forgets the file.
    virtual void close() = 0;
    // After the end of the file, plays it from its beginning. False, and nothing plays, when
    // there is no audio output to play to (no sound server running).
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual void setPosition(double seconds) = 0;
    [[nodiscard]] virtual double position() const = 0;

Q_SIGNALS:
    void loaded(double duration);
    void failed();
    // Playback reached the end of the file.
    void finished();
};
