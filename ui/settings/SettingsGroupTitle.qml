import QtQuick
import Norvane.Theme

// The heading over a card of rows. Callers pass translated text.
Text {
    leftPadding: 2
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: Fonts.subheadline
    font.weight: Font.DemiBold
    color: ThemeManager.secondaryLabel
}
