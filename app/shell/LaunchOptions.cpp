/*
 * Splits the launch arguments once, in the constructor, into option pairs and positional
 * arguments; the lookups read only that result.
 */
#include "app/shell/LaunchOptions.h"

LaunchOptions::LaunchOptions(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" and a "--flag" both fail this test and so count as positional.
        const bool option = argument.size() >= 2 && argument.at(0) == u'-' && argument.at(1) != u'-';
        if (option && i + 1 < arguments.size()) {
            // The next argument is the value even when it starts with a dash: "-x -5" stores "-5"
            // under "x". A repeated key keeps its last value.
            m_values.insert(argument.mid(1), arguments.at(i + 1));
            ++i;
        } else if (!option) {
            m_positional.append(argument);
        }
    }
}

std::optional<QString> LaunchOptions::string(const QString &key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

std::optional<bool> LaunchOptions::boolean(const QString &key) const
{
    const std::optional<QString> text = string(key);
    if (!text)
        return std::nullopt;
    const QString lowered = text->toLower();
    if (lowered == u"yes" || lowered == u"true" || lowered == u"1")
        return true;
    if (lowered == u"no" || lowered == u"false" || lowered == u"0")
        return false;
    return std::nullopt;
}
