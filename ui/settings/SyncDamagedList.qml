import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Settings

// The records whose copy on the server does not open, each with the way out: this computer's
// copy in its place.
Column {
    id: block

    required property SyncSectionModel model

    spacing: 8

    Text {
        objectName: "syncDamagedText"
        width: block.width
        text: block.model.damagedText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        font.weight: Font.Medium
        color: ThemeManager.systemRed
    }
    SettingsNote {
        text: qsTr("La copia sul server non si apre con le chiavi dell'account: si è rovinata, o l'ha cambiata qualcuno che le chiavi non ha. Finché non scegli, questo computer non la manda e sincronizza tutto il resto. Sostituendola, la nota di questo computer va prima nella cronologia delle versioni, poi prende il posto di quella sul server.")
    }
    ListView {
        id: rows
        objectName: "syncDamagedList"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        width: block.width
        height: Math.min(contentHeight, 36 * 5)
        interactive: contentHeight > height
        clip: true
        model: block.model.damaged
        spacing: 4
        delegate: Item {
            id: row

            required property string recordName
            required property string title

            width: ListView.view.width
            height: 32

            Text {
                anchors.left: parent.left
                anchors.right: replaceButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Fonts.callout
                color: ThemeManager.ink
            }
            SoftButton {
                id: replaceButton
                objectName: "syncReplaceButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                enabled: block.model.buttonsEnabled
                text: qsTr("Sostituisci con la copia di questo computer")
                onClicked: block.model.replace(row.recordName)
            }
        }
    }
}
