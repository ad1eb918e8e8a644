import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The header of a project group: its folder symbol in the project colour, the name, the count
// and, for a named project, a chevron; pressing it opens the project. The group without a
// project shows a tray and does nothing.
AbstractButton {
    id: header

    property string title
    property string folder
    property bool hasFolder: false
    property var folderColor
    property int count: 0
    readonly property real textScale: ThemeManager.textScale
    readonly property color tint: folderColor ? folderColor : ThemeManager.accent

    signal openFolder()

    objectName: "projectHeader"
    enabled: hasFolder
    topPadding: 6
    Accessible.name: title
    onClicked: header.openFolder()

    contentItem: Row {
        spacing: 8

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbolName: header.hasFolder ? "folder.fill" : "tray"
            size: 13 * header.textScale
            color: header.hasFolder ? header.tint : ThemeManager.secondaryLabel
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            textFormat: Text.PlainText
            font.pixelSize: Fonts.headline * header.textScale
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: countText.implicitWidth + 14
            height: countText.implicitHeight + 2
            radius: height / 2
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)

            Text {
                id: countText
                anchors.centerIn: parent
                text: qsTr("%1").arg(header.count)
                font.pixelSize: Fonts.caption * header.textScale
                font.weight: Font.DemiBold
                color: ThemeManager.secondaryLabel
            }
        }
        Symbol {
            visible: header.hasFolder
            anchors.verticalCenter: parent.verticalCenter
            symbolName: "chevron.right"
            size: 9 * header.textScale
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.3)
        }
    }
    background: Item {}

    HoverHandler {
        enabled: header.hasFolder
        cursorShape: Qt.PointingHandCursor
    }
    FocusRing {}
}
