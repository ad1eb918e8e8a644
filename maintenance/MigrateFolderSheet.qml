import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Maintenance

// The move of the notes folder out of a cloud-synced folder: the plan's summary, the run's
// progress and its outcome, all following the shared migrator's phase.
Column {
    id: sheet

    property var plan
    readonly property MigrateFolderModel model: migrate
    readonly property real innerWidth: width - 2 * padding

    // The presenter closes the sheet.
    signal closeRequested()

    objectName: "migrateFolderSheet"
    width: 520
    padding: 24
    spacing: 16

    MigrateFolderModel {
        id: migrate
        plan: sheet.plan
    }

    Text {
        width: sheet.innerWidth
        text: qsTr("Porta le note a casa")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.title2
        font.weight: Font.DemiBold
        color: ThemeManager.ink
    }

    Loader {
        width: sheet.innerWidth
        sourceComponent: migrate.page === MigrateFolderModel.Page.working ? working
                       : migrate.page === MigrateFolderModel.Page.success ? success : summary
    }

    Text {
        objectName: "migrateFailure"
        width: sheet.innerWidth
        visible: migrate.failureMessage !== ""
        text: migrate.failureMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.systemRed
    }

    Rectangle {
        width: sheet.innerWidth
        height: 1
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
    }

    Item {
        width: sheet.innerWidth
        height: rightButton.implicitHeight

        SoftButton {
            id: leftButton
            objectName: migrate.page === MigrateFolderModel.Page.success ? "migrateShowOld"
                      : migrate.busy ? "migrateStop" : "migrateCancel"
            text: migrate.page === MigrateFolderModel.Page.success ? qsTr("Mostra la vecchia cartella")
                : migrate.busy ? qsTr("Interrompi") : qsTr("Annulla")
            onClicked: {
                if (migrate.page === MigrateFolderModel.Page.success) {
                    migrate.showOldFolder()
                } else if (migrate.busy) {
                    migrate.stop()
                } else {
                    migrate.finish()
                    sheet.closeRequested()
                }
            }
        }
        SoftButton {
            id: rightButton
            objectName: migrate.page === MigrateFolderModel.Page.success ? "migrateDone" : "migrateStart"
            anchors.right: parent.right
            prominent: true
            enabled: !migrate.busy && (migrate.hasPlan || migrate.page === MigrateFolderModel.Page.success)
            text: migrate.page === MigrateFolderModel.Page.success ? qsTr("Fine") : qsTr("Copia le note")
            onClicked: {
                if (migrate.page === MigrateFolderModel.Page.success) {
                    migrate.finish()
                    sheet.closeRequested()
                } else {
                    migrate.start()
                }
            }
        }
    }

    Component {
        id: summary
        MigrateFolderSummary {
            model: migrate
        }
    }

    Component {
        id: working
        Column {
            spacing: 10

            Row {
                spacing: 10
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    running: true
                    width: 16
                    height: 16
                }
                Text {
                    objectName: "migratePhaseText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: migrate.phaseText
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.ink
                }
            }
            ProgressBar {
                objectName: "migrateProgress"
                width: sheet.innerWidth
                visible: migrate.progress >= 0
                from: 0
                to: 1
                value: Math.max(0, migrate.progress)
            }
            Text {
                text: qsTr("Non chiudere Norvane.")
                textFormat: Text.PlainText
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
            }
        }
    }

    Component {
        id: success
        Column {
            spacing: 10

            Row {
                spacing: 6
                IconImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: Icons.name("checkmark.circle.fill")
                    color: "#34c759"
                }
                Text {
                    objectName: "migrateSuccess"
                    anchors.verticalCenter: parent.verticalCenter
                    text: migrate.successText
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    font.weight: Font.DemiBold
                    color: "#34c759"
                }
            }
            Text {
                width: sheet.innerWidth
                text: migrate.successNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
            }
        }
    }
}
