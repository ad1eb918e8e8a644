import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Projects

// The top of the project page, above its lists: the name, the synthesis, the figures, the
// changes since the last meeting and the dictionary.
Column {
    id: header

    required property FolderSummaryViewModel model
    required property string folder

    spacing: 20

    component ProjectStat: Rectangle {
        id: card

        property int value
        property string label
        // Still being counted: a dash, not a count that is not yet the project's.
        property bool counting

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
                text: card.counting ? "–" : String(card.value)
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

    Row {
        spacing: 10

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            name: Icons.name("folder.fill")
            sourceSize: Qt.size(22, 22)
            color: header.model.tint
        }
        PageTitle {
            objectName: "projectTitle"
            text: header.folder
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
        model: header.model
    }
    // Three fixed cards: a repeater over a list rebuilt on every count change would
    // delete the layout's children while it lays them out.
    RowLayout {
        width: parent.width
        spacing: 10

        ProjectStat {
            value: header.model.meetingCount
            label: qsTr("incontri")
        }
        ProjectStat {
            value: header.model.openCount
            counting: header.model.busy
            label: qsTr("azioni aperte")
        }
        ProjectStat {
            value: header.model.decisionCount
            counting: header.model.busy
            label: qsTr("decisioni")
        }
    }
    ChangesSection {
        visible: header.model.meetingCount >= 2
        width: parent.width
        model: header.model
    }
    DictionarySection {
        width: parent.width
        model: header.model
    }
}
