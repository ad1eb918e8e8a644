/*
 * Installs a per-user desktop entry and its icons for the program under a given installation
 * folder. pointAt() reads the entry found there, entryText() replaces its Exec line with one
 * naming the program by path, and execArgument() escapes that path. Files are written only when
 * their bytes differ, and a changed entry also starts a refresh of the desktop database. Failures
 * to build or write are logged and returned as false.
 */
#include "app/shell/DesktopEntry.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "app/shell/StatusMenu.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <expected>

namespace DesktopEntry {

namespace {

const QString entryTemplate = u"share/applications/norvane.desktop"_qs;
const QString iconFile = u"icons/hicolor/scalable/apps/norvane.svg"_qs;

bool fail(const QString &why)
{
    Log::line(Log::Area::norvane, u"DesktopEntry error: "_qs + why);
    return false;
}

// Writes `bytes` unless the file holds them already; whether it was written.
std::expected<bool, QString> writeIfDifferent(const QString &path, const QByteArray &bytes)
{
    // A file that cannot be read counts as different, so a missing one is created.
    const FileIO::DataRead current = FileIO::readData(path);
    if (current.ok() && current.data == bytes)
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::unexpected(QFileInfo(path).absolutePath() + u" non si crea"_qs);
    if (auto written = FileIO::writeData(path, bytes); !written)
        return std::unexpected(written.error());
    return true;
}

} // namespace

std::optional<QString> execArgument(const QString &program)
{
    // A line break would end the Exec line and let the rest of the path be read as another line of
    // the entry.
    if (program.contains(u'\n') || program.contains(u'\r'))
        return std::nullopt;
    QString arg = program;
    // A single percent sign starts a field code in an Exec value, so a literal one is doubled.
    arg.replace(u"%"_qs, u"%%"_qs);
    static const QString reserved = u" \t\"'\\><~|&;$*?#()`"_qs;
    if (std::any_of(arg.cbegin(), arg.cend(), [](QChar c) { return reserved.contains(c); })) {
        QString quoted;
        for (const QChar c : arg) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        arg = u'"' + quoted + u'"';
    }
    // The entry's string values have their own backslash escaping, on top of the quoting. This
    // must come last to double the backslashes added above: /opt/a$b is first quoted as
    // "/opt/a\$b" and ends as "/opt/a\\$b".
    arg.replace(u"\\"_qs, u"\\\\"_qs);
    return arg;
}

std::optional<QString> entryText(const QString &templateText, const QString &program)
{
    const std::optional<QString> arg = execArgument(program);
    if (!arg)
        return std::nullopt;
    QStringList lines = templateText.split(u'\n');
    bool found = false;
    for (QString &line : lines) {
        // The whole line must match exactly; without a match there is no entry text. The new %u is
        // added after escaping, so it remains a field code.
        if (line == u"Exec=norvane %u"_qs) {
            line = u"Exec="_qs + *arg + u" %u"_qs;
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    return lines.join(u'\n');
}

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/applications/norvane.desktop"_qs;
}

bool pointAt(const QString &installation)
{
    const QDir root(installation);
    const std::optional<QString> own = FileIO::textOrNone(root.filePath(entryTemplate));
    if (!own)
        return fail(root.filePath(entryTemplate) + u" non si legge"_qs);
    const std::optional<QString> text = entryText(*own, root.filePath(u"bin/norvane"_qs));
    if (!text)
        return fail(u"la voce non può nominare "_qs + root.filePath(u"bin/norvane"_qs));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const auto entry = writeIfDifferent(entryPath(), text->toUtf8());
    if (!entry)
        return fail(entry.error());
    // The application's icon, and the status item's symbolic ones the panel looks up by name.
    QStringList icons{iconFile};
    for (const QString &name : StatusMenu::iconNames())
        icons.append(u"icons/hicolor/symbolic/apps/"_qs + name + u".svg"_qs);
    for (const QString &file : std::as_const(icons)) {
        const FileIO::DataRead icon = FileIO::readData(root.filePath(u"share/"_qs + file));
        // An icon that cannot be read is skipped, while one that cannot be written ends the call.
        if (!icon.ok())
            continue;
        if (const auto written = writeIfDifferent(data + u'/' + file, icon.data); !written)
            return fail(written.error());
    }
    // The desktop finds the scheme's handler through the folder's cache.
    if (*entry) {
        const QString tool = QStandardPaths::findExecutable(u"update-desktop-database"_qs);
        if (!tool.isEmpty())
            QProcess::startDetached(tool, {QFileInfo(entryPath()).absolutePath()});
    }
    return true;
}

} // namespace DesktopEntry
