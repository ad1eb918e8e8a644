import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Home

// The brief, what it was prepared from, its copy and its save.
ColumnLayout {
    id: pane

    required property BriefViewModel model

    spacing: 10

    ThemedScrollView {
        id: scroller
        Layout.fillWidth: true
        Layout.fillHeight: true

        Column {
            width: scroller.contentWidth - 14
            spacing: 14

            MarkdownNotes {
                objectName: "briefText"
                width: parent.width
                text: pane.model.brief
                selectable: true
                flickable: scroller.flickable
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
            }
            Text {
                objectName: "briefSources"
                width: parent.width
                text: pane.model.sourcesLine.length > 0 ? pane.model.sourcesLine
                    : qsTr("Questo brief si basa solo sul titolo dell'incontro: non ho ancora riunioni precedenti, appunti o allegati da cui partire. Diventerà più ricco man mano che il dossier cresce.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
                opacity: pane.model.sourcesLine.length > 0 ? 1 : 0.7
            }
        }
    }

    Text {
        objectName: "briefSaveError"
        Layout.fillWidth: true
        visible: pane.model.saveError.length > 0
        text: pane.model.saveError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.caption
        color: ThemeManager.systemRed
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SoftButton {
            objectName: "briefCopy"
            text: pane.model.copied ? qsTr("Copiato!") : qsTr("Copia")
            icon.name: Icons.name(pane.model.copied ? "checkmark" : "doc.on.doc")
            onClicked: pane.model.copy()
        }
        Item { Layout.fillWidth: true }
        SoftButton {
            objectName: "briefSave"
            prominent: true
            text: qsTr("Salva nelle mie note")
            icon.name: Icons.name("square.and.arrow.down")
            onClicked: pane.model.save()
        }
    }
}
