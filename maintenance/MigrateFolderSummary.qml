import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Maintenance

// The plan before a run (and after a failure): how much moves, from where to where, and that
// nothing is deleted.
Column {
    id: summary

    required property MigrateFolderModel model

    spacing: 12

    Text {
        objectName: "migrateSummary"
        width: summary.width
        text: summary.model.summaryText
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.ink
    }

    Rectangle {
        width: summary.width
        height: paths.implicitHeight + 24
        radius: 10
        color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.08)

        Column {
            id: paths
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 4

            Repeater {
                model: [
                    { "label": qsTr("Da"), "path": summary.model.sourceText, "icon": "icloud", "name": "migrateFrom" },
                    { "label": qsTr("A"), "path": summary.model.destinationText, "icon": "internaldrive", "name": "migrateTo" },
                ]
                delegate: Row {
                    required property var modelData
                    spacing: 8

                    IconImage {
                        width: 16
                        height: 14
                        name: Icons.name(modelData.icon)
                        color: ThemeManager.accent
                    }
                    Text {
                        width: 24
                        text: modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: Fonts.caption
                        font.weight: Font.DemiBold
                        color: ThemeManager.secondaryLabel
                    }
                    TextEdit {
                        objectName: modelData.name
                        width: paths.width - 16 - 24 - 16
                        text: modelData.path
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        font.pixelSize: Fonts.callout
                        color: ThemeManager.ink
                    }
                }
            }
        }
    }

    Text {
        width: summary.width
        text: summary.model.copyNote
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }
}
