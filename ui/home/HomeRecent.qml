import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Home

// The four newest recordings as cards, or the line that says there are none yet.
Column {
    id: recent

    required property HomeViewModel model

    spacing: 20

    Text {
        objectName: "homeNoRecordings"
        visible: recent.model.recentIDs.length === 0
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
