import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The open part of a person card: the name variants and the merge control, the open actions as
// flat rows, and the first five decisions and meetings.
Column {
    id: details

    required property PeopleViewModel viewModel
    required property string name
    required property var aliases
    required property var actions
    required property var decisions
    required property string moreDecisions
    required property var meetings
    required property string moreMeetings
    readonly property real textScale: ThemeManager.textScale
    // About eight rows; more scroll inside the card.
    readonly property real maxActionsHeight: 480 * textScale
    readonly property color hairline: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)

    component SectionTitle: Text {
        topPadding: 14
        bottomPadding: 2
        font.pixelSize: Fonts.subheadline * details.textScale
        font.weight: Font.DemiBold
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.7)
    }
    component MoreLine: Text {
        visible: text.length > 0
        font.pixelSize: Fonts.caption * details.textScale
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
    }

    Item { width: 1; height: 12 }
    Rectangle { width: details.width; height: 1; color: details.hairline }
    Item { width: 1; height: 12 }

    Item {
        width: details.width
        height: Math.max(chips.height, merge.height)

        Flow {
            id: chips
            width: details.width - merge.width - 16
            spacing: 5

            Repeater {
                model: details.aliases

                AliasChip {
                    required property string modelData
                    alias: modelData
                    viewModel: details.viewModel
                }
            }
        }
        MergePersonButton {
            id: merge
            anchors.right: parent.right
            person: details.name
        }
    }
    Text {
        objectName: "unmergeFailure"
        visible: details.aliases.indexOf(details.viewModel.unmergeFailedAlias) >= 0
        topPadding: 6
        width: details.width
        wrapMode: Text.Wrap
        text: qsTr("Modifica non salvata: il file delle persone non si può scrivere.")
        font.pixelSize: Fonts.caption * details.textScale
        color: ThemeManager.systemRed
    }

    Item { width: 1; height: 14 }
    Text {
        visible: !details.actions || details.actions.count === 0
        text: qsTr("Nessuna azione aperta.")
        font.pixelSize: Fonts.callout * details.textScale
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
    }
    // The open actions as a lazy list of bounded height: a card of thousands makes the rows
    // it shows, and the rest are one scroll away inside it.
    Item {
        visible: !!details.actions && details.actions.count > 0
        width: details.width
        height: visible ? actionList.height : 0

        ListView {
            id: actionList
            objectName: "personActions"
            // The view's own highlight jumps to its current row: gliding there at 400 pixels a
            // second, after rows that moved thousands of pixels, it redrew the window for minutes.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            width: parent.width
            height: Math.min(contentHeight, details.maxActionsHeight)
            clip: true
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            model: details.actions
            cacheBuffer: 200

            delegate: Column {
                required property var action
                required property int index
                width: actionList.width - (actionList.contentHeight > actionList.height ? 10 : 0)

                Rectangle {
                    visible: parent.index > 0
                    width: parent.width
                    height: 1
                    color: details.hairline
                }
                ActionRow {
                    objectName: "personAction"
                    width: parent.width
                    item: parent.action
                    flat: true
                    onOpenRequested: (meetingID) => details.viewModel.openMeeting(meetingID)
                }
            }
        }

        DesktopWheel {
            flickable: actionList
        }
        ThemedScrollBar {
            flickable: actionList
        }
    }

    SectionTitle {
        visible: details.decisions.length > 0
        text: qsTr("Decisioni")
    }
    Repeater {
        model: details.decisions

        AbstractButton {
            id: decision
            required property var modelData
            objectName: "personDecision"
            width: details.width
            topPadding: 3
            bottomPadding: 3
            Accessible.name: modelData.text
            onClicked: details.viewModel.openMeeting(modelData.meetingID)

            contentItem: Row {
                spacing: 8
                Symbol {
                    y: 2
                    symbolName: "checkmark.seal.fill"
                    size: 11 * details.textScale
                    color: Qt.rgba(0.16, 0.6, 0.34, 1)
                }
                Text {
                    width: decision.availableWidth - 20
                    text: decision.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: Fonts.callout * details.textScale
                    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.85)
                }
            }
            background: Item {}
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
    MoreLine {
        objectName: "moreDecisions"
        text: details.moreDecisions
    }

    SectionTitle {
        visible: details.meetings.length > 0
        text: qsTr("Incontri")
    }
    Repeater {
        model: details.meetings

        AbstractButton {
            id: meetingLine
            required property var modelData
            objectName: "personMeeting"
            width: details.width
            topPadding: 3
            bottomPadding: 3
            Accessible.name: modelData.title
            onClicked: details.viewModel.openMeeting(modelData.id)

            contentItem: Item {
                implicitHeight: meetingRow.implicitHeight
                Row {
                    id: meetingRow
                    spacing: 6
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        symbolName: "doc.text"
                        size: 11 * details.textScale
                        color: ThemeManager.secondaryLabel
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, meetingLine.availableWidth - 160)
                        text: meetingLine.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Fonts.callout * details.textScale
                        color: ThemeManager.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("·")
                        font.pixelSize: Fonts.caption * details.textScale
                        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: meetingLine.modelData.date
                        textFormat: Text.PlainText
                        font.pixelSize: Fonts.caption * details.textScale
                        color: ThemeManager.secondaryLabel
                    }
                }
                Symbol {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    symbolName: "chevron.right"
                    size: 9 * details.textScale
                    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.3)
                }
            }
            background: Item {}
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
    MoreLine {
        objectName: "moreMeetings"
        text: details.moreMeetings
    }
}
