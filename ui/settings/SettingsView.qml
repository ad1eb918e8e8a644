import QtQuick
import Norvane.Theme
import Norvane.Settings
import Norvane.Maintenance

// The settings window's content: the section list, the page of the chosen section under its
// title, the close button and the window's alerts. A new one for each presentation, so its
// state starts afresh at every opening.
Rectangle {
    id: root

    objectName: "settingsView"
    property string initialSection: "profilo"
    readonly property SettingsViewModel settings: viewModel

    // The presenter closes the window or the sheet.
    signal closeRequested()

    width: 900
    height: 660
    implicitWidth: 900
    implicitHeight: 660
    color: ThemeManager.background

    SettingsViewModel {
        id: viewModel
        initialSection: root.initialSection
    }

    Component.onCompleted: viewModel.appeared()

    SettingsSidebar {
        id: sidebar
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: 215
        settings: viewModel
    }

    Rectangle {
        id: divider
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: sidebar.right
        width: 1
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
    }

    ThemedScrollView {
        id: scroller
        objectName: "settingsScroller"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: divider.right
        anchors.right: parent.right

        Column {
            x: 36
            y: 36
            width: scroller.contentWidth - 72
            spacing: 24
            bottomPadding: 36

            Text {
                objectName: "settingsPageTitle"
                width: parent.width
                text: viewModel.sectionTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.title
                font.weight: Font.Bold
                color: ThemeManager.ink
            }

            SettingsPages {
                width: parent.width
                settings: viewModel
            }
        }
    }

    SettingsCloseButton {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        onClicked: root.closeRequested()
    }

    Shortcut {
        // Escape closes the sheet on top first.
        enabled: !viewModel.showReport && !viewModel.showMigrate
        sequences: [StandardKey.Cancel]
        onActivated: root.closeRequested()
    }

    ReportProblemSheet {
        wanted: viewModel.showReport
        onDismissed: viewModel.showReport = false
    }

    MigrateFolderPopup {
        wanted: viewModel.showMigrate
        plan: viewModel.migratePlan
        onDismissed: {
            viewModel.showMigrate = false
            viewModel.migrateSheetClosed()
        }
    }

    SettingsAlert {
        objectName: "resyncAlert"
        wanted: viewModel.showResyncAlert
        title: qsTr("Risincronizzare da capo?")
        message: qsTr("Questo computer dimenticherà quello che credeva di sapere circa %1 e riscaricherà tutto. Le tue note restano dove sono: non si perde niente.").arg(viewModel.syncPage.serviceName)
        actionText: qsTr("Risincronizza")
        onConfirmed: viewModel.resync()
        onDismissed: viewModel.showResyncAlert = false
    }

    BackupQuestion {
        objectName: "exportPrefsQuestion"
        wanted: viewModel.showExportPrefs
        onChosen: withKeys => viewModel.storage.exportPrefs(withKeys)
        onDismissed: viewModel.showExportPrefs = false
    }

    SettingsAlert {
        objectName: "importDoneAlert"
        wanted: viewModel.showImportDone
        title: qsTr("Impostazioni importate")
        // What the file carried and was not taken comes after.
        message: qsTr("Riavvia Norvane per applicare tema e lingua. Su questo computer non ci sono permessi da concedere di nuovo: servono solo un server audio (PulseAudio o PipeWire) e, se li usi, i file dei calendari nella loro cartella.")
            + (viewModel.storage.importNote.length > 0 ? "\n\n" + viewModel.storage.importNote : "")
        actionText: qsTr("Riavvia ora")
        cancelText: qsTr("Più tardi")
        onConfirmed: viewModel.relaunch()
        onDismissed: viewModel.showImportDone = false
    }

    SettingsAlert {
        objectName: "restartAlert"
        wanted: viewModel.showRestartAlert
        title: qsTr("Riavviare Norvane?")
        message: qsTr("La nuova lingua dell'interfaccia sarà attiva dopo il riavvio dell'app. Il riassunto e la trascrizione usano già la lingua scelta.")
        actionText: qsTr("Riavvia ora")
        cancelText: qsTr("Più tardi")
        onConfirmed: viewModel.relaunch()
        onDismissed: viewModel.showRestartAlert = false
    }
}
