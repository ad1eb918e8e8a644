import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// One person: the header (chevron, avatar, name, open count, last seen) that opens the card,
// and once open its variants, the merge control, the open actions, decisions and meetings.
Item {
    id: card

    required property PeopleViewModel viewModel
    required property string name
    required property var aliases
    required property int openCount
    required property string pendingText
    required property string seenText
    required property bool expanded
    required property var actions
    required property var decisions
    required property string moreDecisions
    required property var meetings
    required property string moreMeetings
    readonly property real textScale: ThemeManager.textScale

    implicitHeight: column.implicitHeight + 24

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 14
        hovering: hover.hovered
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    }
    HoverHandler {
        id: hover
    }

    Column {
        id: column
        x: 12
        y: 12
        width: card.width - 24

        AbstractButton {
            objectName: "personHeader"
            width: column.width
            leftPadding: 6
            rightPadding: 6
            topPadding: 4
            bottomPadding: 4
            Accessible.name: card.name
            onClicked: card.viewModel.toggle(card.name)

            contentItem: Row {
                spacing: 10

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    symbolName: "chevron.right"
                    size: 10 * card.textScale
                    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.3)
                    rotation: card.expanded ? 90 : 0
                    Behavior on rotation {
                        NumberAnimation { duration: 160; easing.type: Easing.InOutQuad }
                    }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    radius: 14
                    color: PersonAvatar.color(card.name)
                    Text {
                        anchors.centerIn: parent
                        text: PersonAvatar.initials(card.name)
                        textFormat: Text.PlainText
                        font.pixelSize: Fonts.caption * card.textScale
                        font.weight: Font.Bold
                        color: PersonAvatar.initialsColor(PersonAvatar.color(card.name))
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        text: card.name
                        textFormat: Text.PlainText
                        font.pixelSize: Fonts.headline * card.textScale
                        font.weight: Font.DemiBold
                        color: ThemeManager.ink
                    }
                    Row {
                        spacing: 6

                        Rectangle {
                            visible: card.openCount > 0
                            width: pending.implicitWidth + 12
                            height: pending.implicitHeight + 2
                            radius: height / 2
                            color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.16)
                            Text {
                                id: pending
                                anchors.centerIn: parent
                                text: card.pendingText
                                font.pixelSize: Fonts.caption * card.textScale
                                font.weight: Font.DemiBold
                                color: ThemeManager.ink
                            }
                        }
                        Text {
                            visible: card.openCount === 0
                            text: qsTr("Niente in sospeso")
                            font.pixelSize: Fonts.caption * card.textScale
                            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
                        }
                        Text {
                            objectName: "seenDot"
                            visible: card.seenText.length > 0
                            text: qsTr("·")
                            font.pixelSize: Fonts.caption * card.textScale
                            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
                        }
                        Text {
                            objectName: "seenText"
                            visible: card.seenText.length > 0
                            text: card.seenText
                            textFormat: Text.PlainText
                            font.pixelSize: Fonts.caption * card.textScale
                            color: ThemeManager.secondaryLabel
                        }
                    }
                }
            }
            background: Item {}
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            FocusRing {}
        }

        Loader {
            width: column.width
            active: card.expanded
            visible: active
            sourceComponent: PersonCardDetails {
                width: column.width
                viewModel: card.viewModel
                name: card.name
                aliases: card.aliases
                actions: card.actions
                decisions: card.decisions
                moreDecisions: card.moreDecisions
                meetings: card.meetings
                moreMeetings: card.moreMeetings
            }
        }
    }
}
