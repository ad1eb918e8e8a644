#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The PulseAudio server the capture tests talk to: $PULSE_SERVER when it answers (CI starts
// one with scripts/pulse-test-server), otherwise a private one this process starts itself.
class PulseTestServer
{
public:
    // The address, or nothing with `why` set when no server can be reached or started.
    [[nodiscard]] static std::optional<QString> address(QString *why = nullptr);

    // Runs pactl against the server; the standard output, or nothing on failure.
    [[nodiscard]] static std::optional<QString> pactl(const QStringList &arguments);

    // Ends another client's recording stream, as the server does when its source goes away.
    [[nodiscard]] static bool killSourceOutput(int index);

    // Plays a file into a sink (empty: the default one, followed as it changes), buffering two
    // seconds as most players do; the process runs until the file has played.
    [[nodiscard]] static std::unique_ptr<QProcess> play(const QString &sink, const QString &file);

    // A null sink for the system audio and a remapped source for the microphone, named for
    // this test alone so tests can run side by side; unloaded on destruction. Unless told
    // otherwise a listener keeps each sink rendering in small steps; without, the sinks are
    // as the server leaves idle ones: rendering up to two seconds ahead.
    class Devices
    {
    public:
        explicit Devices(bool keepAwake = true);
        ~Devices();
        Devices(const Devices &) = delete;
        Devices &operator=(const Devices &) = delete;

        [[nodiscard]] bool ok() const { return m_ok; }
        QString sink; // play the other party's audio here
        QString monitor; // sink + ".monitor"
        QString micSink; // play the microphone's sound here
        QString micSource; // the microphone
        [[nodiscard]] std::optional<int> sourceIndex(const QString &name) const;

    private:
        std::vector<QString> m_modules;
        std::vector<std::unique_ptr<QProcess>> m_keepAwake;
        bool m_ok = false;
    };
};
