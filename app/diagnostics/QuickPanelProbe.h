#pragma once

#include <QString>

// What the moments probe asks of the quick-note panel and the desktop: which application is in
// front, and whether the panel opened over it ready for typing.
class QuickPanelProbe
{
public:
    virtual ~QuickPanelProbe() = default;

    virtual void hideApplication() = 0;
    // The name of the application in front; empty when none.
    [[nodiscard]] virtual QString frontmostApplication() const = 0;
    virtual void showPanel() = 0;
    virtual void closePanel() = 0;
    [[nodiscard]] virtual bool panelVisible() const = 0;
    [[nodiscard]] virtual bool panelIsKey() const = 0;
    [[nodiscard]] virtual bool inputHasFocus() const = 0;
};
