#pragma once

#include "app/diagnostics/QuickPanelProbe.h"
#include "platform/desktop/FrontWindowX11.h"

#include <QString>

#include <functional>
#include <optional>

class QQuickWindow;
class QuickNotePanel;

// The quick-bar checks over the real panel. Which application is in front is what the X11
// window manager publishes (the active window and its class); without it only this process's
// own focus is known, and another application's name is not. Key means the panel is the
// active window; the field means the item with the active focus takes text.
class QuickPanelProbeApp final : public QuickPanelProbe
{
public:
    // `front` asks for the active window; null: the X11 window manager when Qt runs on X11.
    using FrontWindow = std::function<std::optional<FrontWindowX11::Window>()>;

    explicit QuickPanelProbeApp(QuickNotePanel &panel, FrontWindow front = {});
    ~QuickPanelProbeApp() override;

    void hideApplication() override;
    [[nodiscard]] QString frontmostApplication() const override;
    void showPanel() override;
    void closePanel() override;
    [[nodiscard]] bool panelVisible() const override;
    [[nodiscard]] bool panelIsKey() const override;
    [[nodiscard]] bool inputHasFocus() const override;

private:
    // The first of this process's windows that is a panel and visible.
    [[nodiscard]] static QQuickWindow *visiblePanel();

    QuickNotePanel &m_panel;
    FrontWindow m_front;
};
