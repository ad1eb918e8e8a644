import QtQuick
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Notes

// The earlier versions of one note file: a list on the left, the chosen one on the right, and
// the button that puts it back through onRestore. Opening it asks the page to save its drafts
// first (onFlushRequested), so a restore keeps the text now shown among the versions.
Rectangle {
    id: sheet

    property string meetingID
    property string file
    property string current

    signal restore(string text)
    signal flushRequested()
    signal closeRequested()

    readonly property NoteHistoryModel model: history

    implicitWidth: 760
    implicitHeight: 520
    color: ThemeManager.background

    NoteHistoryModel {
        id: history
        meetingID: sheet.meetingID
        file: sheet.file
        current: sheet.current
        onFlushRequested: sheet.flushRequested()
        onRestoreRequested: (text) => sheet.restore(text)
        onCloseRequested: sheet.closeRequested()
    }
    Component.onCompleted: history.appear()

    Item {
        id: header
        width: parent.width
        height: title.implicitHeight + 32

        Text {
            id: title
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Versioni precedenti")
            font.pixelSize: Fonts.title2
            font.bold: true
            color: ThemeManager.ink
        }
        T.AbstractButton {
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: closeLabel.implicitWidth + 8
            implicitHeight: closeLabel.implicitHeight + 6
            Accessible.name: closeLabel.text
            onClicked: sheet.closeRequested()
            contentItem: Text {
                id: closeLabel
                text: qsTr("Chiudi")
                font.pixelSize: Fonts.body
                color: ThemeManager.secondaryLabel
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    NoteHistoryEmpty {
        visible: history.count === 0
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
    }

    Row {
        visible: history.count > 0
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        ListView {
            id: list
            objectName: "versionList"
            width: 240
            height: parent.height
            clip: true
            model: history
            currentIndex: history.selectedIndex
            // The view's own highlight jumps to the current row instead of gliding there.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            activeFocusOnTab: true
            Keys.onUpPressed: history.select(history.selectedIndex - 1)
            Keys.onDownPressed: history.select(history.selectedIndex + 1)
            topMargin: 2
            spacing: 4
            delegate: NoteHistoryRow {
                width: list.width - 12
                x: 6
                onClicked: history.select(index)
            }
        }
        Rectangle {
            width: 1
            height: parent.height
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
        }
        NoteHistoryDetail {
            width: parent.width - list.width - 1
            height: parent.height
            model: history
        }
    }
}
