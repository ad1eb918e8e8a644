import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Projects

// The pickers, the warning, "Confronta", the error and the result.
ColumnLayout {
    id: controls

    required property ComparisonPageModel pageModel
    required property MeetingChoiceModel choices
    readonly property QtObject model: pageModel.model

    spacing: 18

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        MeetingPicker {
            objectName: "pickerA"
            Layout.fillWidth: true
            placeholder: qsTr("Primo incontro")
            chosenTitle: controls.pageModel.titleA
            choices: controls.choices
            onChosen: id => controls.pageModel.chooseA(id)
        }
        IconImage {
            name: Icons.name("arrow.left.arrow.right")
            color: ThemeManager.secondaryLabel
            sourceSize: Qt.size(14, 14)
        }
        MeetingPicker {
            objectName: "pickerB"
            Layout.fillWidth: true
            placeholder: qsTr("Secondo incontro")
            chosenTitle: controls.pageModel.titleB
            choices: controls.choices
            onChosen: id => controls.pageModel.chooseB(id)
        }
    }

    Text {
        objectName: "compareSame"
        visible: controls.pageModel.sameChosen
        text: qsTr("Scegli due incontri diversi.")
        font.pixelSize: Fonts.caption
        color: ThemeManager.dark ? "#FF9F0A" : "#FF9500"
    }

    RowLayout {
        spacing: 12
        SoftButton {
            objectName: "compareButton"
            prominent: true
            text: qsTr("Confronta")
            icon.name: Icons.name("sparkles")
            enabled: controls.pageModel.canCompare
            onClicked: controls.pageModel.compare()
        }
        BusyIndicator {
            visible: controls.model && controls.model.comparing
            running: visible
            implicitWidth: 18
            implicitHeight: 18
        }
        SoftButton {
            objectName: "compareCancel"
            visible: controls.model && controls.model.comparing
            text: qsTr("Annulla")
            onClicked: controls.model.cancel()
        }
    }

    AIFailureLine {
        objectName: "compareError"
        Layout.fillWidth: true
        text: controls.model ? controls.model.error : ""
        remedy: controls.model ? controls.model.errorRemedy : 0
        onRetry: controls.pageModel.compare()
    }

    Rectangle {
        Layout.fillWidth: true
        visible: controls.model && controls.model.result.length > 0
        implicitHeight: result.height + 32
        radius: 12
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

        MarkdownNotes {
            id: result
            objectName: "compareResult"
            x: 16
            y: 16
            width: parent.width - 32
            text: controls.model ? controls.model.result : ""
            selectable: true
        }
    }
}
