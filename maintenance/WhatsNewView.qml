import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Maintenance

// The news of a new series: a title, the version, one line per highlight, the changelog link
// and "Continua".
Rectangle {
    id: view

    property var items: WhatsNew.highlights
    signal close

    implicitWidth: 480
    implicitHeight: 540
    color: ThemeManager.background

    Keys.onReturnPressed: view.close()
    Keys.onEnterPressed: view.close()
    focus: true

    Column {
        id: header
        x: 28
        y: 28
        width: view.width - 56
        spacing: 4
        Text {
            text: qsTr("Cosa c'è di nuovo")
            color: ThemeManager.ink
            font.family: "serif"
            font.pixelSize: Fonts.title
            font.weight: Font.Bold
        }
        Text {
            text: "Norvane " + WhatsNew.version
            color: ThemeManager.secondaryLabel
            font.pixelSize: Fonts.subheadline
        }
    }

    ThemedScrollView {
        id: lines
        x: 28
        anchors.top: header.bottom
        anchors.topMargin: 18
        anchors.bottom: footer.top
        anchors.bottomMargin: 18
        width: view.width - 56

        Column {
            width: lines.contentWidth
            spacing: 12
            Repeater {
                model: view.items
                Row {
                    id: line
                    required property string modelData
                    objectName: "whatsNewLine"
                    width: parent.width
                    spacing: 10
                    IconImage {
                        width: 14
                        height: 14
                        name: Icons.name("sparkles")
                        color: ThemeManager.accent
                    }
                    Text {
                        width: line.width - 24
                        text: line.modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: ThemeManager.ink
                        font.pixelSize: Fonts.body
                    }
                }
            }
        }
    }

    Item {
        id: footer
        x: 28
        width: view.width - 56
        height: continueButton.implicitHeight
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28

        AbstractButton {
            objectName: "changelogLink"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Tutte le novità →")
            Accessible.name: text
            contentItem: Text {
                text: parent.text
                color: ThemeManager.accent
                font.pixelSize: Fonts.callout
            }
            background: Item {}
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            onClicked: Qt.openUrlExternally(WhatsNew.changelogURL)
        }

        SoftButton {
            id: continueButton
            objectName: "continueButton"
            anchors.right: parent.right
            prominent: true
            text: qsTr("Continua")
            onClicked: view.close()
        }
    }
}
