import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Maintenance

// The problem report: the user's description and the technical report, copied or handed to
// the mail client. Each presentation makes a new one, so everything starts afresh.
FocusScope {
    id: sheet

    readonly property ReportProblemModel model: reportModel
    property bool showDiagnostics: false

    signal closeRequested()

    // Implicit, so that the sheet that loads the view takes its size.
    implicitWidth: 520
    implicitHeight: content.implicitHeight + 48

    ReportProblemModel {
        id: reportModel
        onCloseRequested: sheet.closeRequested()
    }

    Component.onCompleted: {
        reportModel.appeared()
        editor.forceActiveFocus()
    }
    Keys.onEscapePressed: sheet.closeRequested()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: ThemeManager.background
    }

    ColumnLayout {
        id: content
        x: 24
        y: 24
        width: sheet.width - 48
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            IconImage {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: Icons.name("exclamationmark.bubble")
                color: ThemeManager.accent
            }
            Text {
                text: qsTr("Segnala un problema")
                textFormat: Text.PlainText
                font.pixelSize: Fonts.title2
                font.bold: true
                color: ThemeManager.ink
            }
            Item {
                Layout.fillWidth: true
            }
            SheetCloseButton {
                objectName: "closeReportButton"
                onClicked: sheet.closeRequested()
            }
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("Descrivi cosa è successo: cosa stavi facendo, cosa ti aspettavi e cosa è andato storto. Allegheremo automaticamente un rapporto tecnico (nessun contenuto delle tue note).")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 130
            radius: 10
            color: ThemeManager.card
            border.width: 1
            border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)

            ScrollView {
                anchors.fill: parent
                anchors.margins: 8

                TextArea {
                    id: editor
                    objectName: "reportDescription"
                    text: reportModel.desc
                    onTextChanged: reportModel.desc = text
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Fonts.body
                    color: ThemeManager.ink
                    background: null
                    padding: 0
                }
            }

            // Over an empty text only; clicks go through to the editor.
            Text {
                objectName: "reportPlaceholder"
                visible: editor.text.length === 0
                x: 13
                y: 16
                width: parent.width - 26
                text: qsTr("Es. «Ho avviato un incontro su Zoom ma non è stato registrato l'audio dell'interlocutore…»")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.body
                color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.3)
            }
        }

        AbstractButton {
            id: disclosure
            objectName: "diagnosticsDisclosure"
            Layout.fillWidth: true
            implicitHeight: disclosureRow.implicitHeight
            onClicked: sheet.showDiagnostics = !sheet.showDiagnostics
            background: null
            contentItem: Item {}

            Row {
                id: disclosureRow
                spacing: 6

                IconImage {
                    width: 10
                    height: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: Icons.name(sheet.showDiagnostics ? "chevron.down" : "chevron.right")
                    color: ThemeManager.secondaryLabel
                }
                IconImage {
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: Icons.name("stethoscope")
                    color: ThemeManager.secondaryLabel
                }
                Text {
                    text: qsTr("Mostra il rapporto tecnico allegato")
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.secondaryLabel
                }
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }

        Rectangle {
            visible: sheet.showDiagnostics
            Layout.fillWidth: true
            Layout.preferredHeight: 140
            radius: 8
            color: ThemeManager.card

            ThemedScrollView {
                anchors.fill: parent
                anchors.margins: 8

                TextEdit {
                    objectName: "diagnosticsText"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    text: reportModel.diagnostics
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pixelSize: Fonts.caption
                    color: ThemeManager.secondaryLabel
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true

            SoftButton {
                objectName: "copyReportButton"
                text: reportModel.copied ? qsTr("Copiato!") : qsTr("Copia rapporto")
                icon.name: Icons.name(reportModel.copied ? "checkmark" : "doc.on.doc")
                onClicked: reportModel.copy()
            }
            Item {
                Layout.fillWidth: true
            }
            SoftButton {
                objectName: "sendReportButton"
                text: qsTr("Invia via email")
                prominent: true
                onClicked: reportModel.sendEmail()
            }
        }

        // A report the mail client could not take: it is on the clipboard, and the sheet stays.
        Text {
            objectName: "reportNotice"
            visible: reportModel.notice.length > 0
            Layout.fillWidth: true
            text: reportModel.notice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.ink
        }
    }

    // Return is the default action outside the editor, where it breaks lines; Ctrl+Return
    // sends from anywhere.
    Shortcut {
        sequences: ["Return", "Enter", "Ctrl+Return", "Ctrl+Enter"]
        onActivated: reportModel.sendEmail()
    }
}
