import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// Under an answer: keep it in the notebook, or export it.
Column {
    id: actions

    property string question: ""
    property string answer: ""
    property bool saved: false
    property string saveError: ""
    property string exportName: ""

    signal save()

    topPadding: 16

    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    Item { width: 1; height: 12 }

    Row {
        spacing: 20

        AbstractButton {
            id: saveButton
            objectName: "askSave"
            enabled: !actions.saved
            implicitWidth: saveLabel.implicitWidth
            implicitHeight: saveLabel.implicitHeight + 4
            onClicked: actions.save()
            contentItem: IconLabel {
                id: saveLabel
                spacing: 5
                icon.name: Icons.name(actions.saved ? "checkmark" : "book.closed")
                icon.width: 14
                icon.height: 14
                icon.color: ThemeManager.accent
                text: actions.saved ? qsTr("Nel Taccuino") : qsTr("Salva nel Taccuino")
                font.pixelSize: Fonts.callout
                color: ThemeManager.accent
                opacity: saveButton.enabled ? 1 : 0.6
            }
            QuickHelp {
                text: qsTr("Salva questa risposta nel Taccuino")
                leading: true
            }
        }

        TextExportMenu {
            body: actions.answer
            title: actions.question
            name: actions.exportName
        }
    }

    Text {
        objectName: "askSaveError"
        width: parent.width
        visible: actions.saveError.length > 0
        topPadding: 6
        text: actions.saveError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.caption
        color: ThemeManager.systemRed
    }
}
