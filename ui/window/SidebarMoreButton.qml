import QtQuick
import Norvane.Theme
import Norvane.Window

// "Mostra altre (n)" / "Mostra meno" under a long project list.
Item {
    id: item

    required property Item row

    width: row.width
    implicitHeight: button.implicitHeight + 6

    SidebarTextButton {
        id: button
        objectName: "moreProjects"
        x: 30
        y: 2
        text: item.row.title
        symbol: item.row.symbol
        font.pixelSize: Fonts.subheadline
        tint: ThemeManager.secondaryLabel
        onClicked: item.row.sidebar.navigation.activate(item.row.index)
    }
}
