/*
 * Answers the probe's questions about the real panel by looking at this process's Qt windows
 * rather than at the panel object's own state. Opening and closing go to the panel, while the
 * visibility, key and focus checks each start from visiblePanel() and answer false when it finds
 * none. The front application comes from m_front when it is set and gives an answer, else from
 * Qt's focus window.
 */
#include "app/diagnostics/QuickPanelProbeApp.h"

#include "app/quicknote/QuickNotePanel.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

QuickPanelProbeApp::QuickPanelProbeApp(QuickNotePanel &panel, FrontWindow front)
    : m_panel(panel)
    , m_front(std::move(front))
{
    // A query handed in by the caller wins. On other platforms m_front stays empty, which
    // frontmostApplication() must test before calling it.
    if (!m_front && QGuiApplication::platformName() == QLatin1String("xcb"))
        m_front = [] { return FrontWindowX11::query(); };
}

QuickPanelProbeApp::~QuickPanelProbeApp() = default;

void QuickPanelProbeApp::hideApplication()
{
    // The application's own windows; the status item stays, as it does when a desktop hides
    // an application.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<QQuickWindow *>(window) && window->isVisible())
            window->hide();
    }
}

QString QuickPanelProbeApp::frontmostApplication() const
{
    if (m_front) {
        if (const std::optional<FrontWindowX11::Window> front = m_front()) {
            for (QWindow *window : QGuiApplication::allWindows()) {
                // handle() is tested first because winId() would create a native window for a
                // QWindow that has none yet.
                if (window->handle() && window->winId() == front->id)
                    return QGuiApplication::applicationDisplayName();
            }
            return front->applicationClass;
        }
    }
    // Without a window manager to ask, only this process's own focus is known.
    const QWindow *focus = QGuiApplication::focusWindow();
    return focus && focus->isVisible() ? QGuiApplication::applicationDisplayName() : QString();
}

void QuickPanelProbeApp::showPanel()
{
    if (!m_panel.isOpen())
        m_panel.show();
}

void QuickPanelProbeApp::closePanel()
{
    m_panel.close();
}

QQuickWindow *QuickPanelProbeApp::visiblePanel()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        // The panel is recognised by its window type, Qt::Tool; a change of the panel's flags must
        // be matched here.
        if (quick && quick->type() == Qt::Tool && quick->isVisible())
            return quick;
    }
    return nullptr;
}

bool QuickPanelProbeApp::panelVisible() const
{
    return visiblePanel() != nullptr;
}

bool QuickPanelProbeApp::panelIsKey() const
{
    const QQuickWindow *panel = visiblePanel();
    return panel && panel->isActive();
}

bool QuickPanelProbeApp::inputHasFocus() const
{
    const QQuickWindow *panel = visiblePanel();
    const QQuickItem *item = panel ? panel->activeFocusItem() : nullptr;
    // Matched by class name, since these Qt Quick classes are private; inherits() also accepts
    // controls derived from them, such as TextField.
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}
