/*
 * Runs an external converter program on a document and returns what it prints as text. One
 * function settles which program to run; the other starts it, collects its output in short rounds
 * until it exits, and gives none on a failed start, a time-out, too much output or a bad exit.
 */
#include "Core/files/LegacyDocText.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace LegacyDocText {

QString reader(const Options &options)
{
    if (options.program.isEmpty())
        return QStandardPaths::findExecutable(QStringLiteral("catdoc"));
    // A program named in the options is not replaced by one from PATH: when it cannot be run, the
    // result is empty.
    const QFileInfo info(options.program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

std::optional<QString> extract(const QString &path, const Options &options)
{
    const QString program = reader(options);
    if (program.isEmpty())
        return std::nullopt;

    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    // -w: no line wrapping; -d utf-8: output charset. "--" keeps a name starting with "-" a file.
    process.start(program,
        {QStringLiteral("-w"), QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("--"), path});
    if (!process.waitForStarted(int(options.timeout.count())))
        return std::nullopt;

    QByteArray output;
    const QDeadlineTimer deadline(options.timeout);
    bool failed = false;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            failed = true;
            break;
        }
        // Waiting at most 200 ms a round rechecks the deadline and the process state even when the
        // program prints nothing.
        process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
        output += process.readAllStandardOutput();
        if (output.size() > options.maxOutputBytes) {
            failed = true;
            break;
        }
    }
    if (failed) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // Output that arrived between the last read and the exit is still buffered, so the size is
    // checked once more below.
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || output.size() > options.maxOutputBytes)
        return std::nullopt;
    // The whole output is decoded at once, so no character is split between reads.
    return QString::fromUtf8(output);
}

} // namespace LegacyDocText
