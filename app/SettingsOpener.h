#pragma once

#include <QPointer>
#include <QWindow>

#include <functional>

// The settings command's one settings surface. When the main window's settings sheet is open,
// that sheet and its window come forward; else the settings window does: made once, placed over
// the main window on its screen each time it opens, and raised and activated when already open,
// so that a second press never makes a second window.
class SettingsOpener
{
public:
    struct Parts {
        std::function<QWindow *()> load; // makes the settings window, hidden; none when it did not load
        std::function<QWindow *()> mainWindow; // none when there is none
        std::function<void()> showMainWindow;
    };

    explicit SettingsOpener(Parts parts);

    void open();

    [[nodiscard]] QWindow *window() const { return m_window; }
    // The main window's settings sheet while it is shown, else none.
    [[nodiscard]] static QWindow *openSheet(const QWindow *mainWindow);

private:
    Parts m_parts;
    QPointer<QWindow> m_window;
};
