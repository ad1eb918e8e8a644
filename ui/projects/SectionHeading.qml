import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme

// A section's heading on the project page: its symbol and title.
Row {
    id: heading

    property string text
    property string symbol

    topPadding: 6
    spacing: 6

    IconImage {
        anchors.verticalCenter: label.verticalCenter
        name: Icons.name(heading.symbol)
        sourceSize: Qt.size(13, 13)
        color: ThemeManager.ink
    }
    Text {
        id: label
        textFormat: Text.PlainText
        font.pixelSize: Fonts.headline
        font.weight: Font.DemiBold
        color: ThemeManager.ink
        text: heading.text
    }
}
