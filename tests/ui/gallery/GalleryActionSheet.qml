import QtQuick
import Norvane.Theme

// The new-action sheet over the fixture meetings, as a page shows it in its popup.
Rectangle {
    color: ThemeManager.sidebar
    implicitWidth: 480
    implicitHeight: sheet.implicitHeight + 40

    NewActionSheet {
        id: sheet
        x: 20
        y: 20
        suggestedFolder: "Acme"
    }
}
