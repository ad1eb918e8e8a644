import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Actions

// One action as an interactive row: the done toggle (or, while selecting, the selection mark),
// the text with its owner, state and badge, the provenance line, the due-date button and, on a
// card, the chevron. A click opens the meeting, or toggles the selection while selecting.
Item {
    id: row

    property var item
    property bool showProvenance: true
    property bool flat: false
    property bool selecting: false
    property bool isSelected: false
    readonly property alias rowModel: model
    readonly property real textScale: ThemeManager.textScale

    signal openRequested(string meetingID)
    signal selectToggled()

    implicitHeight: content.implicitHeight + (flat ? 16 : 32)
    implicitWidth: 400

    ActionRowModel {
        id: model
        item: row.item
        onOpenRequested: (meetingID) => row.openRequested(meetingID)
    }

    function clickRow() {
        if (row.selecting)
            row.selectToggled()
        else
            model.open()
    }

    ActionRowChrome {
        anchors.fill: parent
        visible: !row.flat
        hovering: hover.hovered
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: row.clickRow()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => menuLoader.openAt(point.position)
    }

    RowLayout {
        id: content
        x: row.flat ? 0 : 16
        y: row.flat ? 8 : 16
        width: row.width - 2 * x
        spacing: 10

        LeadingControl {
            Layout.alignment: Qt.AlignTop
            rowModel: model
            selecting: row.selecting
            isSelected: row.isSelected
            onSelectClicked: row.selectToggled()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 5

            ActionRowControls {
                id: firstLine
                Layout.fillWidth: true
                rowModel: model
                selecting: row.selecting
            }
            Row {
                objectName: "provenance"
                visible: row.showProvenance
                spacing: 6
                Layout.fillWidth: true

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    symbolName: model.provenanceSymbol
                    size: 9 * row.textScale
                    color: ThemeManager.secondaryLabel
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, content.width / 2)
                    text: model.meetingTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Fonts.caption * row.textScale
                    color: ThemeManager.secondaryLabel
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("·")
                    font.pixelSize: Fonts.caption * row.textScale
                    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.3)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.meetingDateText
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.caption * row.textScale
                    color: ThemeManager.secondaryLabel
                }
            }
        }

        DueButton {
            id: dueButton
            Layout.alignment: Qt.AlignTop
            rowModel: model
            // While selecting, a click on the date picks the row like any other.
            enabled: !row.selecting
        }

        Symbol {
            visible: !row.flat
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4
            symbolName: "chevron.right"
            size: 9 * row.textScale
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.3)
        }
    }

    // The popovers and the confirmation are made only while one of them is wanted: a list of
    // many rows holds none of them.
    Loader {
        active: model.showOwnerPicker || model.showStatePicker || model.showDate
        sourceComponent: ActionRowPopovers {
            rowModel: model
            ownerControl: firstLine.ownerControl
            stateControl: firstLine.stateControl
            dateControl: dueButton
        }
    }

    Loader {
        id: menuLoader
        active: false
        function openAt(position) {
            active = true
            item.popup(row, position.x, position.y)
        }
        sourceComponent: ActionRowMenu {
            rowModel: model
        }
    }

    Loader {
        active: model.showDeleteConfirm
        sourceComponent: confirmDelete
    }
    Component {
        id: confirmDelete
        ActionConfirmDialog {
            objectName: "deleteConfirm"
            wanted: model.showDeleteConfirm
            titleText: qsTr("Eliminare questa azione?")
            message: qsTr("La ritrovi nel cestino e puoi rimetterla a posto.")
            actionText: qsTr("Sposta nel cestino")
            onConfirmed: model.confirmDelete()
            onDismissed: model.showDeleteConfirm = false
        }
    }
}
