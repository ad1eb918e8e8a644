import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Notes

// The chosen version: whether it equals the current text, its text, and the restore button.
Item {
    id: detail

    required property NoteHistoryModel model
    readonly property color tertiary: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.26)

    Text {
        visible: detail.model.selectedIndex < 0
        anchors.centerIn: parent
        text: qsTr("Scegli una versione per vederla.")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.body
    }

    Column {
        visible: detail.model.selectedIndex >= 0
        x: 12
        y: 12
        width: parent.width - 24
        height: parent.height - 24
        spacing: 10

        Row {
            id: same
            objectName: "identicalLabel"
            visible: detail.model.identical
            spacing: 5
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: Icons.name("equal.circle")
                color: ThemeManager.secondaryLabel
            }
            Text {
                text: qsTr("È identica alla versione attuale.")
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
            }
        }

        Rectangle {
            width: parent.width
            height: parent.height - (same.visible ? same.height + 10 : 0) - actions.height - hint.height - 20
            radius: 10
            color: ThemeManager.card
            clip: true

            ThemedScrollView {
                id: scroller
                anchors.fill: parent

                TextEdit {
                    objectName: "versionPreview"
                    x: 12
                    y: 12
                    width: scroller.contentWidth - 24
                    text: detail.model.selectedText
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pixelSize: Math.round(13 * TextScale.factor(ThemeManager.textSize))
                    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.85)
                }
            }
        }

        Item {
            id: actions
            width: parent.width
            height: restore.implicitHeight

            Text {
                visible: detail.model.unreadable
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Questa versione non si può più leggere.")
                font.pixelSize: Fonts.caption
                color: ThemeManager.systemRed
            }
            SoftButton {
                id: restore
                objectName: "restoreButton"
                anchors.right: parent.right
                prominent: true
                enabled: !detail.model.identical
                text: qsTr("Ripristina questa versione")
                icon.name: Icons.name("arrow.uturn.backward")
                onClicked: detail.model.restore()
            }
        }

        Text {
            id: hint
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Ripristinando, la versione attuale viene comunque tenuta da parte: puoi tornare indietro anche da qui.")
            font.pixelSize: Fonts.caption2
            color: detail.tertiary
        }
    }
}
