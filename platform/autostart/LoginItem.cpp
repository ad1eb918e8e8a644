#include "platform/autostart/LoginItem.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// One argument of an Exec line: quoted, with the characters the format reserves inside quotes
// escaped, then escaped once more as a string value (backslashes doubled).
QString execArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u"\\"_qs, u"\\\\"_qs);
    // A percent sign would read as a field code.
    quoted.replace(u"%"_qs, u"%%"_qs);
    return u'"' + quoted + u'"';
}

} // namespace

LoginItem &LoginItem::shared()
{
    static LoginItem item;
    return item;
}

QString LoginItem::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/norvane.desktop"_qs;
}

QString LoginItem::entryText(const QString &executable)
{
    QString name = executable;
    name.remove(u'\n').remove(u'\r');
    return u"[Desktop Entry]\nType=Application\nName=Norvane\nExec="_qs + execArgument(name)
        + u"\nIcon=norvane\nTerminal=false\nX-GNOME-Autostart-enabled=true\n"_qs;
}

bool LoginItem::isEnabled()
{
    const std::optional<QString> text = FileIO::textOrNone(entryPath());
    if (!text)
        return false;
    const QStringList lines = text->split(u'\n');
    return !lines.contains(u"Hidden=true"_qs) && !lines.contains(u"X-GNOME-Autostart-enabled=false"_qs);
}

bool LoginItem::setEnabled(bool enabled)
{
    const bool written = write(enabled);
    Q_EMIT shared().changed(isEnabled());
    return written;
}

bool LoginItem::write(bool enabled)
{
    const QString path = entryPath();
    if (enabled) {
        // An entry that is on stays as it is, with whatever the user changed in it.
        if (isEnabled())
            return true;
        const QString text = entryText(QCoreApplication::applicationFilePath());
        if (!QDir().mkpath(QFileInfo(path).path())) {
            Log::line(Log::Area::norvane, u"LoginItem error: la cartella di avvio automatico non si crea"_qs);
            return false;
        }
        if (const auto written = FileIO::writeText(path, text); !written) {
            Log::line(Log::Area::norvane, u"LoginItem error: "_qs + written.error());
            return false;
        }
        return true;
    }
    if (!FileIO::exists(path))
        return true;
    if (!QFile::remove(path)) {
        Log::line(Log::Area::norvane, u"LoginItem error: "_qs + path + u" non si rimuove"_qs);
        return false;
    }
    return true;
}
