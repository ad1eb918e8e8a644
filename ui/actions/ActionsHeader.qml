import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Actions

// The top of the actions page: the title with its buttons and the open/done choice, the
// introduction, the hint of the "mine" filter, the filter bar and the text of an empty page.
Column {
    id: header

    required property ActionsViewModel viewModel

    spacing: 20
    bottomPadding: 20

    // The buttons go under the title when the two do not fit side by side (a narrow window, a
    // large library's counts).
    GridLayout {
        id: titleRow
        readonly property bool narrow: title.implicitWidth + controls.implicitWidth + 16 > header.width
        width: header.width
        columns: narrow ? 1 : 3
        columnSpacing: 8
        rowSpacing: 12

        Text {
            id: title
            objectName: "actionsTitle"
            Layout.alignment: Qt.AlignVCenter
            text: qsTr("Azioni")
            font.family: "serif"
            font.pixelSize: Fonts.largeTitle * ThemeManager.textScale
            font.weight: Font.Bold
            color: ThemeManager.ink
        }
        Item {
            visible: !titleRow.narrow
            Layout.fillWidth: true
        }
        RowLayout {
            id: controls
            spacing: 8

            SoftButton {
                objectName: "startSelecting"
                visible: header.viewModel.showSelectButton
                text: qsTr("Seleziona")
                icon.name: Icons.name("checkmark.circle")
                onClicked: header.viewModel.startSelecting()
            }
            SoftButton {
                objectName: "newAction"
                text: qsTr("Nuova azione")
                icon.name: Icons.name("plus")
                onClicked: header.viewModel.showNewAction = true

                QuickHelp {
                    text: qsTr("Aggiungi un'azione a mano, in una nota")
                }
            }
            PillSelector {
                objectName: "doneSelector"
                options: [
                    { value: false, label: header.viewModel.openLabel },
                    { value: true, label: header.viewModel.doneLabel }
                ]
                selection: header.viewModel.showDone
                onActivated: (value) => header.viewModel.showDone = value
            }
        }
    }

    Text {
        width: header.width
        text: qsTr("Le azioni delle tue note, con l'incontro da cui nascono. Spuntale qui: la nota si aggiorna. Aggiungi una scadenza con il pulsante calendario per raggrupparle e creare un promemoria.")
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout * ThemeManager.textScale
        color: ThemeManager.secondaryLabel
    }

    NoNameHint {
        objectName: "noNameHint"
        width: header.width
        visible: header.viewModel.showHint
    }

    FilterBar {
        objectName: "filterBar"
        visible: header.viewModel.showFilterBar
        viewModel: header.viewModel
    }

    Text {
        objectName: "emptyText"
        width: header.width
        visible: text.length > 0
        topPadding: 8
        text: header.viewModel.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.body * ThemeManager.textScale
        color: ThemeManager.secondaryLabel
    }
}
