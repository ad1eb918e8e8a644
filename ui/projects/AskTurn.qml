import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Notes
import Norvane.Projects

// One question and its answer: the search under way, or the answer, its sources and actions.
Column {
    id: turn

    required property int index
    required property string turnId
    required property string question
    required property string answer
    required property bool pending
    required property var sourceIDs
    required property var sourceTitles
    required property bool saved
    required property string saveError
    required property string exportName
    required property AskAllPageModel pageModel
    property Flickable flickable: null

    spacing: 6
    bottomPadding: 8

    Text {
        objectName: "askQuestion"
        width: parent.width
        text: turn.question
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.title3
        font.weight: Font.DemiBold
        color: ThemeManager.accent
    }

    Row {
        visible: turn.pending
        spacing: 8
        BusyIndicator {
            running: turn.pending
            implicitWidth: 16
            implicitHeight: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "askSearching"
            text: qsTr("Sto cercando nelle note…")
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MarkdownNotes {
        objectName: "askAnswer"
        visible: !turn.pending
        width: parent.width
        text: turn.answer
        selectable: true
        flickable: turn.flickable
    }

    AskSources {
        visible: !turn.pending && turn.sourceIDs.length > 0
        width: parent.width
        ids: turn.sourceIDs
        titles: turn.sourceTitles
        onOpen: id => turn.pageModel.openSource(id)
    }

    AskTurnActions {
        visible: !turn.pending
        width: parent.width
        question: turn.question
        answer: turn.answer
        saved: turn.saved
        saveError: turn.saveError
        exportName: turn.exportName
        onSave: turn.pageModel.save(turn.index)
    }
}
