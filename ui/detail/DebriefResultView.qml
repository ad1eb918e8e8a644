import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// The self-review: its failure, else its text (already in the notebook), else the wait.
FocusScope {
    id: sheet

    required property MeetingDetailViewModel model
    readonly property bool showsError: model.ai.hasDebriefError
    readonly property bool showsText: !showsError && model.ai.hasDebriefResult

    signal closeRequested()

    width: 620
    height: 660
    focus: true
    // Escape is the "Chiudi" of the text; while waiting or on an error only the mark closes.
    Keys.onEscapePressed: if (sheet.showsText) sheet.closeRequested()

    Rectangle {
        anchors.fill: parent
        color: ThemeManager.background
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        RowLayout {
            spacing: 10
            IconImage {
                Layout.alignment: Qt.AlignTop
                name: Icons.name("scope")
                sourceSize: Qt.size(18, 18)
                color: ThemeManager.accent
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Text {
                    text: qsTr("Mettiti in discussione")
                    font.pixelSize: Fonts.title3
                    font.bold: true
                    color: ThemeManager.ink
                }
                Text {
                    text: qsTr("Cosa hai fatto bene, dove puoi crescere — senza sconti.")
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.secondaryLabel
                }
            }
            Item { Layout.fillWidth: true }
            SheetCloseButton {
                objectName: "debriefCloseIcon"
                Layout.alignment: Qt.AlignTop
                onClicked: sheet.closeRequested()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
        }

        // The failure.
        RowLayout {
            objectName: "debriefError"
            visible: sheet.showsError
            Layout.fillWidth: true
            spacing: 6
            IconImage {
                Layout.alignment: Qt.AlignTop
                name: Icons.name("exclamationmark.triangle.fill")
                sourceSize: Qt.size(14, 14)
                color: "#ff9500"
            }
            AIFailureLine {
                Layout.fillWidth: true
                text: sheet.model.ai.debriefError
                remedy: sheet.model.ai.debriefErrorRemedy
                onRetry: sheet.model.ai.retryDebrief()
            }
        }

        // The text.
        ScrollView {
            objectName: "debriefText"
            visible: sheet.showsText
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            MarkdownNotes {
                width: sheet.width - 40 - 14
                text: sheet.showsText ? sheet.model.ai.debriefResult : ""
                selectable: true
                // The minutes the review points to are chips that play the meeting there, under
                // the sheet: without one they would be taken out of the text and lost.
                seekEnabled: true
                onSeekRequested: seconds => sheet.model.playAt(seconds)
            }
        }
        RowLayout {
            visible: sheet.showsText
            Layout.fillWidth: true
            spacing: 10
            IconImage {
                name: Icons.name("checkmark.circle.fill")
                sourceSize: Qt.size(12, 12)
                color: "#34c759"
            }
            Text {
                text: qsTr("Salvato nel Taccuino")
                font.pixelSize: Fonts.caption
                color: "#34c759"
            }
            Item { Layout.fillWidth: true }
            SoftButton {
                objectName: "debriefCopy"
                text: qsTr("Copia")
                icon.name: Icons.name("doc.on.doc")
                onClicked: sheet.model.ai.copyDebrief()
            }
            SoftButton {
                objectName: "debriefClose"
                text: qsTr("Chiudi")
                onClicked: sheet.closeRequested()
            }
        }

        // The wait.
        Item {
            objectName: "debriefWaiting"
            visible: !sheet.showsError && !sheet.showsText
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 12
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.parent.visible
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Norvane sta rivedendo la tua condotta…")
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.secondaryLabel
                }
                SoftButton {
                    objectName: "debriefCancel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: sheet.model.ai.debriefBusy
                    text: qsTr("Annulla")
                    onClicked: {
                        sheet.model.ai.cancelDebrief()
                        sheet.closeRequested()
                    }
                }
            }
        }
        Item {
            visible: sheet.showsError
            Layout.fillHeight: true
        }
    }
}
