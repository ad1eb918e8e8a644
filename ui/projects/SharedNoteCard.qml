import QtQuick
import QtQuick.Layouts
import Norvane.Theme

// One published note: its title and shown link, the four buttons, and why the last withdrawal
// failed.
Item {
    id: card

    property string title
    property string link
    property string error
    property bool working: false

    signal openPage()
    signal copyLink()
    signal openNote()
    signal disable()

    implicitHeight: column.implicitHeight + 28

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 12
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }

    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 8

        Column {
            width: parent.width
            spacing: 2

            Text {
                width: parent.width
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Fonts.body
                font.weight: Font.Medium
                color: ThemeManager.ink
                text: card.title
            }
            Text {
                objectName: "sharedLink"
                visible: card.link.length > 0
                width: parent.width
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
                text: card.link
            }
        }
        RowLayout {
            width: parent.width
            spacing: 8

            SoftButton {
                objectName: "openPageButton"
                text: qsTr("Apri pagina")
                onClicked: card.openPage()
            }
            SoftButton {
                objectName: "copyLinkButton"
                text: qsTr("Copia link")
                onClicked: card.copyLink()
            }
            SoftButton {
                objectName: "openNoteButton"
                text: qsTr("Apri nota")
                onClicked: card.openNote()
            }
            Item {
                Layout.fillWidth: true
            }
            SoftButton {
                objectName: "disableButton"
                danger: true
                enabled: !card.working
                text: qsTr("Disabilita")
                onClicked: card.disable()
            }
        }
        Text {
            objectName: "sharedError"
            visible: card.error.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption
            color: ThemeManager.systemRed
            text: card.error
        }
    }
}
