import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The sync page: the two switches, the engine's state in three rows, the records the server
// holds damaged, a pass on demand and the way to a full resync; first the cloud-folder card when
// another service holds the notes. Before sync is set up, the form that sets it up.
Column {
    id: page

    required property SettingsViewModel settings
    readonly property SyncSectionModel model: settings.syncPage
    readonly property bool setUp: page.model.configured || !page.model.canSetUp

    spacing: 14

    CloudFolderCard {
        visible: page.settings.storage.cloudService !== ""
        settings: page.settings
        service: page.settings.storage.cloudService
    }
    SyncSetupForm {
        objectName: "syncSetupForm"
        visible: !page.setUp
        width: page.width
        model: page.model
    }
    Text {
        objectName: "syncSetupDone"
        visible: page.setUp && page.model.setupDone !== ""
        width: page.width
        text: page.model.setupDone
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: "#34c759"
    }
    SyncStatusBlock {
        visible: page.setUp
        width: page.width
        settings: page.settings
        model: page.model
    }
}
