import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// The user's own notes, "mynotes.md": rendered, or in the live editor.
ColumnLayout {
    id: root

    required property MeetingDetailViewModel model

    spacing: 18

    Loader {
        Layout.fillWidth: true
        active: root.model.showsPrepareCard
        visible: active
        sourceComponent: PrepareCard {
            objectName: "prepareCard"
            model: root.model
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        PrepareButtons {
            objectName: "prepareButtons"
            visible: root.model.showsPrepareButtons
            model: root.model
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
        PreviewPill {
            objectName: "personalPreviewPill"
            selection: root.model.drafts.personalPreview
            onActivated: value => root.model.drafts.personalPreview = value
            help: qsTr("I tuoi appunti in Markdown. Vengono uniti al riassunto quando lo generi; se li modifichi dopo, premi «Rigenera» per riaggiornarlo.")
        }
    }

    UnreadableNoteLine {
        objectName: "personalUnreadableLine"
        Layout.fillWidth: true
        visible: root.model.drafts.personalUnreadable
        file: "mynotes.md"
    }

    NoteListCard {
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: root.model.drafts.personalPreview && !root.model.drafts.personalPreviewEmpty
        notesName: "personalNotesView"
        model: root.model
        file: "mynotes.md"
        text: root.model.drafts.personalNotes
        focusLine: root.model.personalFocusLine
        below: Item { height: 28 }
    }
    Loader {
        Layout.fillWidth: true
        Layout.fillHeight: true
        active: root.model.drafts.personalPreview && root.model.drafts.personalPreviewEmpty
        visible: active
        sourceComponent: NoteCard {
            Text {
                objectName: "personalNothing"
                text: qsTr("Niente da mostrare.")
                font.pixelSize: Fonts.body
                color: Qt.rgba(ThemeManager.secondaryLabel.r, ThemeManager.secondaryLabel.g, ThemeManager.secondaryLabel.b, 0.7)
            }
        }
    }

    Loader {
        Layout.fillWidth: true
        Layout.fillHeight: true
        active: !root.model.drafts.personalPreview
        visible: active
        sourceComponent: NoteEditorCard {
            model: root.model
            note: 0
            readOnly: root.model.drafts.personalUnreadable
        }
    }
}
