import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Detail

// The pane's first row: the note/transcript picker once there is a note, else the live label;
// the copy button while there is text in view.
RowLayout {
    id: bar

    required property LiveOutputPaneModel model

    spacing: 12

    PillSelector {
        id: picker
        objectName: "viewPicker"
        visible: bar.model.hasNotes
        Layout.preferredWidth: 230
        fill: true
        Accessible.name: qsTr("Vista")
        options: [
            { value: LiveOutputPaneModel.NotesMode, label: qsTr("Riassunto") },
            { value: LiveOutputPaneModel.TranscriptMode, label: qsTr("Trascrizione") }
        ]
        onActivated: value => bar.model.choose(value)

        // The window may refuse or change the choice: the picker always shows the model's mode.
        Binding {
            target: picker
            property: "selection"
            value: bar.model.viewMode
            restoreMode: Binding.RestoreNone
        }
    }

    RowLayout {
        objectName: "liveLabel"
        visible: !bar.model.hasNotes
        spacing: 5

        IconImage {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: Icons.name("waveform")
            color: ThemeManager.secondaryLabel
        }
        Text {
            text: qsTr("Trascrizione in tempo reale")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: ThemeManager.secondaryLabel
        }
    }

    Item {
        Layout.fillWidth: true
    }

    T.Button {
        objectName: "copyButton"
        visible: bar.model.showsCopy
        implicitWidth: 26
        implicitHeight: 26
        Accessible.name: qsTr("Copia")
        onClicked: bar.model.copy()

        contentItem: Item {
            IconImage {
                anchors.centerIn: parent
                width: 17
                height: 17
                name: Icons.name("doc.on.doc")
                color: ThemeManager.ink
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        QuickHelp {
            text: qsTr("Copia")
        }
    }
}
