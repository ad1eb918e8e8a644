import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Home

// A question for all meetings, handed on to the page that asks it.
Item {
    id: bar

    required property HomeViewModel model

    implicitHeight: field.implicitHeight + 40

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 14
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }

    IconImage {
        id: sparkle
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        name: Icons.name("sparkles")
        sourceSize: Qt.size(18, 18)
        color: ThemeManager.accent
    }

    TextArea {
        id: field
        objectName: "homeAskField"
        x: sparkle.x + sparkle.width + 12
        width: parent.width - x - send.width - 30
        anchors.verticalCenter: parent.verticalCenter
        text: bar.model.askText
        placeholderText: qsTr("Chiedi a Norvane…")
        placeholderTextColor: ThemeManager.secondaryLabel
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font.pixelSize: Fonts.title3
        color: ThemeManager.ink
        background: null
        padding: 0
        // One to four lines, then it stops growing.
        implicitHeight: Math.min(Math.max(contentHeight, fontMetrics.lineSpacing), 4 * fontMetrics.lineSpacing)
        onTextChanged: if (bar.model.askText !== text) bar.model.askText = text
        Keys.onReturnPressed: bar.model.submitAsk()
        Keys.onEnterPressed: bar.model.submitAsk()
    }

    FontMetrics {
        id: fontMetrics
        font: field.font
    }

    ToolButton {
        id: send
        objectName: "homeAskSend"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        enabled: bar.model.canSend
        icon.name: Icons.name("paperplane.fill")
        icon.color: ThemeManager.accent
        icon.width: 16
        icon.height: 16
        opacity: enabled ? 1 : 0.4
        Accessible.name: qsTr("Invia")
        onClicked: bar.model.submitAsk()
    }
}
