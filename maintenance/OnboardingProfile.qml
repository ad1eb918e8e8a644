import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Dialogs
import Norvane.Theme
import Norvane.Maintenance

// The second page: the user's name and photo, and what they will record most.
Column {
    id: page

    required property OnboardingModel model

    objectName: "profilePage"
    spacing: 18

    OnboardingHeader {
        width: page.width
        symbol: "person.crop.circle"
        title: qsTr("Come ti chiami?")
        subtitle: qsTr("Serve al saluto e a far sì che l'assistente ti chiami per nome. È facoltativo: puoi saltarlo e farlo dopo dalle Impostazioni.")
    }

    Row {
        spacing: 16
        Rectangle {
            width: 72
            height: 72
            radius: 36
            clip: true
            color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.15)
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
            IconImage {
                anchors.centerIn: parent
                visible: !page.model.hasPhoto
                width: 30
                height: 30
                name: Icons.name("person.fill")
                color: ThemeManager.accent
            }
            Image {
                anchors.fill: parent
                visible: page.model.hasPhoto
                source: page.model.photoSource
                fillMode: Image.PreserveAspectCrop
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SoftButton {
                objectName: "choosePhotoButton"
                text: qsTr("Scegli foto…")
                onClicked: photoDialog.open()
            }
            AbstractButton {
                objectName: "removePhotoButton"
                visible: page.model.hasPhoto
                text: qsTr("Rimuovi")
                Accessible.name: text
                contentItem: Text {
                    text: parent.text
                    color: ThemeManager.systemRed
                    font.pixelSize: Fonts.callout
                }
                background: Item {}
                onClicked: page.model.removePhoto()
            }
        }
    }

    FileDialog {
        id: photoDialog
        title: qsTr("Scegli foto…")
        nameFilters: [qsTr("Immagini (*.png *.jpg *.jpeg *.heic *.gif *.bmp *.webp)")]
        onAccepted: page.model.choosePhoto(selectedFile)
    }

    Column {
        spacing: 6
        Text {
            text: qsTr("Il tuo nome")
            color: ThemeManager.ink
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
        }
        TextField {
            objectName: "nameField"
            width: Math.min(320, page.width)
            placeholderText: qsTr("Es. Didar")
            text: page.model.name
            onTextEdited: page.model.name = text
            color: ThemeManager.ink
            background: Rectangle {
                radius: 6
                color: ThemeManager.card
                border.width: 1
                border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.15)
            }
        }
    }

    Column {
        width: page.width
        spacing: 6
        Text {
            text: qsTr("Cosa registrerai più spesso?")
            color: ThemeManager.ink
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
        }
        Row {
            objectName: "recordingUseSegments"
            spacing: 0
            Repeater {
                model: [qsTr("Lezioni"), qsTr("Riunioni"), qsTr("Di tutto")]
                AbstractButton {
                    id: segment
                    required property string modelData
                    required property int index
                    readonly property bool chosen: page.model.recordingUse === index
                    objectName: "recordingUse" + index
                    width: Math.min(320, page.width) / 3
                    height: 26
                    text: modelData
                    Accessible.name: text
                    onClicked: page.model.recordingUse = index
                    contentItem: Text {
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: segment.text
                        color: segment.chosen ? "white" : ThemeManager.ink
                        font.pixelSize: Fonts.callout
                    }
                    background: Rectangle {
                        radius: 6
                        color: segment.chosen ? ThemeManager.accent : ThemeManager.card
                        border.width: 1
                        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
                    }
                }
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Imposta solo il modello di nota predefinito: puoi cambiarlo quando vuoi dalle Impostazioni, e gli altri modelli restano tutti disponibili.")
            color: ThemeManager.secondaryLabel
            font.pixelSize: Fonts.callout
        }
    }
}
