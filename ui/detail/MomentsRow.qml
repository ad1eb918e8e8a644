import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The moments marked during the call, each a chip that replays the recording from shortly
// before it. On one row; the chips do not wrap.
RowLayout {
    id: row

    required property MeetingDetailViewModel model

    visible: model.moments.length > 0
    spacing: 8

    IconImage {
        name: Icons.name("bookmark")
        sourceSize: Qt.size(Fonts.caption, Fonts.caption)
        color: ThemeManager.accent
    }
    Text {
        text: qsTr("Momenti segnati in call")
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }
    Repeater {
        model: row.model.moments
        delegate: AbstractButton {
            id: chip
            required property var modelData
            objectName: "momentChip"
            leftPadding: 8
            rightPadding: 8
            topPadding: 3
            bottomPadding: 3
            contentItem: Text {
                text: chip.modelData.label
                font.pixelSize: Fonts.caption
                font.weight: Font.Medium
                color: ThemeManager.accent
            }
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: row.model.playMoment(chip.modelData.at)
            QuickHelp {
                text: qsTr("Riascolta il momento (riparte da poco prima)")
                wide: true
            }
        }
    }
    Item { Layout.fillWidth: true }
}
