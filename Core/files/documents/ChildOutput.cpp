/*
 * Runs a program as a child process under hard resource limits and gathers what it prints.
 * limitResources() has to come before run(), because its modifier is applied when run() starts the
 * process. One deadline covers both start and reading, and the output is returned whole or not at
 * all.
 */
#include "Core/files/documents/ChildOutput.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace ChildOutput {

namespace {

// Runs in the child between fork and exec: async-signal-safe calls only.
bool lower(int resource, rlim_t value)
{
    struct rlimit limit {
    };
    if (::getrlimit(resource, &limit) != 0)
        return false;
    // Never above a hard limit already in place, which an unprivileged process cannot raise.
    if (limit.rlim_max != RLIM_INFINITY)
        value = std::min(value, limit.rlim_max);
    limit.rlim_cur = value;
    limit.rlim_max = value;
    return ::setrlimit(resource, &limit) == 0;
}

} // namespace

void limitResources(QProcess &process, qint64 maxAddressSpace, std::chrono::milliseconds cpuTime)
{
    const auto addressSpace = rlim_t(std::max<qint64>(1, maxAddressSpace));
    // RLIMIT_CPU counts whole seconds: 1,500 ms gives (1500 + 999) / 1000 = 2.
    const auto cpuSeconds = rlim_t(std::max<qint64>(1, (cpuTime.count() + 999) / 1000));
    // Captured by value, as the modifier runs after this function has returned.
    process.setChildProcessModifier([addressSpace, cpuSeconds] {
        if (!lower(RLIMIT_AS, addressSpace) || !lower(RLIMIT_CPU, cpuSeconds) || !lower(RLIMIT_CORE, 0))
            ::_exit(127);
    });
}

std::optional<QByteArray> run(QProcess &process,
    const QString &program,
    const QStringList &arguments,
    std::chrono::milliseconds timeout,
    qint64 maxBytes)
{
    const QDeadlineTimer deadline(timeout);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;

    QByteArray output;
    bool failed = false;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            failed = true;
            break;
        }
        // Short turns let the loop look at the deadline again; the minimum of 1 keeps out -1,
        // which Qt takes as no time limit.
        process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
        output += process.readAllStandardOutput();
        if (output.size() > maxBytes) {
            failed = true;
            break;
        }
    }
    if (failed) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // Picks up bytes that came in after the last read, hence the second size check below.
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || output.size() > maxBytes)
        return std::nullopt;
    return output;
}

} // namespace ChildOutput
