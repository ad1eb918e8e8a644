import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The panel of the merge control: what merging means, the search, the candidates.
Column {
    id: panel

    required property MergePersonModel model

    width: 320

    Column {
        x: 14
        width: panel.width - 28
        topPadding: 14
        bottomPadding: 10
        spacing: 3

        Text {
            width: parent.width
            text: panel.model.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        Text {
            width: parent.width
            text: qsTr("Diventa un'altra grafia della stessa persona: azioni, decisioni e incontri si ricompongono in un dossier solo.")
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }
        Text {
            objectName: "mergeFailure"
            width: parent.width
            visible: panel.model.failure.length > 0
            text: panel.model.failure
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            color: ThemeManager.systemRed
        }
    }

    Rectangle {
        x: 14
        width: panel.width - 28
        height: search.implicitHeight + 14
        radius: 8
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.04)

        Row {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                symbolName: "magnifyingglass"
                size: 11
                color: ThemeManager.secondaryLabel
            }
            TextField {
                id: search
                objectName: "mergeQuery"
                width: panel.width - 28 - 20 - 17
                padding: 0
                background: Item {}
                placeholderText: qsTr("Cerca una persona")
                text: panel.model.query
                onTextEdited: panel.model.query = text
                color: ThemeManager.ink
                placeholderTextColor: ThemeManager.secondaryLabel
                font.pixelSize: Fonts.callout
                Component.onCompleted: forceActiveFocus()
            }
        }
    }
    Item { width: 1; height: 10 }
    Rectangle {
        width: panel.width
        height: 1
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    Text {
        visible: panel.model.results.length === 0
        width: panel.width
        topPadding: 26
        bottomPadding: 26
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("Nessuna persona trovata.")
        font.pixelSize: Fonts.callout
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
    }
    ListView {
        id: candidates
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        visible: count > 0
        width: panel.width
        height: Math.min(260, contentHeight + 12)
        topMargin: 6
        bottomMargin: 6
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        model: panel.model.results

        delegate: AbstractButton {
            id: candidate
            required property var modelData
            objectName: "mergeCandidate"
            x: 6
            width: candidates.width - 12
            leftPadding: 8
            rightPadding: 8
            topPadding: 6
            bottomPadding: 6
            Accessible.name: modelData.name
            onClicked: panel.model.merge(modelData.name)
            onHoveredChanged: hovered ? panel.model.hovered = modelData.name : panel.model.leave(modelData.name)

            contentItem: Item {
                implicitHeight: 22
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 9
                    Rectangle {
                        width: 22
                        height: 22
                        radius: 11
                        color: candidate.modelData.color
                        Text {
                            anchors.centerIn: parent
                            text: candidate.modelData.initials
                            textFormat: Text.PlainText
                            font.pixelSize: 9
                            font.weight: Font.Bold
                            color: PersonAvatar.initialsColor(candidate.modelData.color)
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: candidate.modelData.name
                        textFormat: Text.PlainText
                        font.pixelSize: Fonts.callout
                        color: ThemeManager.ink
                    }
                }
                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: candidate.modelData.countText
                    font.pixelSize: Fonts.caption
                    color: ThemeManager.secondaryLabel
                }
            }
            background: Rectangle {
                radius: 7
                color: panel.model.hovered === candidate.modelData.name
                    ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12) : "transparent"
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
    DesktopWheel {
        flickable: candidates
    }
}
