#include "ui/settings/DesktopAppEntry.h"

#include "Core/base/FileIO.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

// Desktop entries are a few kilobytes; anything far larger is not one.
constexpr qint64 entryLimit = qint64(1) << 20;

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

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A name shown on one row: line breaks and other control characters read as spaces.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (isControl(c))
            c = u' ';
    return out.simplified();
}

// No program or file is named with a control character: one in an Exec line is damage (a NUL,
// an escape read into the name), and an identifier holding it would be stored and matched as is.
bool hasControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), isControl);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// A launcher's arguments up to the program it starts: the index of that program's argument,
// or of the first argument past the end when there is none.
using Skip = qsizetype (*)(const QStringList &arguments, qsizetype index);

// Options, some of which take the next argument, then the program. `--` ends the options.
qsizetype skipOptions(const QStringList &arguments, qsizetype index, const QStringList &withValue)
{
    while (index < arguments.size()) {
        const QString &argument = arguments.at(index);
        if (argument == u"--")
            return index + 1;
        if (!argument.startsWith(u'-') || argument == u"-")
            return index;
        ++index;
        if (withValue.contains(argument))
            ++index;
    }
    return index;
}

qsizetype skipEnv(const QStringList &arguments, qsizetype index)
{
    while (index < arguments.size()) {
        const QString &argument = arguments.at(index);
        if (argument == u"--")
            ++index;
        else if (argument == u"-u" || argument == u"--unset" || argument == u"-C" || argument == u"--chdir")
            index += 2;
        else if (argument.startsWith(u'-') || (argument.contains(u'=') && !argument.startsWith(u'=')))
            ++index; // -i, -0, -uNAME, --unset=NAME, a NAME=value assignment
        else
            return index;
    }
    return index;
}

qsizetype skipNice(const QStringList &arguments, qsizetype index)
{
    return skipOptions(arguments, index, {u"-n"_qs, u"--adjustment"_qs});
}

qsizetype skipIonice(const QStringList &arguments, qsizetype index)
{
    return skipOptions(arguments, index, {u"-c"_qs, u"-n"_qs, u"--class"_qs, u"--classdata"_qs});
}

qsizetype skipPlain(const QStringList &arguments, qsizetype index)
{
    return skipOptions(arguments, index, {});
}

// Its options, then the mask (or with -c the list), then the program.
qsizetype skipTaskset(const QStringList &arguments, qsizetype index)
{
    return skipPlain(arguments, index) + 1;
}

qsizetype skipFirejail(const QStringList &arguments, qsizetype index)
{
    // Every option of firejail is one argument (--name=value).
    return skipPlain(arguments, index);
}

QString programAt(const QStringList &arguments, qsizetype index, int depth);

// `sh -c 'command'`: the program of the command's last step ("cd /opt/x && ./run" runs "run").
QString shellProgram(const QStringList &arguments, qsizetype index, int depth)
{
    while (index < arguments.size() && arguments.at(index).startsWith(u'-') && arguments.at(index) != u"-c")
        ++index;
    if (index + 1 >= arguments.size() || arguments.at(index) != u"-c")
        return {};
    QString script = arguments.at(index + 1);
    for (const QString &separator : {u"&&"_qs, u"||"_qs, u";"_qs, u"\n"_qs}) {
        const qsizetype at = script.lastIndexOf(separator);
        if (at >= 0)
            script = script.mid(at + separator.size());
    }
    QStringList words = execArguments(script);
    if (!words.isEmpty() && words.constFirst() == u"exec")
        words.removeFirst();
    return programAt(words, 0, depth + 1);
}

// `flatpak run … APP`: the command it names, else the last part of the application's id.
QString flatpakProgram(const QStringList &arguments, qsizetype index)
{
    if (index >= arguments.size() || arguments.at(index) != u"run")
        return {};
    for (++index; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument.startsWith(u"--command="))
            return lastComponent(argument.mid(10));
        if (!argument.startsWith(u'-')) {
            const QString id = lastComponent(argument);
            return id.mid(id.lastIndexOf(u'.') + 1);
        }
    }
    return {};
}

QString programAt(const QStringList &arguments, qsizetype index, int depth)
{
    static const QHash<QString, Skip> launchers = {
        {u"env"_qs, &skipEnv},
        {u"nice"_qs, &skipNice},
        {u"ionice"_qs, &skipIonice},
        {u"nohup"_qs, &skipPlain},
        {u"setsid"_qs, &skipPlain},
        {u"taskset"_qs, &skipTaskset},
        {u"firejail"_qs, &skipFirejail},
        {u"gamemoderun"_qs, &skipPlain},
        {u"prime-run"_qs, &skipPlain},
        {u"optirun"_qs, &skipPlain},
        {u"primusrun"_qs, &skipPlain},
    };
    static const QStringList shells = {u"sh"_qs, u"bash"_qs, u"dash"_qs, u"zsh"_qs};
    // Launchers of launchers end somewhere: a line that never does has no program.
    for (int step = 0; step < 16 && depth < 4 && index < arguments.size(); ++step) {
        const QString program = lastComponent(arguments.at(index));
        if (shells.contains(program))
            return shellProgram(arguments, index + 1, depth);
        if (program == u"flatpak")
            return flatpakProgram(arguments, index + 1);
        const auto launcher = launchers.constFind(program);
        if (launcher == launchers.cend())
            return program;
        index = launcher.value()(arguments, index + 1);
    }
    return {};
}

} // namespace

QString DesktopAppEntry::unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value.at(i + 1).unicode()) {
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
        case u'\\':
            out += u'\\';
            break;
        default:
            // Not an escape of the format: the backslash is the text's own.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

QString DesktopAppEntry::programOf(const QString &exec)
{
    return programAt(execArguments(exec), 0, 0);
}

DesktopAppEntry DesktopAppEntry::read(const QString &path)
{
    const QFileInfo info(path);
    const QString fileBase = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    // A file name with a control character gives no identifier: nothing is stored for it.
    const QString baseName = hasControl(fileBase) ? QString() : fileBase;
    const DesktopAppEntry plain{baseName, oneLine(fileBase)};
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
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        // The first of a repeated key counts; localised names (Name[it]) are other keys.
        if (key == u"Name" && name.isEmpty())
            name = oneLine(value);
        else if (key == u"Exec" && exec.isEmpty())
            exec = value;
    }
    DesktopAppEntry entry;
    entry.name = name.isEmpty() ? plain.name : name;
    const QString program = programOf(exec);
    entry.id = program.isEmpty() || hasControl(program) ? baseName : program;
    return entry;
}
