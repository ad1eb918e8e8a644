#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The "-key value" options of this launch, read from the process's own arguments only: a value
// stored in the settings under the same key never starts anything.
class LaunchOptions
{
public:
    LaunchOptions() = default;
    explicit LaunchOptions(const QStringList &arguments); // argv, the program first

    // Given when the arguments hold the key, even with an empty value.
    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    // "YES", "true", "1" and the like; absent or anything else is false.
    [[nodiscard]] bool flag(const QString &key) const;
    // The leading integer of the value; none when absent or not a number.
    [[nodiscard]] std::optional<qint64> integer(const QString &key) const;

private:
    QHash<QString, QString> m_values;
};
