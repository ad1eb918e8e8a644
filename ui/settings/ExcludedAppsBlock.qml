import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The applications whose running keeps automatic recording off: one row each, removable, and
// "Aggiungi app…" over the desktop's application entries.
Column {
    id: block

    required property RecordingSectionModel model

    spacing: 10

    Item {
        width: block.width
        height: 25

        Rectangle {
            y: 12
            width: parent.width
            height: 1
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
        }
    }

    SettingsHeading {
        text: qsTr("App da ignorare")
    }
    SettingsNote {
        text: qsTr("Quando una di queste app è aperta, Norvane non avvia la registrazione automatica (utile per i registratori dello schermo come OBS Studio).")
    }

    Repeater {
        model: block.model.excludedApps

        delegate: Item {
            id: row

            required property string appID
            required property string name
            required property int index

            width: block.width
            height: Math.max(label.implicitHeight, remove.implicitHeight)

            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: Icons.name("app.dashed")
                color: ThemeManager.secondaryLabel
            }
            Text {
                id: label
                x: 22
                width: parent.width - 22 - remove.width - 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Fonts.callout
                color: ThemeManager.ink
            }
            ToolButton {
                id: remove
                objectName: "removeExcludedApp" + row.index
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                padding: 2
                icon.name: Icons.name("minus.circle.fill")
                icon.width: 14
                icon.height: 14
                icon.color: ThemeManager.secondaryLabel
                display: AbstractButton.IconOnly
                Accessible.name: qsTr("Rimuovi %1").arg(row.name)
                onClicked: block.model.removeExcludedApp(row.appID)
                background: Item {}
            }
        }
    }

    SoftButton {
        objectName: "addExcludedApp"
        text: qsTr("Aggiungi app…")
        icon.name: Icons.name("plus")
        onClicked: block.model.chooseExcludedApp()
    }
}
