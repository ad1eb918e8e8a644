/*
 * Reads the process arguments as "-key value" pairs into a hash and interprets the stored text on
 * demand, so a malformed value only matters to the reader that asks for it.
 */
#include "app/diagnostics/LaunchOptions.h"

LaunchOptions::LaunchOptions(const QStringList &arguments)
{
    // A later pair wins, as with any argument list; "--option" belongs to Qt or a tool.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.size() < 2 || argument.at(0) != u'-' || argument.at(1) == u'-')
            continue;
        // The next argument is taken as it is: "-a -b c" stores "-b" under "a", and a last key
        // with no value is dropped.
        m_values.insert(argument.mid(1), arguments.at(i + 1));
        ++i;
    }
}

std::optional<QString> LaunchOptions::string(const QString &key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return found.value();
}

bool LaunchOptions::flag(const QString &key) const
{
    const std::optional<QString> value = string(key);
    if (!value)
        return false;
    const QString text = value->trimmed();
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    // Only the first character decides: "10" is true, "0" and "05" are false.
    return first == u'Y' || first == u'y' || first == u'T' || first == u't' || (first >= u'1' && first <= u'9');
}

std::optional<qint64> LaunchOptions::integer(const QString &key) const
{
    const std::optional<QString> value = string(key);
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text.at(end) == u'-' || text.at(end) == u'+'))
        ++end;
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
        ++end;
    bool ok = false;
    // "12abc" gives 12; a bare sign or a number beyond 64 bits gives none.
    const qint64 number = text.left(end).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}
