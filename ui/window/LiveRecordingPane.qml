import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail
import Norvane.Window

// The live recording pane, shown in place of the page of the meeting being recorded: the
// session's phase and time, its controls, warnings and sources, the level strip, the live
// notes and the output pane.
Item {
    id: pane

    // The window's state; when set, the view mode and the sidebar follow it.
    property ContentViewModel view
    property int viewMode: view ? view.routing.viewMode : 0
    property bool sidebarHidden: view ? !view.sidebarVisible : false
    property alias recorder: paneModel.recorder
    readonly property LivePaneModel model: paneModel

    // The output pane's picker was used; the window's view mode is written when there is one.
    signal viewModeEdited(int mode)

    LivePaneModel {
        id: paneModel
        sidebarHidden: pane.sidebarHidden
    }

    Binding {
        when: pane.view !== null && pane.view.recorder !== null
        target: paneModel
        property: "recorder"
        value: pane.view ? pane.view.recorder : null
        restoreMode: Binding.RestoreNone
    }

    Rectangle {
        anchors.fill: parent
        color: ThemeManager.background
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 18

        LivePaneHeader {
            Layout.fillWidth: true
            z: 1
            model: paneModel
        }

        Text {
            objectName: "meetingTitle"
            Layout.fillWidth: true
            visible: paneModel.showsMeetingTitle
            text: paneModel.meetingTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: ThemeManager.secondaryLabel
        }

        LivePaneStatusRow {
            Layout.fillWidth: true
            model: paneModel
        }

        LiveWarningBanner {
            objectName: "warningBanner"
            Layout.fillWidth: true
            visible: paneModel.showsWarning
            text: paneModel.warning
        }

        LivePaneRecordingGroup {
            objectName: "recordingGroup"
            Layout.fillWidth: true
            Layout.fillHeight: !paneModel.showsOutputPane
            visible: paneModel.showsRecordingGroup
            model: paneModel
        }

        LiveOutputPane {
            objectName: "outputPane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 120
            visible: paneModel.showsOutputPane
            notes: paneModel.outputNotes
            transcript: paneModel.outputTranscript
            viewMode: pane.viewMode
            onViewModeEdited: mode => {
                if (pane.view)
                    pane.view.routing.viewMode = mode
                pane.viewModeEdited(mode)
            }
        }

        // The content stays at the top when nothing below stretches.
        Item {
            Layout.fillHeight: true
            visible: !paneModel.showsOutputPane && !paneModel.showsRecordingGroup
        }
    }
}
