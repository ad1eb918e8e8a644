import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.App

// The main window's root until its own views arrive: the storage root and the recorder's state.
Rectangle {
    id: root

    color: ThemeManager.background

    RootPlaceholderModel {
        id: model
    }

    ReadingColumn {
        anchors.left: parent.left
        anchors.right: parent.right

        Column {
            width: parent.width
            spacing: 8

            Text {
                text: qsTr("Archivio delle registrazioni")
                font.pixelSize: Fonts.headline
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
            Text {
                width: parent.width
                text: model.storageRoot
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.pixelSize: Fonts.body
                color: ThemeManager.secondaryLabel
            }
            Item {
                width: 1
                height: 8
            }
            Text {
                text: qsTr("Registrazione")
                font.pixelSize: Fonts.headline
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
            Text {
                width: parent.width
                text: model.isRecording ? model.recorderStatus + "  " + model.elapsed : model.recorderStatus
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.body
                color: model.isRecording ? ThemeManager.systemRed : ThemeManager.secondaryLabel
            }
        }
    }
}
