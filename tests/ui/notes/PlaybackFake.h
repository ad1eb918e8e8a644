#pragma once

#include "ui/notes/PlaybackBackend.h"

#include <QStringList>

// The player's backend as a test drives it: opening waits for the test to call loadedAs or
// fail; position, play and pause are recorded.
class PlaybackFake final : public PlaybackBackend
{
    Q_OBJECT

public:
    using PlaybackBackend::PlaybackBackend;

    void open(const QString &path) override { opened.append(path); }
    void close() override { ++closes; }
    bool play() override
    {
        ++plays;
        return output;
    }
    void pause() override { ++pauses; }
    void setPosition(double seconds) override { at = seconds; }
    [[nodiscard]] double position() const override { return at; }

    void loadedAs(double duration) { Q_EMIT loaded(duration); }
    void fail() { Q_EMIT failed(); }
    void end() { Q_EMIT finished(); }

    QStringList opened;
    int closes = 0;
    int plays = 0;
    bool output = true; // false: no audio output to play to
    int pauses = 0;
    double at = 0;
};
