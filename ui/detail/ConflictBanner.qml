import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme

// A sync conflict of this meeting, told until the user acknowledges it: an orange frame, the
// icon, a title in the preset's ink with its explanation, and "Ho capito".
Rectangle {
    id: banner

    property string symbol
    property string title
    property string body

    signal acknowledged()

    readonly property color orange: "#ff9500"

    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: Qt.rgba(orange.r, orange.g, orange.b, 0.1)
    border.width: 1
    border.color: Qt.rgba(orange.r, orange.g, orange.b, 0.3)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        IconImage {
            Layout.alignment: Qt.AlignTop
            name: Icons.name(banner.symbol)
            sourceSize: Qt.size(16, 16)
            color: banner.orange
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: banner.title
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
            Text {
                Layout.fillWidth: true
                text: banner.body
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
            }
        }
        SoftButton {
            objectName: "acknowledgeButton"
            Layout.alignment: Qt.AlignTop
            text: qsTr("Ho capito")
            topPadding: 4
            bottomPadding: 4
            onClicked: banner.acknowledged()
        }
    }
}
