import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// One phase of the update sheet: a symbol, a headline, a detail and one or two buttons, the
// prominent one second.
Column {
    id: box

    property string symbol
    property real symbolSize: 34
    property color symbolColor
    property string headline
    property string detail
    property string firstButton
    property string secondButton
    signal first
    signal second

    spacing: 12

    IconImage {
        anchors.horizontalCenter: parent.horizontalCenter
        width: box.symbolSize
        height: box.symbolSize
        name: Icons.name(box.symbol)
        color: box.symbolColor
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: box.headline
        color: ThemeManager.ink
        font.pixelSize: Fonts.callout
    }
    Text {
        objectName: "updateDetail"
        width: box.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: box.detail
        textFormat: Text.PlainText
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.caption
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 6
        spacing: 10
        SoftButton {
            objectName: "updateFirstButton"
            text: box.firstButton
            onClicked: box.first()
        }
        SoftButton {
            objectName: "updateSecondButton"
            visible: box.secondButton.length > 0
            prominent: true
            text: box.secondButton
            onClicked: box.second()
        }
    }
}
