#include "Core/files/documents/LegacyDocText.h"

#include "Core/files/documents/ChildOutput.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace LegacyDocText {

QString reader(const Options &options)
{
    if (options.program.isEmpty())
        return QStandardPaths::findExecutable(QStringLiteral("catdoc"));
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
    ChildOutput::limitResources(process, options.maxAddressSpace, options.timeout);
    // -w: no line wrapping; -d utf-8: output charset. "--" keeps a name starting with "-" a file.
    const std::optional<QByteArray> output = ChildOutput::run(process,
        program,
        {QStringLiteral("-w"), QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("--"), path},
        options.timeout,
        options.maxOutputBytes);
    if (!output)
        return std::nullopt;
    // The whole output is decoded at once, so no character is split between reads.
    return QString::fromUtf8(*output);
}

} // namespace LegacyDocText
