import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The AI note, "notes.md": the banner, the toolbar row, the moments and the note itself.
ColumnLayout {
    id: root

    required property MeetingDetailViewModel model

    spacing: 18

    // Made only while it shows, like the lines below: most notes have neither.
    Loader {
        Layout.fillWidth: item ? item.progress : false
        Layout.maximumWidth: root.width
        active: root.model.aiBanner !== 0
        visible: active
        sourceComponent: AINoteBanner {
            model: root.model
        }
    }

    // The line about the note beside its controls, or above them in a narrow column, where beside
    // them it would be cut.
    GridLayout {
        id: intro

        readonly property bool stacked: width - controls.implicitWidth - columnSpacing < 260

        Layout.fillWidth: true
        columns: stacked ? 1 : 2
        columnSpacing: 12
        rowSpacing: 8

        Text {
            objectName: "aiNoteIntro"
            Layout.fillWidth: true
            text: qsTr("Note generate dall'AI. Puoi modificarle a mano: le modifiche vengono salvate.")
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        RowLayout {
            id: controls

            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter

            ChoiceMenuButton {
                objectName: "templateMenu"
                symbol: "doc.text"
                text: root.model.templateName
                items: root.model.templateNames
                current: root.model.templateIndex
                help: qsTr("Modello di note (cambia struttura e rigenera)")
                onChosen: index => root.model.chooseTemplate(index)
            }
            ChoiceMenuButton {
                objectName: "detailMenu"
                symbol: "list.bullet"
                text: root.model.detailLabels[root.model.detailIndex] ?? ""
                items: root.model.detailLabels
                current: root.model.detailIndex
                help: qsTr("Livello di dettaglio del riassunto (rigenera)")
                onChosen: index => root.model.chooseDetail(index)
            }
            PreviewPill {
                objectName: "aiPreviewPill"
                selection: root.model.aiPreview
                onActivated: value => root.model.aiPreview = value
            }
        }
    }

    Loader {
        Layout.fillWidth: true
        active: root.model.aiUnreadable
        visible: active
        sourceComponent: UnreadableNoteLine {
            objectName: "aiUnreadableLine"
            file: "notes.md"
        }
    }

    Loader {
        Layout.fillWidth: true
        Layout.bottomMargin: 2
        active: root.model.moments.length > 0
        visible: active
        sourceComponent: MomentsRow {
            model: root.model
        }
    }

    AINoteArea {
        Layout.fillWidth: true
        Layout.fillHeight: true
        model: root.model
    }
}
