import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes

// The recording's player over the transcript that follows it: the player bar, then (with
// segments) the moments bar, the hint and one row per segment. The row being spoken is kept
// in the middle; a click on a row or a moment plays from there. The player serves the
// play-at requests for its meeting while the view is there.
ColumnLayout {
    id: root

    property string audioPath: ""
    // The meeting folder whose "transcript.json" and "moments.json" give the rows; empty: only the bar.
    property string folder: ""
    property var highlightTerms: []
    property string meetingID: ""
    // Tests hand in a player of their own.
    property AudioPlayerController player: ownPlayer

    readonly property SyncedTranscriptModel transcript: rows
    readonly property ListView listView: list

    spacing: 12

    AudioPlayerController {
        id: ownPlayer
    }
    SyncedTranscriptModel {
        id: rows
        player: root.player
        onActiveIndexChanged: if (activeIndex >= 0) root.centre(activeIndex)
    }

    Component.onCompleted: {
        player.meetingID = meetingID
        if (folder.length > 0)
            rows.load(folder)
        player.load(audioPath)
        player.serveJump()
    }
    Component.onDestruction: player.stop()

    // Scrolls the row to the middle in 0.25 s, ease-in-out. Rows far away are placed by the
    // list's estimate of their heights, so the end of the scroll places the row once more.
    function centre(index) {
        if (index < 0 || index >= list.count)
            return
        scroll.stop()
        scroll.row = index
        const from = list.contentY
        place(index)
        const to = list.contentY
        if (Math.abs(to - from) < 0.5)
            return
        list.contentY = from
        scroll.from = from
        scroll.to = to
        scroll.start()
    }

    // The row in the middle, as far as the list goes (its own centring can leave the first
    // rows' top margin out of view).
    function place(index) {
        list.positionViewAtIndex(index, ListView.Center)
        const row = list.itemAtIndex(index)
        if (!row)
            return
        const top = list.originY - list.topMargin
        const bottom = Math.max(top, list.originY + list.contentHeight + list.bottomMargin - list.height)
        list.contentY = Math.max(top, Math.min(bottom, row.y - (list.height - row.height) / 2))
    }

    PlayerBar {
        objectName: "playerBar"
        Layout.fillWidth: true
        player: root.player
    }

    // The moments and the hint stand above the rows, not in their list: the list follows the
    // playhead from its first row on, and would take them out of view under the player.
    Column {
        Layout.fillWidth: true
        Layout.topMargin: -6
        visible: rows.count > 0
        spacing: 0
        TranscriptMomentsBar {
            x: 8
            width: parent.width - 16
            visible: rows.gutter
            height: visible ? implicitHeight + 2 : 0
            transcript: rows
            onCentreRequested: (row) => root.centre(row)
        }
        Row {
            leftPadding: 8
            spacing: 6
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                name: Icons.name("hand.tap")
                sourceSize: Qt.size(Fonts.callout, Fonts.callout)
                color: ThemeManager.secondaryLabel
            }
            Text {
                text: qsTr("Tocca una frase per riprodurre da lì")
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.topMargin: -8
        visible: rows.count > 0

        ListView {
            id: list
            objectName: "syncedTranscript"
            // The view's own highlight jumps to its current row: gliding there at 400 pixels a
            // second, after rows that moved thousands of pixels, it redrew the window for minutes.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            anchors.fill: parent
            clip: true
            spacing: 2
            topMargin: 4
            bottomMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            model: rows

            delegate: TranscriptSegmentRow {
                width: list.width - 10
                transcript: rows
                highlightTerms: root.highlightTerms
            }

            NumberAnimation {
                id: scroll
                property int row: -1
                target: list
                property: "contentY"
                duration: 250
                easing.type: Easing.InOutQuad
                onFinished: root.place(row)
            }
        }
        ThemedScrollBar {
            flickable: list
        }
    }
}
