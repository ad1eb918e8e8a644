/*
 * Restarts the program through a detached script: start() writes it, launches it with the process
 * id and the program's path, and returns at once. Nothing here ends the current process; that is
 * left to the caller.
 */
#include "app/shell/Relaunch.h"

#include "Core/base/FileIO.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace Relaunch {

QString scriptText()
{
    // "kill -0" sends no signal, it only tests whether the process exists. After 60 rounds of 0.05
    // s the program is started even if the old process still runs.
    return QStringLiteral("#!/bin/bash\n"
                          "PID=\"$1\"; APP=\"$2\"\n"
                          "for _ in $(seq 1 60); do kill -0 \"$PID\" 2>/dev/null || break; sleep 0.05; done\n"
                          "setsid -f \"$APP\"");
}

QString scriptPath(const QString &folder, qint64 pid)
{
    return QDir(folder).filePath(u"norvane-relaunch-"_qs + QString::number(pid) + u".sh"_qs);
}

std::optional<QString> runtimeFolder()
{
    // Qt checks that the folder is the user's own with mode 0700, and gives none otherwise.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

bool start(const QString &folder, qint64 pid, const QString &program)
{
    const QString path = scriptPath(folder, pid);
    if (!FileIO::writeText(path, scriptText()))
        return false;
    QProcess process;
    process.setProgram(u"/bin/bash"_qs);
    // Separate arguments, quoted in the script, keep a path with spaces whole.
    process.setArguments({path, QString::number(pid), program});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace Relaunch
