import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// The list from which the user picks who takes care of an action, with a field to type a name:
// it narrows the list, and a name no one has yet can be picked as typed. It never closes
// itself: the popover's owner closes it from picked() and cleared().
Column {
    id: picker

    property var names: []
    property string current: ""
    property bool hasCurrent: false
    // How tall the list of names grows before it scrolls.
    property real maximumListHeight: 240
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
        query: nameField.text
    }

    function pickTyped() {
        const name = rows.pickedForTyped()
        if (name.length > 0)
            picker.picked(name)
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

    TextField {
        id: nameField
        objectName: "ownerNameField"
        width: Math.max(174, picker.width - 2 * picker.padding)
        placeholderText: qsTr("Scrivi un nome…")
        font.pixelSize: Fonts.callout
        color: ThemeManager.ink
        placeholderTextColor: ThemeManager.secondaryLabel
        selectByMouse: true
        Accessible.name: qsTr("Nome del responsabile")
        onAccepted: picker.pickTyped()
        background: Rectangle {
            radius: 6
            color: ThemeManager.background
            border.width: 1
            border.color: nameField.activeFocus
                          ? ThemeManager.accent
                          : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.2)
        }
    }

    Text {
        visible: rows.count === 0 && !rows.offersTyped
        width: 216
        leftPadding: 8
        rightPadding: 8
        bottomPadding: 6
        text: qsTr("Nessun nome in questo progetto. Aggiungili nel «Dizionario del progetto».")
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
        wrapMode: Text.Wrap
    }

    // The names in a list of bounded height, which scrolls with its bar in sight: a project of
    // many people would otherwise run the popover past the window's edge.
    ListView {
        id: nameList
        objectName: "ownerNames"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        visible: count > 0
        width: picker.width - 2 * picker.padding
        implicitWidth: widest
        height: Math.min(contentHeight, picker.maximumListHeight)
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: rows

        // The widest row, for the picker's width.
        property real widest: 0

        delegate: OwnerPickerRow {
            width: Math.max(implicitWidth, nameList.width)
            onClicked: picker.picked(name)
            Component.onCompleted: nameList.widest = Math.max(nameList.widest, implicitWidth)
        }
        ScrollBar.vertical: TintedScrollBar {
            policy: nameList.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
    }

    // A name none of the rows is: picked as typed.
    OwnerPickerRow {
        objectName: "useTypedOwner"
        visible: rows.offersTyped
        width: Math.max(implicitWidth, picker.width - 2 * picker.padding)
        name: rows.typedName
        letter: rows.typedLetter
        isMe: false
        isCurrent: false
        label: qsTr("Usa «%1»").arg(rows.typedName)
        onClicked: picker.picked(rows.typedName)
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
