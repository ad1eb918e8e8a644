import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Dialogs
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// The page of one meeting: header, preparation banner, toolbar row, notice line and the
// content of the selected tab. The router builds a new page for every meeting id.
Item {
    id: page

    property string meetingID: ""
    property string searchText: ""
    property string focusFile: ""
    property int focusLine: -1
    property int viewMode: 0
    // The window's call joiner, for "Entra" of the prepared-note banner.
    property var callJoiner: null

    signal openMeetingRequested(string id)
    signal openProjectRequested(string name)
    signal viewModeEdited(int mode)
    signal compareRequested(string id)

    readonly property MeetingDetailViewModel model: detail

    MeetingDetailViewModel {
        id: detail
        meetingID: page.meetingID
        highlight: page.searchText
        focusFile: page.focusFile
        focusLine: page.focusLine
        onCompareRequested: id => page.compareRequested(id)
    }

    // Inputs are bound before the first load; the tab is built once the load has chosen it.
    property bool loaded: false
    Component.onCompleted: {
        detail.appear()
        loaded = true
    }

    // The page shows the note first: once a frame has drawn it, what follows the note (the
    // toolbar's buttons, the actions under the note) is made.
    function markShown() { detail.shown = true }
    Connections {
        target: page.Window.window
        enabled: page.loaded && !detail.shown
        function onFrameSwapped() { Qt.callLater(page.markShown) }
    }

    Rectangle {
        anchors.fill: parent
        color: ThemeManager.background
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 18
        visible: detail.found

        MeetingHeader {
            Layout.fillWidth: true
            model: detail
            onOpenProjectRequested: name => page.openProjectRequested(name)
        }

        // The banners, the attachments bar and the dialogs are made only when they show: most
        // meetings need none of them, and a page is built for every selection.
        Loader {
            Layout.fillWidth: true
            active: detail.banners.showsConflict
            visible: active
            sourceComponent: ConflictBanner {
                objectName: "conflictBanner"
                symbol: "arrow.triangle.branch"
                title: qsTr("Questa nota è stata modificata su due dispositivi")
                body: qsTr("Dove non sapevamo quale versione tenere, le abbiamo tenute entrambe: cercale nel testo, sono segnate. Cancella quella che non vuoi.")
                onAcknowledged: detail.banners.acknowledgeConflict()
            }
        }
        Loader {
            Layout.fillWidth: true
            active: detail.banners.showsAttachmentConflict
            visible: active
            sourceComponent: ConflictBanner {
                objectName: "attachmentConflictBanner"
                symbol: "paperclip.badge.ellipsis"
                title: qsTr("Due allegati con lo stesso nome")
                body: qsTr("Un file allegato qui e uno allegato sull'altro computer avevano lo stesso nome ma contenuto diverso. Li abbiamo tenuti entrambi: quello di questo computer è stato rinominato. Guardali negli allegati e cancella quello che non ti serve.")
                onAcknowledged: detail.banners.acknowledgeAttachmentConflict()
            }
        }

        Loader {
            Layout.fillWidth: true
            active: !detail.hasRecording && !detail.interruptedRecording
            visible: active
            sourceComponent: DraftRecordBanner {
                model: detail
                joiner: page.callJoiner
            }
        }
        Loader {
            Layout.fillWidth: true
            active: detail.interruptedRecording
            visible: active
            sourceComponent: InterruptedRecordingBanner {
                model: detail
            }
        }

        // Built once the load has chosen the tab, so the tab row starts on it.
        Loader {
            Layout.fillWidth: true
            active: page.loaded
            sourceComponent: NoteToolbar {
                model: detail
                onHistoryRequested: detail.drafts.showHistory = true
            }
        }

        // The last note request of this meeting that failed, on every tab.
        AIFailureLine {
            objectName: "noteFailure"
            Layout.fillWidth: true
            text: detail.regeneration.noteFailure
            remedy: detail.regeneration.noteFailureRemedy
            onRetry: detail.regeneration.retryNote()
        }

        Loader {
            Layout.fillWidth: true
            active: detail.attachments.chips.length > 0
            visible: active
            sourceComponent: AttachmentsBar {
                objectName: "attachmentsBar"
                model: detail.attachments
            }
        }

        NoticeLine {
            Layout.fillWidth: true
            objectName: "pageNotice"
            text: detail.notice.text
            failure: detail.notice.failure
        }

        Loader {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: page.loaded
            sourceComponent: [personalTab, aiTab, transcriptTab, askTab][detail.tab]
        }
    }

    Loader {
        readonly property bool wanted: detail.sharing.confirmDisableShare
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: DisableShareDialog {
            model: detail
        }
    }

    // The files to attach, asked for by the menu or the attachments bar; the dialog is made
    // the first time.
    Loader {
        id: attachPanel
        active: false
        sourceComponent: Item {
            function open() { dialog.open() }
            FileDialog {
                id: dialog
                objectName: "attachPanel"
                fileMode: FileDialog.OpenFiles
                acceptLabel: qsTr("Allega")
                onAccepted: detail.attachments.add(selectedFiles)
            }
        }
    }
    Connections {
        target: detail.attachments
        function onRequested() {
            attachPanel.active = true
            attachPanel.item.open()
        }
    }

    Component {
        id: personalTab
        PersonalNotesTab { model: detail }
    }
    Component {
        id: aiTab
        AITabContent { model: detail }
    }
    Component {
        id: transcriptTab
        TranscriptTab { model: detail }
    }
    Component {
        id: askTab
        AskTab { model: detail }
    }

    MeetingSheets {
        model: detail
    }

    // The versions of the note in view. The sheet is made anew each time it opens: it asks the
    // page to write its drafts first, then lists the versions. The popup itself is built on the
    // first opening.
    Loader {
        readonly property bool wanted: detail.drafts.showHistory
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: history
    }

    Component {
        id: history

        Popup {
            id: historyPopup
            objectName: "historyPopup"
            parent: Overlay.overlay
            anchors.centerIn: parent
            width: Math.min(760, parent ? parent.width - 48 : 760)
            height: Math.min(520, parent ? parent.height - 48 : 520)
            modal: true
            padding: 0
            visible: detail.drafts.showHistory
            onClosed: detail.drafts.showHistory = false

            background: Rectangle {
                color: ThemeManager.background
            }

            contentItem: Loader {
                active: detail.drafts.showHistory
                sourceComponent: NoteHistorySheet {
                    objectName: "historySheet"
                    meetingID: detail.meetingID
                    file: detail.drafts.historyFile
                    current: {
                        // Read again on every change of either draft (a merge while the sheet is open).
                        detail.drafts.personalNotes
                        detail.drafts.aiNotesDraft
                        return detail.drafts.historyCurrentText()
                    }
                    onFlushRequested: detail.drafts.flushSaves()
                    onRestore: text => detail.drafts.restoreVersion(text)
                    onCloseRequested: historyPopup.close()
                }
            }
        }
    }
}
