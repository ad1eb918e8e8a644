import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// A published note's link: shown whole in one line, copied, its page updated or (once
// confirmed) withdrawn.
ColumnLayout {
    id: group

    required property MeetingDetailViewModel model
    property string noteText

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: link.implicitHeight + 16
            radius: 6
            color: ThemeManager.card
            TextEdit {
                id: link
                objectName: "publishedLink"
                anchors.fill: parent
                anchors.margins: 8
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.NoWrap
                clip: true
                // The middle of a long link gives way, so both ends stay readable.
                text: metrics.elidedText
                font.pixelSize: Fonts.caption
                color: ThemeManager.label
                TextMetrics {
                    id: metrics
                    font: link.font
                    text: group.model.sharing.publishedURL
                    elide: Text.ElideMiddle
                    elideWidth: link.width
                }
            }
        }
        SoftButton {
            objectName: "copyLinkButton"
            text: qsTr("Copia link")
            prominent: true
            onClicked: group.model.sharing.copyPublishedLink()
        }
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
        text: qsTr("Chiunque abbia il link può vedere questa nota.")
    }
    Rectangle {
        Layout.fillWidth: true
        height: 1
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
    }
    SoftButton {
        objectName: "refreshPublishedButton"
        text: qsTr("Aggiorna contenuto pubblicato")
        enabled: !group.model.sharing.working
        onClicked: group.model.sharing.publish(group.noteText)
    }
    SoftButton {
        objectName: "disableShareButton"
        text: qsTr("Disabilita condivisione")
        danger: true
        enabled: !group.model.sharing.working
        onClicked: group.model.sharing.confirmDisableShare = true
    }
}
