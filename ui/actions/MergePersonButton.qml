import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// "Unisci": merges another owner into this card's person as a variant of the name. Shown only
// while there is another owner; its panel lists them with a search.
AbstractButton {
    id: button

    property alias person: merge.person
    readonly property alias model: merge

    objectName: "mergeButton"
    visible: merge.hasOthers
    leftPadding: 9
    rightPadding: 9
    topPadding: 4
    bottomPadding: 4
    Accessible.name: qsTr("Unisci")
    onClicked: merge.open = true

    MergePersonModel {
        id: merge
    }

    contentItem: Row {
        spacing: 5
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbolName: "arrow.triangle.merge"
            size: 10 * ThemeManager.textScale
            color: ThemeManager.secondaryLabel
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Unisci")
            font.pixelSize: Fonts.caption * ThemeManager.textScale
            color: ThemeManager.secondaryLabel
        }
    }
    background: Rectangle {
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    QuickHelp {
        // Shown as written.
        text: "Unisci un'altra persona in questa: è la stessa, chiamata in modi diversi"
    }
    FocusRing {}

    RowPopover {
        objectName: "mergePopover"
        wanted: merge.open
        onDismissed: merge.open = false

        Loader {
            active: merge.open
            sourceComponent: MergePanel {
                model: merge
            }
        }
    }
}
