import QtQuick
import Norvane.Theme
import Norvane.Home

// The photo, when there is one, the salutation and today's date.
Row {
    id: greeting

    required property HomeViewModel model

    spacing: 14

    Item {
        visible: greeting.model.photo.length > 0
        width: 52
        height: 52
        anchors.verticalCenter: parent.verticalCenter

        CirclePhoto {
            objectName: "homePhoto"
            anchors.fill: parent
            image: greeting.model.photo
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
        }
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "homeGreeting"
            text: greeting.model.greeting
            textFormat: Text.PlainText
            font.family: "Noto Serif"
            font.pixelSize: Fonts.largeTitle
            font.weight: Font.Bold
            color: ThemeManager.ink
        }
        Text {
            objectName: "homeDate"
            text: greeting.model.dateText
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
    }
}
