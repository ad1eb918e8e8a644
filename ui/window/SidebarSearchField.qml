import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Window

// The search field: while it holds any text the list shows only the search results.
Rectangle {
    id: box

    property ContentViewModel view

    implicitHeight: field.implicitHeight + 16
    radius: height / 2
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)

    IconImage {
        id: glass
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        name: Icons.name("magnifyingglass")
        color: ThemeManager.secondaryLabel
    }

    TextField {
        id: field
        objectName: "searchField"
        anchors.left: glass.right
        anchors.leftMargin: 6
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: clear.visible ? 6 : 12
        anchors.verticalCenter: parent.verticalCenter
        padding: 0
        background: null
        placeholderText: qsTr("Cerca")
        placeholderTextColor: ThemeManager.secondaryLabel
        color: ThemeManager.ink
        font.pixelSize: Fonts.body
        text: box.view ? box.view.searchText : ""
        onTextEdited: box.view.searchText = text
        onActiveFocusChanged: if (box.view) box.view.searchFocused = activeFocus
        Keys.onEscapePressed: box.view.searchText = ""

        Connections {
            target: box.view
            // The window moves the focus here on the search command.
            function onSearchFocusedChanged() {
                if (box.view.searchFocused && !field.activeFocus)
                    field.forceActiveFocus()
            }
        }
    }

    IconImage {
        id: clear
        objectName: "clearSearch"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: box.view && box.view.searchText.length > 0
        width: 14
        height: 14
        name: Icons.name("xmark.circle.fill")
        color: ThemeManager.secondaryLabel
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Cancella la ricerca")

        TapHandler {
            onTapped: box.view.searchText = ""
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
