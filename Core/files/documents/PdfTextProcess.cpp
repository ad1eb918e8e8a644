#include "Core/files/documents/PdfTextProcess.h"

#include "Core/files/documents/ChildOutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace PdfTextProcess {

namespace {

QString executable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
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

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Processor time bounds a helper that outlives us; the wall clock below normally stops it first.
    ChildOutput::limitResources(process, options.maxAddressSpace, options.timeout);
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
