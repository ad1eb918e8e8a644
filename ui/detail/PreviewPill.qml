import QtQuick
import Norvane.Theme

// "Anteprima" or "Modifica": the rendered note or its editor.
PillSelector {
    id: pill

    property string help: ""

    options: [{ value: true, label: qsTr("Anteprima") }, { value: false, label: qsTr("Modifica") }]

    QuickHelp {
        text: pill.help
        wide: true
        visible: pill.help.length > 0
    }
}
