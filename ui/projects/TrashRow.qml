import QtQuick
import QtQuick.Layouts
import Norvane.Theme

// One deleted note or action: its two texts, "Ripristina" and "Elimina per sempre".
Rectangle {
    id: row

    property string title
    property string subtitle
    property int titleLines: 1

    signal restoreClicked()
    signal purgeClicked()

    implicitHeight: layout.implicitHeight + 28
    radius: 12
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        Column {
            Layout.fillWidth: true
            spacing: 2

            Text {
                width: parent.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: row.titleLines
                elide: Text.ElideRight
                font.pixelSize: Fonts.callout
                color: ThemeManager.ink
                text: row.title
            }
            Text {
                width: parent.width
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
                text: row.subtitle
            }
        }
        SoftButton {
            objectName: "restoreButton"
            text: qsTr("Ripristina")
            onClicked: row.restoreClicked()
        }
        SoftButton {
            objectName: "purgeButton"
            danger: true
            text: qsTr("Elimina per sempre")
            onClicked: row.purgeClicked()
        }
    }
}
