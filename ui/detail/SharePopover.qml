import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The AI note's web link: whether the page carries the transcript, then the link with its copy,
// update and withdrawal, or the button that creates it; the progress and the last failure.
Popup {
    id: popover

    required property MeetingDetailViewModel model

    readonly property string noteText: model.savedAINote

    width: 320
    padding: 16
    visible: model.sharing.showShare
    onClosed: model.sharing.showShare = false

    background: Rectangle {
        radius: 12
        color: ThemeManager.background
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.12)
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            text: qsTr("Link web")
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.label
        }

        ShareTranscriptGroup {
            Layout.fillWidth: true
            visible: popover.model.sharing.offersShareTranscript
            model: popover.model
        }

        SharePublishedGroup {
            Layout.fillWidth: true
            visible: popover.model.sharing.published
            model: popover.model
            noteText: popover.noteText
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !popover.model.sharing.published
            spacing: 12
            Caption {
                text: qsTr("Pubblica questa nota come pagina web da condividere con chiunque. Escono il riassunto e — se lo chiedi — la trascrizione. I tuoi appunti restano privati.")
            }
            Caption {
                objectName: "noNoteCaption"
                visible: popover.noteText.length === 0
                text: qsTr("Si condivide il riepilogo dell'incontro: sarà possibile quando la nota AI esiste. I tuoi appunti restano privati.")
                color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.35)
            }
            Caption {
                objectName: "shareNotConfigured"
                visible: !popover.model.sharing.shareConfigured
                text: qsTr("Questa versione di Norvane non include un servizio per i link web: indica il tuo server e il suo token in Impostazioni ▸ Condivisione.")
            }
            SoftButton {
                objectName: "shareSettingsButton"
                visible: !popover.model.sharing.shareConfigured
                text: qsTr("Apri Impostazioni ▸ Condivisione")
                onClicked: {
                    popover.model.sharing.showShare = false
                    SettingsLink.open("condivisione")
                }
            }
            SoftButton {
                objectName: "createLinkButton"
                text: qsTr("Crea link web…")
                prominent: true
                enabled: popover.noteText.length > 0 && !popover.model.sharing.working && popover.model.sharing.shareConfigured
                onClicked: popover.model.sharing.publish(popover.noteText)
            }
        }

        BusyIndicator {
            objectName: "shareProgress"
            visible: popover.model.sharing.working
            running: visible
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        Caption {
            objectName: "shareErrorLine"
            visible: text.length > 0
            text: popover.model.sharing.shareError
            textFormat: Text.PlainText
            color: ThemeManager.systemRed
        }
    }

    component Caption: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
    }
}
