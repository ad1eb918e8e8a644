import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Settings

// The AI page: who writes the notes, with which model, template and detail, and each
// provider's key. The logic is AISectionModel's.
Column {
    id: page

    required property SettingsViewModel settings
    readonly property AISectionModel model: settings.ai

    spacing: 10
    Component.onCompleted: model.shown = true
    Component.onDestruction: model.shown = false

    function indexed(labels) {
        return labels.map((label, index) => ({ value: index, label: label }))
    }

    SettingsNote {
        text: qsTr("L'AI scrive le note dalle tue registrazioni. Scegli il provider; le funzioni dell'app sono identiche.")
    }
    SettingsNote {
        objectName: "aiChoiceNote"
        visible: text.length > 0
        text: page.model.choiceNote
    }

    Item {
        width: page.width
        height: providers.implicitHeight + 6

        PillSelector {
            id: providers
            objectName: "aiProviderPicker"
            Accessible.name: qsTr("Chi scrive le note")
            options: page.indexed(page.model.providerLabels)
            selection: page.model.providerIndex
            onActivated: value => page.model.providerIndex = value
        }
    }

    SettingsCard {
        width: page.width

        SettingRow {
            objectName: "aiModelRow"
            visible: page.model.needsKey && page.model.providerChosen
            title: qsTr("Modello")
            note: page.model.hasKey ? "" : qsTr("Inserisci la tua chiave qui sotto per vedere i modelli disponibili.")

            Row {
                visible: page.model.hasKey
                spacing: 8

                BusyIndicator {
                    objectName: "aiModelsLoading"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.model.loadingModels
                    running: visible
                    width: 16
                    height: 16
                }
                SettingsPicker {
                    objectName: "aiModelPicker"
                    width: 200
                    accessibleLabel: qsTr("Modello")
                    options: page.indexed(page.model.modelLabels)
                    selection: page.model.modelIndex
                    onChosen: value => page.model.modelIndex = value
                }
            }
        }
        RowDivider {
            visible: page.model.needsKey && page.model.providerChosen
        }
        SettingRow {
            title: qsTr("Modello di note predefinito")
            note: qsTr("Struttura usata per le nuove registrazioni (Generale, Commerciale, Intervista…). Puoi cambiarla per singola nota dalla scheda «Riassunto».")

            SettingsPicker {
                objectName: "aiTemplatePicker"
                width: 200
                accessibleLabel: qsTr("Modello di note")
                options: page.indexed(page.model.templateNames)
                selection: page.model.templateIndex
                onChosen: value => page.model.templateIndex = value
            }
        }
        RowDivider {}
        SettingRow {
            title: qsTr("Dettaglio del riassunto")
            note: qsTr("Quanto il riassunto deve essere approfondito. «Standard» riporta tutti i punti rilevanti; «Dettagliato» è esaustivo. Modificabile anche per singola nota.")

            SettingsPicker {
                objectName: "aiDetailPicker"
                width: 200
                accessibleLabel: qsTr("Dettaglio del riassunto")
                options: page.indexed(page.model.detailLabels)
                selection: page.model.detailIndex
                onChosen: value => page.model.detailIndex = value
            }
        }
    }

    AiKeyBlock {
        objectName: "aiKeyBlock"
        width: page.width
        visible: page.model.needsKey
        model: page.model
    }
}
