#pragma once

#include <QString>

// What the excluded-applications list stores for a file the user picked: for a desktop entry
// the program its Exec starts (the name the sound server reports for that program's streams)
// and its Name on one line; an entry without a program goes under its file's base name, with its
// Name when it has one; any other file under its base name as both.
struct DesktopAppEntry {
    QString id;
    QString name;

    friend bool operator==(const DesktopAppEntry &, const DesktopAppEntry &) = default;

    [[nodiscard]] static DesktopAppEntry read(const QString &path);
    // The program name of an Exec value, after the format's string escapes: its first argument
    // after the quoting rules, past the launchers that start another program ("env" with its
    // options and assignments, "nice", "nohup", "setsid", "sh -c", "flatpak run", …), without its
    // folder. Empty when none.
    [[nodiscard]] static QString programOf(const QString &exec);
    // A string value with the format's escapes (\s, \n, \t, \r, \\) read; any other backslash
    // stays as written.
    [[nodiscard]] static QString unescaped(const QString &value);
};
