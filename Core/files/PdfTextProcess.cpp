#include "Core/files/PdfTextProcess.h"

#include "Core/files/ChildOutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

#include <sys/resource.h>

namespace PdfTextProcess {

namespace {

QString executable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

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

QString helper(const Options &options)
{
    if (!options.program.isEmpty())
        return executable(options.program);
    const QString name = QString::fromLatin1(helperName);
    if (QCoreApplication::instance()) {
        if (QString beside = executable(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
            !beside.isEmpty())
            return beside;
    }
    return QStandardPaths::findExecutable(name);
}

std::optional<QString> extract(const QString &path, const Options &options)
{
    const QString program = helper(options);
    if (program.isEmpty())
        return std::nullopt;

    const auto addressSpace = rlim_t(options.maxAddressSpace);
    // Processor time bounds a helper that outlives us; the wall clock below normally stops it first.
    const auto cpuSeconds = rlim_t(std::max<qint64>(1, (options.timeout.count() + 999) / 1000));
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([addressSpace, cpuSeconds] {
        // A helper that cannot be bounded does not run. No core files of a killed helper either.
        if (!lower(RLIMIT_AS, addressSpace) || !lower(RLIMIT_CPU, cpuSeconds) || !lower(RLIMIT_CORE, 0))
            ::_exit(127);
    });
    // "--" keeps a name starting with "-" a file.
    const std::optional<QByteArray> output = ChildOutput::run(process,
        program,
        {QStringLiteral("--stop-after"), QString::number(options.stopAfterCharacters), QStringLiteral("--"), path},
        options.timeout,
        options.maxOutputBytes);
    if (!output)
        return std::nullopt;
    // The whole output is decoded at once, so no character is split between reads.
    return QString::fromUtf8(*output);
}

} // namespace PdfTextProcess
