#pragma once

#include <QString>

// What the excluded-applications list stores for a file the user picked: for a desktop entry
// the program its Exec starts (the name the sound server reports for that program's streams)
// and its Name; for any other file, or an entry without a program, its base name as both.
struct DesktopAppEntry {
    QString id;
    QString name;

    friend bool operator==(const DesktopAppEntry &, const DesktopAppEntry &) = default;

    [[nodiscard]] static DesktopAppEntry read(const QString &path);
    // The program name of an Exec value: its first argument after the format's quoting and
    // escapes, past an "env" with its assignments, without its folder. Empty when none.
    [[nodiscard]] static QString programOf(const QString &exec);
};
