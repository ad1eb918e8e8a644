import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// One follow-up as editable text: copy it, ask for it again, close. The text is seeded once
// from the result; a new result comes as a new view.
FocusScope {
    id: sheet

    required property MeetingDetailViewModel model
    // The result's values when the view was made.
    required property int kind
    required property string initialText

    readonly property var info: model.ai.followUpKinds[kind] ?? ({})
    readonly property bool busy: model.ai.followupBusy >= 0
    property alias text: editor.text

    signal closeRequested()

    width: 560
    height: 560
    Keys.onEscapePressed: sheet.closeRequested()
    Component.onCompleted: editor.text = sheet.initialText

    Rectangle {
        anchors.fill: parent
        color: ThemeManager.background
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        RowLayout {
            spacing: 8
            IconImage {
                name: Icons.name(sheet.info.symbol ?? "envelope")
                sourceSize: Qt.size(16, 16)
                color: ThemeManager.accent
            }
            Text {
                text: sheet.info.label ?? ""
                font.pixelSize: Fonts.title3
                font.bold: true
                color: ThemeManager.ink
            }
            Item { Layout.fillWidth: true }
            SheetCloseButton {
                objectName: "followUpCloseIcon"
                onClicked: sheet.closeRequested()
            }
        }
        Text {
            Layout.fillWidth: true
            text: sheet.info.hint ?? ""
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 300
            radius: 10
            color: ThemeManager.card
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
            clip: true
            ScrollView {
                anchors.fill: parent
                TextArea {
                    id: editor
                    objectName: "followUpEditor"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    padding: 10
                    font.pixelSize: 14
                    color: ThemeManager.ink
                    background: null
                    focus: true
                }
            }
        }
        RowLayout {
            spacing: 10
            SoftButton {
                objectName: "followUpCopy"
                text: qsTr("Copia")
                icon.name: Icons.name("doc.on.doc")
                prominent: true
                onClicked: sheet.model.ai.copyPlain(editor.text)
            }
            SoftButton {
                objectName: "followUpRegenerate"
                text: qsTr("Rigenera")
                icon.name: Icons.name("arrow.clockwise")
                enabled: !sheet.busy
                onClicked: sheet.model.ai.regenerateFollowUp()
            }
            BusyIndicator {
                objectName: "followUpSpinner"
                visible: sheet.busy
                running: visible
                implicitWidth: 18
                implicitHeight: 18
            }
            Item { Layout.fillWidth: true }
            SoftButton {
                objectName: "followUpClose"
                text: qsTr("Chiudi")
                onClicked: sheet.closeRequested()
            }
        }
        // A failed "Rigenera" says so here, not only on the card under the sheet.
        Text {
            objectName: "followUpSheetError"
            Layout.fillWidth: true
            visible: sheet.model.ai.followupError.length > 0
            text: sheet.model.ai.followupError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            color: "#ff3b30"
        }
    }
}
