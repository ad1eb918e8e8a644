import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The AI note, "notes.md": the banner, the toolbar row, the moments and the note itself.
ColumnLayout {
    id: root

    required property MeetingDetailViewModel model
    // The line about the note stands beside its controls, or above them where beside them it
    // would be cut. Decided on a later turn, never inside a pass of the layout.
    property bool introAbove: false

    function placeIntro() {
        introAbove = root.width - controls.implicitWidth - 12 < 260
    }

    spacing: 18
    onWidthChanged: Qt.callLater(placeIntro)
    Component.onCompleted: placeIntro()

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

    Text {
        objectName: visible ? "aiNoteIntro" : ""
        Layout.fillWidth: true
        Layout.bottomMargin: -10
        visible: root.introAbove
        text: intro.text
        font: intro.font
        color: intro.color
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    RowLayout {
        Layout.fillWidth: true
        Text {
            id: intro
            objectName: visible ? "aiNoteIntro" : ""
            Layout.fillWidth: true
            visible: !root.introAbove
            text: qsTr("Note generate dall'AI. Puoi modificarle a mano: le modifiche vengono salvate.")
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            Layout.minimumWidth: 12
            Layout.fillWidth: root.introAbove
        }
        RowLayout {
            id: controls

            onImplicitWidthChanged: Qt.callLater(root.placeIntro)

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
                selection: root.model.drafts.aiPreview
                onActivated: value => root.model.drafts.aiPreview = value
            }
        }
    }

    Loader {
        Layout.fillWidth: true
        active: root.model.drafts.aiUnreadable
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
