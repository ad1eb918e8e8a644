/*
 * Brings one settings surface forward. open() prefers a visible sheet of the main window; failing
 * that it loads the settings window, keeps it for later calls and places it while still hidden.
 */
#include "app/SettingsOpener.h"

#include "app/SheetPlacement.h"
#include "app/WindowForward.h"

#include <QGuiApplication>

SettingsOpener::SettingsOpener(Parts parts)
    : m_parts(std::move(parts))
{
}

QWindow *SettingsOpener::openSheet(const QWindow *mainWindow)
{
    // A null main window would otherwise match windows that have no transient parent.
    if (!mainWindow)
        return nullptr;
    for (QWindow *each : QGuiApplication::topLevelWindows())
        if (each->isVisible() && each->transientParent() == mainWindow && each->objectName() == u"settingsSheet")
            return each;
    return nullptr;
}

void SettingsOpener::open()
{
    QWindow *main = m_parts.mainWindow ? m_parts.mainWindow() : nullptr;
    if (QWindow *sheet = openSheet(main)) {
        if (m_parts.showMainWindow)
            m_parts.showMainWindow();
        sheet->raise();
        sheet->requestActivate();
        return;
    }
    // The weak pointer is null again once the window is destroyed, so the next call loads another.
    if (!m_window && m_parts.load)
        m_window = m_parts.load();
    if (!m_window)
        return;
    // Placed before it shows, where the user looks: a window the user moved since stays there.
    if (!m_window->isVisible())
        SheetPlacement::centreOver(m_window, main);
    WindowForward::bring(*m_window);
}
