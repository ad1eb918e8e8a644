import QtQuick
import Norvane.Theme
import Norvane.Actions

// The card behind a row that is not flat: card colour, a hairline border, the soft shadow.
Item {
    id: chrome

    property bool hovering: false

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 14
        hovering: chrome.hovering
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    }
}
