#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The options of this launch, read from the process's own arguments only: every "-key value"
// pair (a "--" argument is not an option). Nothing stored in the user defaults can act as one,
// and the options never shadow a stored setting.
class LaunchOptions
{
public:
    LaunchOptions() = default;
    // `arguments` as QCoreApplication::arguments() gives them, the program first.
    explicit LaunchOptions(const QStringList &arguments);

    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    // "YES"/"true"/"1" and "NO"/"false"/"0" in any case; none for anything else.
    [[nodiscard]] std::optional<bool> boolean(const QString &key) const;
    [[nodiscard]] bool isEmpty() const { return m_values.isEmpty(); }
    // The arguments that are not part of an option, the program left out (URLs, files).
    [[nodiscard]] QStringList positional() const { return m_positional; }

private:
    QHash<QString, QString> m_values;
    QStringList m_positional;
};
