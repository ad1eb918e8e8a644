import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// One permission: its symbol, title and description, and "Concesso", "Apri Impostazioni" or
// "Consenti" by its state.
Rectangle {
    id: row

    property string symbol
    property string title
    property string detail
    property string permissionState
    property string missing
    property bool hint
    signal grant
    signal openSettings

    objectName: "permissionRow"
    implicitHeight: Math.max(texts.implicitHeight, control.height) + 28
    radius: 12
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

    Item {
        id: iconBox
        x: 14
        y: 14
        width: 30
        height: 20
        IconImage {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: Icons.name(row.symbol)
            color: ThemeManager.accent
        }
    }
    Column {
        id: texts
        x: iconBox.x + iconBox.width + 14
        y: 14
        width: control.x - x - 14
        spacing: 3
        Text {
            text: row.title
            textFormat: Text.PlainText
            color: ThemeManager.ink
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            text: row.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ThemeManager.secondaryLabel
            font.pixelSize: Fonts.caption
        }
        Text {
            visible: row.hint
            topPadding: 2
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Appena avviato quello che manca (il server audio, il servizio delle notifiche), riavvia Norvane una volta perché lo trovi.")
            color: Qt.rgba(0.95, 0.55, 0.1, 1)
            font.pixelSize: Fonts.caption
        }
    }
    Item {
        id: control
        objectName: "permissionControl"
        readonly property bool settled: row.permissionState === "granted" || row.permissionState === "unavailable"
        readonly property color tint: row.permissionState === "unavailable" ? Qt.rgba(0.95, 0.55, 0.1, 1)
                                                                              : Qt.rgba(0.2, 0.7, 0.35, 1)
        property string label: row.permissionState === "granted" ? qsTr("Concesso")
                             : row.permissionState === "unavailable" ? row.missing
                             : row.permissionState === "denied" ? qsTr("Apri Impostazioni") : qsTr("Consenti")
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 14
        width: control.settled ? granted.implicitWidth : button.implicitWidth
        height: control.settled ? granted.implicitHeight : button.implicitHeight

        Row {
            id: granted
            visible: control.settled
            spacing: 5
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                name: Icons.name(row.permissionState === "unavailable" ? "exclamationmark.triangle.fill"
                                                                       : "checkmark.circle.fill")
                color: control.tint
            }
            Text {
                objectName: "permissionState"
                text: control.label
                color: control.tint
                font.pixelSize: Fonts.callout
            }
        }
        SoftButton {
            id: button
            objectName: "permissionButton"
            visible: !control.settled
            prominent: row.permissionState === "notDetermined"
            text: control.label
            onClicked: row.permissionState === "denied" ? row.openSettings() : row.grant()
        }
    }
}
