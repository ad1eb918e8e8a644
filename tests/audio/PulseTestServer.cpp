/*
 * Finds or starts a PulseAudio server for the tests and drives it with command-line programs or,
 * for ending a stream, with the PulseAudio client library. The server is chosen once, on the first
 * call that needs an address, and kept for the life of the process; the other functions take the
 * address from there. Devices loads its modules through pactl() and unloads them on destruction,
 * so it has to go while the server still runs.
 */
#include "tests/audio/PulseTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// Holds either an address or the reason for having none. A failure is kept as well and not tried
// again.
struct Server {
    std::optional<QString> address;
    QString why;
    bool ownServer = false;
};

QProcessEnvironment environment(const QString &address)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), address);
    return env;
}

bool answers(const QString &address)
{
    QProcess p;
    p.setProcessEnvironment(environment(address));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString script()
{
    return QStringLiteral(NORVANE_SOURCE_DIR "/scripts/pulse-test-server");
}

Server &server()
{
    // Leaked on purpose: the exit handler below runs after statics are gone.
    static Server &s = *new Server([] {
        Server result;
        if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
            result.why = QStringLiteral("pactl is not installed (scripts/setup installs pulseaudio-utils)");
            return result;
        }
        const QString given = qEnvironmentVariable("PULSE_SERVER");
        // A given address that does not answer is no error: a private server is started instead.
        if (!given.isEmpty() && answers(given)) {
            result.address = given;
            return result;
        }
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("start")});
        if (!p.waitForFinished(20000) || p.exitCode() != 0) {
            result.why = QStringLiteral("no PulseAudio server could be started: ")
                + QString::fromUtf8(p.readAllStandardError()).trimmed();
            return result;
        }
        result.address = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        result.ownServer = true;
        // PulseAudio clients in this process and in its children read PULSE_SERVER, so they reach
        // the same server as the tests.
        qputenv("PULSE_SERVER", result.address->toUtf8());
        // Registered only for a server started here, so one that was already running is left
        // alone. The handler can call server(), whose initialisation is over by the time the
        // process exits.
        std::atexit([] {
            const Server &own = server();
            if (own.ownServer && own.address) {
                const QByteArray command = "bash '" + script().toUtf8() + "' stop '" + own.address->toUtf8() + "'";
                [[maybe_unused]] const int stopped = std::system(command.constData());
            }
        });
        return result;
    }());
    return s;
}

} // namespace

std::optional<QString> PulseTestServer::address(QString *why)
{
    // The first call may block while a server starts, up to 20 s for the script alone. On success
    // `why` becomes empty.
    Server &s = server();
    if (why) {
        *why = s.why;
    }
    return s.address;
}

std::optional<QString> PulseTestServer::pactl(const QStringList &arguments)
{
    const auto at = address();
    if (!at) {
        return std::nullopt;
    }
    QProcess p;
    p.setProcessEnvironment(environment(*at));
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::unique_ptr<QProcess> PulseTestServer::play(const QString &sink, const QString &file)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(environment(address().value_or(QString())));
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments{file};
    if (!sink.isEmpty())
        arguments.prepend(QStringLiteral("--device=") + sink);
    p->start(QStringLiteral("paplay"), arguments);
    return p;
}

bool PulseTestServer::killSourceOutput(int index)
{
    const auto at = address();
    if (!at) {
        return false;
    }
    // This loop has no thread of its own: the connection and the callback advance only inside
    // pa_mainloop_iterate(), on this thread.
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "norvane-test");
    bool ok = false;
    // NOAUTOSPAWN keeps the client library from starting a server of its own when none listens at
    // the address.
    if (pa_context_connect(context, at->toUtf8().constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while (pa_context_get_state(context) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            pa_mainloop_iterate(loop, 1, nullptr);
        }
        if (pa_context_get_state(context) == PA_CONTEXT_READY) {
            struct Done {
                bool done = false;
                bool success = false;
            } done;
            pa_operation *op = pa_context_kill_source_output(
                context,
                uint32_t(index),
                [](pa_context *, int success, void *userdata) {
                    auto *d = static_cast<Done *>(userdata);
                    d->done = true;
                    d->success = success != 0;
                },
                &done);
            // done lives on this stack frame, so the wait lasts until the callback has written to
            // it or the context has failed. A null op skips the wait and gives false.
            while (op && !done.done && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
                pa_mainloop_iterate(loop, 1, nullptr);
            }
            if (op) {
                pa_operation_unref(op);
            }
            ok = done.success;
        }
        pa_context_disconnect(context);
    }
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return ok;
}

PulseTestServer::Devices::Devices(bool keepAwake)
{
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, the counter the devices
    // within one: process 4711 names its first sink nv4711_0_out and the next nv4711_1_out.
    const QString stem = QStringLiteral("nv%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
    sink = stem + QStringLiteral("_out");
    monitor = sink + QStringLiteral(".monitor");
    micSink = stem + QStringLiteral("_micsink");
    micSource = stem + QStringLiteral("_mic");
    // The order matters: the remapped source has the microphone sink's monitor as its master, so
    // that sink has to exist first.
    const QStringList loads[] = {
        {QStringLiteral("module-null-sink"),
            QStringLiteral("sink_name=") + sink,
            QStringLiteral("rate=48000"),
            QStringLiteral("channels=2")},
        // The microphone at 44.1 kHz mono, so its file shows the source's own format.
        {QStringLiteral("module-null-sink"),
            QStringLiteral("sink_name=") + micSink,
            QStringLiteral("rate=44100"),
            QStringLiteral("channels=1")},
        {QStringLiteral("module-remap-source"),
            QStringLiteral("master=") + micSink + QStringLiteral(".monitor"),
            QStringLiteral("source_name=") + micSource},
    };
    for (const QStringList &load : loads) {
        const auto index = pactl(QStringList{QStringLiteral("load-module")} + load);
        if (!index) {
            // ok() stays false from here, but the constructor still completes, so the destructor
            // runs and unloads the modules loaded so far.
            return;
        }
        m_modules.push_back(index->trimmed());
    }
    // A null sink renders up to two seconds ahead while nobody asks for less, so a client that
    // connects would hear nothing for that long. A low-latency listener on each monitor keeps
    // the sinks rendering in small steps; it is ready once data flows.
    const QStringList listened = keepAwake ? QStringList{monitor, micSink + QStringLiteral(".monitor")} : QStringList();
    for (const QString &source : listened) {
        auto listener = std::make_unique<QProcess>();
        listener->setProcessEnvironment(environment(address().value_or(QString())));
        listener->start(QStringLiteral("parec"),
            {QStringLiteral("--device=") + source, QStringLiteral("--latency-msec=10"), QStringLiteral("--raw")});
        // Wait for real-time data rather than the first render-ahead burst.
        QElapsedTimer waited;
        waited.start();
        qint64 bytes = 0;
        // Ends at 4096 bytes or after about 8 s. Fewer bytes will do; only none at all leaves ok()
        // false.
        while (waited.elapsed() < 8000 && bytes < 4 * 1024) {
            if (listener->waitForReadyRead(200)) {
                bytes += listener->readAll().size();
            }
        }
        if (bytes == 0) {
            return;
        }
        QProcess *raw = listener.get();
        // The audio is thrown away as it arrives, or it would pile up in the process's buffer. The
        // pointer stays valid after the move below, which hands over ownership and leaves the
        // object in place.
        QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw] { raw->readAll(); });
        m_keepAwake.push_back(std::move(listener));
    }
    m_ok = true;
}

PulseTestServer::Devices::~Devices()
{
    for (auto &listener : m_keepAwake) {
        listener->kill();
        listener->waitForFinished(2000);
    }
    // The last one loaded goes first, so the remapped source is gone before the sink it depends
    // on.
    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) {
        (void)pactl({QStringLiteral("unload-module"), *it});
    }
}

std::optional<int> PulseTestServer::Devices::sourceIndex(const QString &name) const
{
    const auto list = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
    if (!list) {
        return std::nullopt;
    }
    for (const QString &line : list->split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        // The size check drops the empty piece after the last newline. The whole name is compared,
        // so a name does not match a longer one that begins with it.
        if (fields.size() > 1 && fields[1] == name) {
            return fields[0].toInt();
        }
    }
    return std::nullopt;
}
