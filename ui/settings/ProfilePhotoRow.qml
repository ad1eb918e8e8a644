import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The photo circle with "Scegli foto…" and, only while there is a photo, "Rimuovi".
Row {
    id: row

    required property ProfilePageModel model

    topPadding: 6
    spacing: 14

    Item {
        objectName: "photoCircle"
        width: 64
        height: 64
        anchors.verticalCenter: parent.verticalCenter

        Rectangle {
            anchors.fill: parent
            radius: 32
            visible: !photo.visible
            color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.15)

            IconImage {
                anchors.centerIn: parent
                width: 26
                height: 26
                name: Icons.name("person.fill")
                color: ThemeManager.accent
            }
        }

        // The photo scaled to fill the circle and clipped to it.
        CirclePhoto {
            id: photo
            objectName: "profilePhoto"
            anchors.fill: parent
            image: row.model.profile.photo
            visible: hasImage
        }

        Rectangle {
            anchors.fill: parent
            radius: 32
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
        }
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        SoftButton {
            objectName: "choosePhotoButton"
            text: qsTr("Scegli foto…")
            onClicked: row.model.choosePhoto()
        }
        SoftButton {
            objectName: "removePhotoButton"
            visible: row.model.profile.hasPhoto
            danger: true
            text: qsTr("Rimuovi")
            onClicked: row.model.removePhoto()
        }
    }
}
