import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// The list from which the user picks who takes care of an action. It never closes itself:
// the popover's owner closes it from picked() and cleared().
Column {
    id: picker

    property var names: []
    property string current: ""
    property bool hasCurrent: false
    readonly property alias model: rows

    signal picked(string name)
    signal cleared()

    padding: 8
    spacing: 2
    width: Math.max(190, implicitWidth)

    OwnerPickerModel {
        id: rows
        names: picker.names
        current: picker.current
        hasCurrent: picker.hasCurrent
    }

    Text {
        leftPadding: 8
        rightPadding: 8
        bottomPadding: 4
        text: qsTr("Chi se ne occupa?")
        font.pixelSize: Fonts.caption
        font.weight: Font.DemiBold
        color: ThemeManager.secondaryLabel
    }

    Text {
        visible: rows.count === 0
        width: 216
        leftPadding: 8
        rightPadding: 8
        bottomPadding: 6
        text: qsTr("Nessun nome in questo progetto. Aggiungili nel «Dizionario del progetto».")
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
        wrapMode: Text.Wrap
    }

    Repeater {
        model: rows

        OwnerPickerRow {
            width: Math.max(implicitWidth, picker.width - 2 * picker.padding)
            onClicked: picker.picked(name)
        }
    }

    Item {
        visible: picker.hasCurrent
        width: parent.width - 2 * picker.padding
        height: 9

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
        }
    }

    AbstractButton {
        objectName: "clearOwner"
        visible: picker.hasCurrent
        leftPadding: 8
        rightPadding: 8
        topPadding: 4
        bottomPadding: 4
        onClicked: picker.cleared()

        contentItem: Row {
            spacing: 6

            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: Fonts.callout
                height: Fonts.callout
                name: Icons.name("person.slash")
                color: ThemeManager.secondaryLabel
            }
            Text {
                text: qsTr("Togli il responsabile")
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
