import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Projects

// The project's dictionary: its names as chips, a field to add one, and the names already seen
// in the project, taken over with one click.
Column {
    id: section

    required property FolderSummaryViewModel model

    spacing: 10

    SectionHeading {
        text: qsTr("Dizionario del progetto")
        symbol: "character.book.closed"
    }

    Rectangle {
        width: section.width
        implicitHeight: body.implicitHeight + 28
        radius: 12
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

        Column {
            id: body
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 12

            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
                text: qsTr("I nomi che contano in questo progetto — clienti, colleghi, prodotti, sigle. Scrivili come vanno scritti: l'AI userà questa grafia nelle note e nella trascrizione, anche quando la registrazione li storpia.")
            }

            FlowLayout {
                visible: section.model.terms.length > 0
                width: parent.width
                height: visible ? implicitHeight : 0
                spacing: 6

                Repeater {
                    model: section.model.terms

                    delegate: Rectangle {
                        id: chip

                        required property string modelData

                        objectName: "termChip"
                        implicitWidth: chipRow.implicitWidth + 20
                        implicitHeight: chipRow.implicitHeight + 10
                        radius: height / 2
                        color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)

                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 5

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                font.pixelSize: Fonts.callout
                                color: ThemeManager.accent
                                text: chip.modelData
                            }
                            ToolButton {
                                objectName: "removeTerm"
                                anchors.verticalCenter: parent.verticalCenter
                                flat: true
                                padding: 0
                                implicitWidth: 14
                                implicitHeight: 14
                                icon.name: Icons.name("xmark")
                                icon.width: 8
                                icon.height: 8
                                icon.color: ThemeManager.accent
                                Accessible.name: qsTr("Togli dal dizionario")
                                onClicked: section.model.removeTerm(chip.modelData)
                                HoverHandler {
                                    cursorShape: Qt.PointingHandCursor
                                }
                                QuickHelp {
                                    text: qsTr("Togli dal dizionario")
                                }
                            }
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 8

                TextField {
                    id: field
                    objectName: "termField"
                    width: parent.width - add.width - 8
                    placeholderText: qsTr("Aggiungi un nome…")
                    font.pixelSize: Fonts.body
                    color: ThemeManager.ink
                    text: section.model.newTerm
                    onTextEdited: section.model.newTerm = text
                    onAccepted: section.model.addTerm()
                }
                SoftButton {
                    id: add
                    objectName: "addTerm"
                    anchors.verticalCenter: field.verticalCenter
                    enabled: section.model.canAddTerm
                    text: qsTr("Aggiungi")
                    onClicked: section.model.addTerm()
                }
            }

            Text {
                visible: section.model.suggestions.length > 0
                textFormat: Text.PlainText
                font.pixelSize: Fonts.caption
                font.weight: Font.DemiBold
                color: ThemeManager.secondaryLabel
                text: qsTr("Nomi già visti in questo progetto")
            }
            FlowLayout {
                visible: section.model.suggestions.length > 0
                width: parent.width
                height: visible ? implicitHeight : 0
                spacing: 6

                Repeater {
                    model: section.model.suggestions

                    delegate: Button {
                        id: suggestion

                        required property string modelData

                        objectName: "suggestedName"
                        flat: true
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 5
                        bottomPadding: 5
                        icon.name: Icons.name("plus")
                        icon.width: 8
                        icon.height: 8
                        icon.color: ThemeManager.secondaryLabel
                        font.pixelSize: Fonts.callout
                        palette.buttonText: ThemeManager.secondaryLabel
                        text: modelData
                        onClicked: section.model.takeSuggestion(modelData)
                        background: Rectangle {
                            radius: height / 2
                            color: "transparent"
                            border.width: 1
                            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
                        }
                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }
            }
        }
    }
}
