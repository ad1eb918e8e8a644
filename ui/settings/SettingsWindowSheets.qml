import QtQuick
import Norvane.Theme
import Norvane.Settings
import Norvane.Maintenance

// The settings window's alerts and sheets, each shown while its flag of the window is set. The
// window loads this file the first time one of them is wanted.
Item {
    id: window

    required property SettingsViewModel settings

    ReportProblemSheet {
        wanted: window.settings.showReport
        onDismissed: window.settings.showReport = false
    }

    MigrateFolderPopup {
        wanted: window.settings.showMigrate
        plan: window.settings.migratePlan
        onDismissed: {
            window.settings.showMigrate = false
            window.settings.migrateSheetClosed()
        }
    }

    SettingsAlert {
        objectName: "resyncAlert"
        wanted: window.settings.showResyncAlert
        title: qsTr("Risincronizzare da capo?")
        message: qsTr("Questo computer dimenticherà quello che credeva di sapere circa %1 e riscaricherà tutto. Le tue note restano dove sono: non si perde niente.").arg(window.settings.syncPage.serviceName)
        actionText: qsTr("Risincronizza")
        onConfirmed: window.settings.resync()
        onDismissed: window.settings.showResyncAlert = false
    }

    BackupQuestion {
        objectName: "exportPrefsQuestion"
        wanted: window.settings.showExportPrefs
        onChosen: withKeys => window.settings.storage.exportPrefs(withKeys)
        onDismissed: window.settings.showExportPrefs = false
    }

    SettingsAlert {
        objectName: "importDoneAlert"
        wanted: window.settings.showImportDone
        title: qsTr("Impostazioni importate")
        // What the file carried and was not taken comes after.
        message: qsTr("Riavvia Norvane per applicare tema e lingua. Ricorda di riconcedere i permessi (microfono, schermo, calendario) su questo computer.")
            + (window.settings.storage.importNote.length > 0 ? "\n\n" + window.settings.storage.importNote : "")
        actionText: qsTr("Riavvia ora")
        cancelText: qsTr("Più tardi")
        onConfirmed: window.settings.relaunch()
        onDismissed: window.settings.showImportDone = false
    }

    SettingsAlert {
        objectName: "restartAlert"
        wanted: window.settings.showRestartAlert
        title: qsTr("Riavviare Norvane?")
        message: qsTr("La nuova lingua dell'interfaccia sarà attiva dopo il riavvio dell'app. Il riassunto e la trascrizione usano già la lingua scelta.")
        actionText: qsTr("Riavvia ora")
        cancelText: qsTr("Più tardi")
        onConfirmed: window.settings.relaunch()
        onDismissed: window.settings.showRestartAlert = false
    }
}
