import QtQuick
import Norvane.Theme
import Norvane.App

// The application's menu bar over the window's background, one of its menus open below it.
Rectangle {
    id: screen

    property int menu: 0

    color: ThemeManager.background

    AppMenuBar {
        id: bar
        width: parent.width
    }

    // Once laid out, as a click on the bar's title opens it.
    function openMenu() {
        const item = bar.itemAt(screen.menu)
        bar.menuAt(screen.menu).popup(item, 0, item.height)
    }
    Component.onCompleted: Qt.callLater(openMenu)
}
