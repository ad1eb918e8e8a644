#include "ui/settings/DesktopAppEntry.h"

#include "Core/base/FileIO.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Desktop entries are a few kilobytes; anything far larger is not one.
constexpr qint64 entryLimit = qint64(1) << 20;

// The escapes of a string value: \s, \n, \t, \r and \\.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case u's':
            out += u' ';
            break;
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += next;
        }
    }
    return out;
}

// The arguments of an Exec value: split at unquoted white space; inside double quotes a
// backslash keeps the next character as it is.
QStringList execArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size())
                current += exec.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else if (c.isSpace()) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            if (c == u'\\' && i + 1 < exec.size())
                current += exec.at(++i);
            else
                current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

QString DesktopAppEntry::programOf(const QString &exec)
{
    const QStringList arguments = execArguments(exec);
    qsizetype index = 0;
    if (index < arguments.size() && lastComponent(arguments.at(index)) == u"env") {
        ++index;
        while (index < arguments.size() && (arguments.at(index).contains(u'=') || arguments.at(index).startsWith(u'-')))
            ++index;
    }
    return index < arguments.size() ? lastComponent(arguments.at(index)) : QString();
}

DesktopAppEntry DesktopAppEntry::read(const QString &path)
{
    const QFileInfo info(path);
    const QString baseName = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const DesktopAppEntry plain{baseName, baseName};
    if (info.suffix() != u"desktop")
        return plain;
    const std::optional<QString> text = FileIO::textOrNone(path, entryLimit);
    if (!text)
        return plain;

    QString name;
    QString exec;
    bool inMainGroup = false;
    for (const QString &rawLine : text->split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        // The first of a repeated key counts; localised names (Name[it]) are other keys.
        if (key == u"Name" && name.isEmpty())
            name = value;
        else if (key == u"Exec" && exec.isEmpty())
            exec = value;
    }
    DesktopAppEntry entry;
    entry.name = name.isEmpty() ? baseName : name;
    const QString program = programOf(exec);
    entry.id = program.isEmpty() ? entry.name : program;
    return entry;
}
