import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The earlier versions of the note in view beside its current text; "Ripristina questa
// versione" writes the chosen one back through the page.
Popup {
    id: sheet

    required property MeetingDetailViewModel model
    property int chosen: -1

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(720, parent ? parent.width - 48 : 720)
    height: Math.min(520, parent ? parent.height - 48 : 520)
    modal: true
    padding: 20
    visible: model.showHistory
    onAboutToShow: {
        versions.reload()
        chosen = versions.count > 0 ? 0 : -1
    }
    onClosed: model.showHistory = false

    NoteVersionsModel {
        id: versions
        meetingID: sheet.model.meetingID
        file: sheet.model.historyFile
    }

    background: Rectangle {
        radius: 12
        color: ThemeManager.card
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            text: qsTr("Versioni precedenti")
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        Text {
            visible: versions.count === 0
            text: qsTr("Nessuna versione precedente.")
            font.pixelSize: Fonts.body
            color: ThemeManager.secondaryLabel
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            ListView {
                id: list
                Layout.preferredWidth: 200
                Layout.fillHeight: true
                clip: true
                model: versions
                delegate: ItemDelegate {
                    required property int index
                    required property string label
                    required property string reason
                    width: list.width
                    highlighted: index === sheet.chosen
                    text: label + "\n" + reason
                    onClicked: sheet.chosen = index
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextArea {
                    readOnly: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: sheet.chosen >= 0 ? versions.textAt(sheet.chosen) : sheet.model.historyCurrentText()
                    color: ThemeManager.ink
                }
            }
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            SoftButton {
                text: qsTr("Annulla")
                onClicked: sheet.close()
            }
            SoftButton {
                objectName: "restoreVersionButton"
                text: qsTr("Ripristina questa versione")
                prominent: true
                enabled: sheet.chosen >= 0
                onClicked: {
                    sheet.model.restoreVersion(versions.textAt(sheet.chosen))
                    sheet.close()
                }
            }
        }
    }
}
