#pragma once

#include <QObject>
#include <QString>

// Starting at login, as the desktop's XDG autostart entry "norvane.desktop" in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart). The entry is the one truth: every control reads
// it when it is shown and changes it through setEnabled, which tells the others. Main thread only.
class LoginItem : public QObject
{
    Q_OBJECT

public:
    // Where the changes are announced.
    [[nodiscard]] static LoginItem &shared();

    // Writes or removes the entry, then announces the state read back; false (with one log line)
    // when that fails. Turning it on while it is already on changes nothing.
    static bool setEnabled(bool enabled);
    // The entry as it is now on disk.
    [[nodiscard]] static bool isEnabled();

    [[nodiscard]] static QString entryPath();
    // The entry's text for a program at `executable`, quoted as the desktop-entry format asks.
    [[nodiscard]] static QString entryText(const QString &executable);

Q_SIGNALS:
    void changed(bool enabled);

private:
    LoginItem() = default;
    static bool write(bool enabled);
};
