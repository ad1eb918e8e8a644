import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Detail

// "Aggiungi azione": an action the call did not catch, written into the personal notes.
AbstractButton {
    id: row

    required property MeetingDetailViewModel model
    readonly property string label: qsTr("Aggiungi azione")

    implicitWidth: contentItem.implicitWidth
    implicitHeight: contentItem.implicitHeight + 4
    Accessible.name: row.label
    onClicked: row.model.openNewAction()

    contentItem: IconLabel {
        spacing: 6
        icon.name: Icons.name("plus.circle")
        icon.color: ThemeManager.accent
        icon.width: 14
        icon.height: 14
        text: row.label
        font.pixelSize: Fonts.callout
        font.weight: Font.Medium
        color: ThemeManager.accent
        opacity: row.down ? 0.65 : 1
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    QuickHelp {
        text: qsTr("Un'azione che la call non ha colto — finisce nelle tue note")
        leading: true
    }
}
