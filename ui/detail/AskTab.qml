import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The questions already asked about this meeting, with their answers, as plain text.
ScrollView {
    id: root

    required property MeetingDetailViewModel model

    ColumnLayout {
        width: root.availableWidth
        spacing: 14

        Repeater {
            model: root.model.chatCount

            delegate: ColumnLayout {
                required property int index
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: root.model.chatQuestionAt(index)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Fonts.body
                    font.weight: Font.DemiBold
                    color: ThemeManager.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: root.model.chatAnswerAt(index)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Fonts.body
                    color: ThemeManager.ink
                }
            }
        }
    }
}
