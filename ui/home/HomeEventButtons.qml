import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Home

// An event's three buttons: the brief, the note and the call (or the recording).
Row {
    id: buttons

    property string eventID: ""
    property bool hasLink: false
    property bool hasBrief: false
    property bool hasMeeting: false
    property HomeViewModel home: null

    signal join()

    spacing: 8

    SoftButton {
        objectName: "homeBrief"
        text: buttons.hasBrief ? qsTr("Brief pronto") : qsTr("Brief")
        icon.name: Icons.name(buttons.hasBrief ? "checkmark.circle.fill" : "sparkles")
        icon.color: buttons.hasBrief ? "#34C759" : ThemeManager.accent
        onClicked: buttons.home.brief(buttons.eventID)
        QuickHelp {
            text: buttons.hasBrief ? qsTr("Apri la nota per leggere il brief")
                                   : qsTr("Prepara l'incontro: dici di cosa parlerai e l'AI usa tutto quello che sa")
            wide: !buttons.hasBrief
        }
    }
    SoftButton {
        objectName: "homeNote"
        text: buttons.hasMeeting ? qsTr("Apri nota") : qsTr("Prepara nota")
        onClicked: buttons.home.openNote(buttons.eventID)
    }
    SoftButton {
        objectName: "homeCall"
        prominent: true
        text: buttons.hasLink ? qsTr("Entra") : qsTr("Registra")
        icon.name: buttons.hasLink ? "" : Icons.name("record.circle")
        onClicked: buttons.hasLink ? buttons.join() : buttons.home.record(buttons.eventID)
    }
}
