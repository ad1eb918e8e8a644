import QtQuick
import Norvane.Theme
import Norvane.Window

// The page of a section whose own view is still to come: its title and how many items it holds.
Item {
    id: page

    property ContentViewModel view

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 8

        Text {
            objectName: "sectionTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: ThemeManager.ink
            font.pixelSize: 26
            font.weight: Font.Bold
            text: page.view ? page.view.routing.sectionTitle : ""
        }

        Text {
            objectName: "sectionCount"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: ThemeManager.secondaryLabel
            font.pixelSize: 15
            visible: page.view ? page.view.counts.sectionCount > 0 : false
            text: page.view ? qsTr("%n elementi", "", page.view.counts.sectionCount) : ""
        }
    }
}
