import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Actions
import Norvane.Projects

// The page of one project: its synthesis, figures, the changes since the last meeting, its
// dictionary, and its meetings, open actions and decisions.
Item {
    id: page

    property string folder
    readonly property FolderSummaryViewModel model: FolderSummaryViewModel {
        folder: page.folder
    }

    signal openMeeting(string meetingID)

    component ProjectStat: Rectangle {
        id: card

        property int value
        property string label

        objectName: "projectStat"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: stat.implicitHeight + 20
        radius: 10
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

        Column {
            id: stat
            anchors.centerIn: parent
            spacing: 2

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                font.pixelSize: Fonts.title2
                font.bold: true
                color: ThemeManager.accent
                text: String(card.value)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
                text: card.label
            }
        }
    }

    Component.onCompleted: model.appear()

    ThemedScrollView {
        id: scroll
        anchors.fill: parent

        ReadingColumn {
            width: scroll.contentWidth
            height: implicitHeight
            maxWidth: 880

            Column {
                width: parent.width
                spacing: 20

                Row {
                    spacing: 10

                    IconImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: Icons.name("folder.fill")
                        sourceSize: Qt.size(22, 22)
                        color: page.model.tint
                    }
                    PageTitle {
                        objectName: "projectTitle"
                        text: page.folder
                    }
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.secondaryLabel
                    text: qsTr("Riepilogo del progetto: cosa è ancora da fare e cosa è stato deciso, da tutti i suoi incontri.")
                }
                SynthesisCard {
                    width: parent.width
                    model: page.model
                }
                // Three fixed cards: a repeater over a list rebuilt on every count change would
                // delete the layout's children while it lays them out.
                RowLayout {
                    width: parent.width
                    spacing: 10

                    ProjectStat {
                        value: page.model.meetingCount
                        label: qsTr("incontri")
                    }
                    ProjectStat {
                        value: page.model.openCount
                        label: qsTr("azioni aperte")
                    }
                    ProjectStat {
                        value: page.model.decisionCount
                        label: qsTr("decisioni")
                    }
                }
                ChangesSection {
                    visible: page.model.meetingCount >= 2
                    width: parent.width
                    model: page.model
                }
                DictionarySection {
                    width: parent.width
                    model: page.model
                }

                SectionHeading {
                    text: qsTr("Incontri")
                    symbol: "doc.text"
                }
                Column {
                    width: parent.width
                    spacing: 10

                    Repeater {
                        model: page.model.meetingIDs
                        delegate: MeetingCard {
                            required property string modelData
                            objectName: "projectMeeting"
                            width: parent.width
                            meetingId: modelData
                            showIncipit: true
                            TapHandler {
                                onTapped: page.openMeeting(modelData)
                            }
                        }
                    }
                    EmptyLine {
                        visible: page.model.meetingCount === 0
                        text: qsTr("Nessuna nota in questo progetto.")
                    }
                }

                SectionHeading {
                    text: qsTr("Azioni aperte")
                    symbol: "checklist"
                }
                Column {
                    width: parent.width
                    spacing: 8

                    Repeater {
                        model: page.model.actionItems
                        delegate: ActionRow {
                            required property var modelData
                            objectName: "projectAction"
                            width: parent.width
                            item: modelData
                            showProvenance: true
                            flat: false
                            selecting: false
                            isSelected: false
                            onOpenRequested: meetingID => page.openMeeting(meetingID)
                        }
                    }
                    EmptyLine {
                        visible: page.model.openCount === 0
                        text: qsTr("Nessuna azione aperta per questo progetto.")
                    }
                }

                SectionHeading {
                    text: qsTr("Decisioni")
                    symbol: "checkmark.seal"
                }
                Column {
                    width: parent.width
                    spacing: 10

                    Repeater {
                        model: page.model.decisionGroups
                        delegate: DecisionCard {
                            required property var modelData
                            objectName: "projectDecisions"
                            width: parent.width
                            group: modelData
                            onClicked: page.openMeeting(modelData.id)
                        }
                    }
                    EmptyLine {
                        visible: page.model.decisionGroups.length === 0
                        text: qsTr("Nessuna decisione registrata per questo progetto.")
                    }
                }
            }
        }
    }
}
