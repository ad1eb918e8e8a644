import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Home

// The sheet's header and the pane of its phase, over one model made for this opening.
ColumnLayout {
    id: content

    property alias eventID: brief.eventID
    property alias meetingID: brief.meetingID
    property alias initialIntent: brief.initialIntent
    property QtObject store: null
    property QtObject calendar: null
    readonly property alias model: brief

    signal closeRequested()
    signal used(string meetingID)

    spacing: 16

    BriefViewModel {
        id: brief
        onCloseRequested: content.closeRequested()
        onUsed: id => content.used(id)
    }

    Component.onCompleted: {
        if (content.store)
            brief.store = content.store
        if (content.calendar)
            brief.calendar = content.calendar
        brief.open()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                spacing: 8
                IconImage {
                    name: Icons.name("sparkles")
                    color: ThemeManager.accent
                    sourceSize: Qt.size(18, 18)
                }
                Text {
                    text: qsTr("Prepara l'incontro")
                    font.pixelSize: Fonts.title2
                    font.weight: Font.Bold
                    color: ThemeManager.ink
                }
            }
            Text {
                objectName: "briefSubtitle"
                Layout.fillWidth: true
                text: brief.subtitle
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        ToolButton {
            objectName: "briefClose"
            Layout.alignment: Qt.AlignTop
            flat: true
            icon.name: Icons.name("xmark")
            icon.color: ThemeManager.secondaryLabel
            icon.width: 14
            icon.height: 14
            Accessible.name: qsTr("Chiudi")
            onClicked: content.closeRequested()
        }
    }

    Loader {
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: {
            switch (brief.phaseName) {
            case "intent":
                return intentPane
            case "loading":
                return loadingPane
            case "failed":
                return failedPane
            default:
                return readyPane
            }
        }
    }

    Component {
        id: intentPane
        BriefIntentPane { model: brief }
    }

    Component {
        id: loadingPane
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 10
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: true
                    implicitWidth: 28
                    implicitHeight: 28
                }
                Text {
                    text: qsTr("Preparo il brief…")
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.secondaryLabel
                }
                SoftButton {
                    objectName: "briefCancel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Annulla")
                    onClicked: brief.cancel()
                }
            }
        }
    }

    Component {
        id: failedPane
        ColumnLayout {
            spacing: 10
            Label {
                text: qsTr("Non è stato possibile generare il brief")
                font.pixelSize: Fonts.callout
                color: ThemeManager.dark ? "#FF9F0A" : "#FF9500"
            }
            Text {
                objectName: "briefFailure"
                Layout.fillWidth: true
                text: brief.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: ThemeManager.ink
            }
            RowLayout {
                spacing: 8
                SoftButton {
                    objectName: "briefSettings"
                    visible: brief.remedy === 2
                    prominent: true
                    text: qsTr("Apri le impostazioni AI")
                    onClicked: SettingsLink.open("ai")
                }
                SoftButton {
                    objectName: "briefRetry"
                    text: qsTr("Riprova")
                    onClicked: brief.retry()
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: readyPane
        BriefReadyPane { model: brief }
    }
}
