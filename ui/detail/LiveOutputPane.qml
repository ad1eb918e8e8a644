import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The text panel of the live recording pane: the transcript while the user speaks, then the
// session's AI note or its transcript, with a copy button for the text in view.
ColumnLayout {
    id: pane

    property string notes
    property string transcript
    property int viewMode: LiveOutputPaneModel.NotesMode
    readonly property LiveOutputPaneModel model: paneModel

    // A segment was chosen; the window's view mode is the owner's to change.
    signal viewModeEdited(int mode)

    spacing: 8

    LiveOutputPaneModel {
        id: paneModel
        notes: pane.notes
        transcript: pane.transcript
        viewMode: pane.viewMode
        onViewModeChosen: mode => pane.viewModeEdited(mode)
    }

    LiveOutputPaneBar {
        Layout.fillWidth: true
        model: paneModel
    }

    LiveOutputPaneContent {
        Layout.fillWidth: true
        Layout.fillHeight: true
        model: paneModel
    }
}
