import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme

// A menu in the theme's colours: the stock one keeps the style's light palette in a dark
// appearance, whatever its window says. The text colour is set per state: one colour for all
// of them would draw a disabled item as an enabled one. Its items are ThemedMenuItems, which
// follow a change of appearance; the delegate makes the items of actions and submenus so.
Menu {
    id: menu

    delegate: ThemedMenuItem {}

    // Qt 6.4's menu is as wide as its background whatever its items need, and cuts a long one
    // ("Avvia / ferma registra…"): it takes the width of its widest item.
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, widestItem + leftPadding + rightPadding)

    // A menu taller than its window scrolls, and then shows its bar all along, so that the
    // entries below the window's edge are known to be there.
    contentItem: ListView {
        id: entries
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        // The view's own highlight jumps to the current row instead of gliding there.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        ScrollBar.vertical: TintedScrollBar {
            policy: entries.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
    }

    palette.window: ThemeManager.card
    palette.active.windowText: ThemeManager.ink
    palette.inactive.windowText: ThemeManager.ink
    palette.disabled.windowText: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
    palette.dark: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.18)
    palette.mid: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.14)
    palette.light: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.16)
    palette.midlight: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.26)
}
