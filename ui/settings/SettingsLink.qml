import QtQuick
import Norvane.Theme

// A link-styled button: accent text, underlined on hover, activated by a tap or by Space/Return.
Text {
    id: link

    property int pixelSize: Fonts.callout
    property color tint: ThemeManager.accent
    signal activated()

    textFormat: Text.PlainText
    font.pixelSize: pixelSize
    font.underline: hover.hovered || activeFocus
    color: tint
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: link.activated()
    Keys.onSpacePressed: link.activated()
    Keys.onReturnPressed: link.activated()

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: link.activated()
    }
}
