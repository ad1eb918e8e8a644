import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Home

// The four newest recordings as cards, or the line that says there are none yet; while the
// library is still being read, a line that says so.
Column {
    id: recent

    required property HomeViewModel model

    spacing: 20

    Text {
        objectName: "homeLoadingRecordings"
        visible: recent.model.loading
        text: qsTr("Caricamento delle registrazioni…")
        color: ThemeManager.secondaryLabel
    }

    Text {
        objectName: "homeNoRecordings"
        visible: !recent.model.loading && recent.model.recentIDs.length === 0
        text: qsTr("Ancora nessuna registrazione.")
        color: ThemeManager.secondaryLabel
    }

    Repeater {
        model: recent.model.recentIDs
        delegate: AbstractButton {
            required property string modelData
            objectName: "homeRecentCard"
            width: recent.width
            implicitHeight: card.implicitHeight
            onClicked: recent.model.openRecent(modelData)
            contentItem: MeetingCard {
                id: card
                meetingId: modelData
                showIncipit: false
            }
        }
    }
}
