import QtQuick
import QtQuick.Templates as T
import Norvane.Theme

// "Dimensione testo" and four segments, each an "A" of its size, bound to the theme's text size.
Item {
    id: row

    property var options: []

    implicitHeight: segments.height + 8

    Text {
        anchors.verticalCenter: segments.verticalCenter
        text: qsTr("Dimensione testo")
        textFormat: Text.PlainText
        font.pixelSize: Fonts.callout
        color: ThemeManager.ink
    }

    Rectangle {
        id: segments
        objectName: "textSizeSegments"
        anchors.right: parent.right
        y: 8
        width: 200
        height: 40
        radius: 8
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)
        Accessible.name: qsTr("Dimensione testo")

        Row {
            anchors.fill: parent
            anchors.margins: 2

            Repeater {
                model: row.options

                delegate: T.AbstractButton {
                    id: segment

                    required property var modelData
                    readonly property bool selected: ThemeManager.textSize === modelData.value

                    objectName: "textSize_" + modelData.value
                    width: parent.width / 4
                    height: parent.height
                    Accessible.name: "A"
                    Accessible.checked: selected
                    onClicked: ThemeManager.textSize = modelData.value

                    contentItem: Item {}

                    background: Rectangle {
                        radius: 6
                        color: segment.selected ? ThemeManager.card : "transparent"
                    }

                    Text {
                        anchors.centerIn: parent
                        text: "A"
                        textFormat: Text.PlainText
                        font.pixelSize: segment.modelData.pixelSize
                        font.weight: segment.selected ? Font.DemiBold : Font.Normal
                        color: segment.selected ? ThemeManager.ink : ThemeManager.secondaryLabel
                    }
                }
            }
        }
    }
}
