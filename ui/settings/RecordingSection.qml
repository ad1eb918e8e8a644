import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The recording page: the capture permissions, when to record, transcription, this computer's
// options and the applications to ignore. Switches bind to the recorder; the rest is
// RecordingSectionModel's.
Column {
    id: page

    required property SettingsViewModel settings
    readonly property RecordingSectionModel model: settings.recording
    readonly property color orange: ThemeManager.dark ? "#FF9F0A" : "#FF9500"

    spacing: 10
    // The page is kept while the window is open: it counts as shown whenever its section is, so
    // the permissions and the autostart entry are read again each time it comes into view.
    onVisibleChanged: if (model)
        model.shown = visible
    Component.onCompleted: model.shown = visible
    Component.onDestruction: if (model)
        model.shown = false

    SettingsGroupTitle {
        text: qsTr("Permessi per registrare")
    }
    SettingsCard {
        width: page.width

        SettingRow {
            title: qsTr("Microfono")
            note: page.model.micState === "unavailable"
                  ? qsTr("Nessun server audio risponde: avvia PulseAudio o PipeWire (con pipewire-pulse), poi riapri questa pagina.")
                  : qsTr("Per registrare la tua voce.")

            PermissionControl {
                buttonName: "micPermissionButton"
                state: page.model.micState
                unavailableText: qsTr("Nessun server audio")
                onGrant: page.model.grantMicrophone()
                onOpen: page.model.openMicrophoneSettings()
            }
        }
        RowDivider {}
        SettingRow {
            title: qsTr("Audio del sistema")
            note: qsTr("Per catturare la voce dell'interlocutore: l'audio che esce dal computer, preso dal server audio (PulseAudio o PipeWire). Senza, registri comunque il tuo microfono.")

            PermissionControl {
                buttonName: "screenPermissionButton"
                unavailableText: qsTr("Nessun server audio")
                state: page.model.screenState === "granted" || page.model.screenState === "unavailable"
                       ? page.model.screenState
                       : (page.model.screenRequested ? "denied" : "notDetermined")
                onGrant: page.model.grantScreen()
                onOpen: page.model.openScreenSettings()
            }
        }
    }

    Item {
        objectName: "screenRestartHint"
        visible: page.model.showsRestartHint
        width: page.width
        height: hint.implicitHeight

        IconImage {
            x: 2
            y: 1
            width: 14
            height: 14
            name: Icons.name("arrow.clockwise")
            color: page.orange
        }
        Text {
            id: hint
            x: 22
            width: parent.width - 24
            text: qsTr("L'audio del sistema arriva dal server audio: avvia PulseAudio o PipeWire (con pipewire-pulse), poi riavvia Norvane una volta.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: page.orange
        }
    }

    SettingsGroupTitle {
        topPadding: 12
        text: qsTr("Quando registrare")
    }
    RecordingWhenCard {
        width: page.width
        recorder: page.model.recorder
    }

    RecordingOptionsCards {
        width: page.width
        model: page.model
    }

    ExcludedAppsBlock {
        width: page.width
        model: page.model
    }
}
