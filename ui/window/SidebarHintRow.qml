import QtQuick
import Norvane.Theme
import Norvane.Window

// The quiet rows: an expanded project without meetings ("vuota"), the hints under
// "Registrazioni" and "Nessun risultato.".
Item {
    id: item

    required property Item row
    readonly property bool emptyProject: row.kind === "emptyProject"
    readonly property bool trayHint: row.kind === "rootHint" && row.libraryEmpty
    readonly property real insetTop: emptyProject ? 1 : 6
    readonly property real insetLeading: emptyProject ? 28 : row.kind === "rootHint" ? 16 : 18

    width: row.width
    implicitHeight: insetTop + line.implicitHeight + (emptyProject ? 1 : 10)

    Row {
        id: line
        x: item.insetLeading
        y: item.insetTop
        width: parent.width - item.insetLeading - 12
        spacing: 8

        ThemeIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: item.trayHint
            width: 14
            height: 14
            name: visible ? Icons.name("tray") : ""
            color: ThemeManager.secondaryLabel
            opacity: 0.7
        }
        Text {
            objectName: "hintText"
            width: line.width - (item.trayHint ? 22 : 0)
            text: item.row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: item.row.kind === "rootHint" && !item.trayHint ? Fonts.caption
                : item.emptyProject ? Fonts.subheadline : Fonts.callout
            color: ThemeManager.secondaryLabel
            opacity: item.trayHint || item.row.kind === "noResults" ? 1 : 0.7
        }
    }
}
