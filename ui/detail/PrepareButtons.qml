import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The compact preparation buttons of the personal-notes toolbar row, once the notes hold text.
RowLayout {
    id: row

    required property MeetingDetailViewModel model

    spacing: 10

    SoftButton {
        objectName: "prepareCompactButton"
        text: qsTr("Prepara")
        icon.name: Icons.name("sparkles")
        enabled: row.model.apiKeyConfigured
        onClicked: row.model.prepare()
        QuickHelp {
            text: qsTr("Genera il brief da tutto quello che sappiamo di questo incontro")
            wide: true
        }
    }
    Repeater {
        model: row.model.preparationPrompts
        delegate: SoftButton {
            required property string modelData
            objectName: "readyQuestionCompact"
            text: modelData
            enabled: row.model.apiKeyConfigured
            onClicked: row.model.askFromPreparation(modelData)
        }
    }
}
