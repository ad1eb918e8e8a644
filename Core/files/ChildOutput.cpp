/*
 * Runs a child process under a single deadline covering both start and reading, and returns its
 * standard output only after a normal exit with code 0 and within the size limit.
 */
#include "Core/files/ChildOutput.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

namespace ChildOutput {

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
        // Waits in slices: with 5000 ms left it blocks for at most 200, then size, state and
        // deadline are checked again.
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
    // Bytes may remain buffered once the process has ended, so the limit is tested again below.
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || output.size() > maxBytes)
        return std::nullopt;
    return output;
}

} // namespace ChildOutput
