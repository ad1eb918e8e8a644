import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Settings

// The information page: version and the manual update check, the maker's pages in the
// interface language, and the problem report.
Column {
    id: page

    required property SettingsViewModel settings

    spacing: 10

    InfoSectionModel {
        id: info
    }

    RowLayout {
        width: page.width
        spacing: 6

        Text {
            objectName: "versionLine"
            text: info.versionLine()
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.ink
        }
        Item {
            Layout.fillWidth: true
        }
        SoftButton {
            objectName: "checkUpdatesButton"
            text: qsTr("Controlla aggiornamenti…")
            onClicked: info.checkForUpdates()
        }
    }
    SettingsNote {
        objectName: "updatesNote"
        text: info.updatesText
    }
    // Why the last update was not installed, until the next one is downloaded.
    Text {
        objectName: "updateProblem"
        visible: text.length > 0
        width: page.width
        text: info.updateProblem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.systemRed
    }
    Item {
        width: page.width
        height: 9

        Rectangle {
            y: 4
            width: parent.width
            height: 1
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
        }
    }
    // The maker's pages only where the build names a site that exists.
    Row {
        visible: info.hasWebsite
        spacing: 16

        Repeater {
            model: [
                { "name": "homeLink", "label": qsTr("Sito web"), "page": 0 },
                { "name": "guideLink", "label": qsTr("Guida"), "page": 1 },
                { "name": "changelogLink", "label": qsTr("Novità"), "page": 2 },
            ]
            delegate: Text {
                required property var modelData
                objectName: modelData.name
                text: modelData.label
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                color: ThemeManager.accent
                font.underline: linkHover.hovered

                HoverHandler {
                    id: linkHover
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: info.openPage(modelData.page)
                }
            }
        }
    }
    Item {
        width: page.width
        height: 9

        Rectangle {
            y: 4
            width: parent.width
            height: 1
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
        }
    }
    SoftButton {
        objectName: "reportProblemButton"
        text: qsTr("Segnala un problema")
        icon.name: Icons.name("exclamationmark.bubble")
        onClicked: page.settings.showReport = true
    }
    SettingsNote {
        objectName: "reportNote"
        text: info.reportText
    }
}
