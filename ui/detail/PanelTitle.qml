import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme

// A panel's first row: a spinner or a symbol, then the title.
RowLayout {
    id: row

    property string symbol: ""
    property color symbolColor: ThemeManager.accent
    property bool busy: false
    property alias text: title.text

    spacing: 10

    BusyIndicator {
        visible: row.busy
        running: visible
        Layout.preferredWidth: 18
        Layout.preferredHeight: 18
    }
    IconImage {
        visible: !row.busy && row.symbol.length > 0
        name: row.symbol.length > 0 ? Icons.name(row.symbol) : ""
        sourceSize: Qt.size(20, 20)
        color: row.symbolColor
    }
    Text {
        id: title
        font.pixelSize: Fonts.title3
        font.bold: true
        color: ThemeManager.ink
    }
}
