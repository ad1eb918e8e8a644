import QtQuick
import Norvane.Theme
import Norvane.Settings

// The page area: the section's title and its page in a scroll view. A file of its own, loaded
// after the window's first frame, so neither it nor the types it uses are loaded with the frame.
ThemedScrollView {
    id: scroller

    required property SettingsViewModel settings

    objectName: "settingsScroller"

    Column {
        x: 36
        y: 36
        width: scroller.contentWidth - 72
        spacing: 24
        bottomPadding: 36

        Text {
            objectName: "settingsPageTitle"
            width: parent.width
            text: scroller.settings.sectionTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.title
            font.weight: Font.Bold
            color: ThemeManager.ink
        }

        SettingsPages {
            width: parent.width
            settings: scroller.settings
        }
    }
}
