import QtQuick
import Norvane.Theme
import Norvane.Actions

// The title of a due bucket; the overdue one in the overdue colour.
Text {
    property bool overdue: false

    objectName: "bucketHeader"
    topPadding: 6
    textFormat: Text.PlainText
    font.pixelSize: Fonts.headline * ThemeManager.textScale
    font.weight: Font.DemiBold
    color: overdue ? Qt.rgba(0.86, 0.52, 0.09, 1) : ThemeManager.ink
}
