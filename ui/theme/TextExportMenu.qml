import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// The export menu of one text: the document "# title" above the body, saved as Markdown, PDF
// or RTF, or copied as plain text. The label takes its font and colour from where it stands.
T.Button {
    id: control

    // The text exported: the button's own text is its label.
    property string body: ""
    property string title: ""
    // The date the PDF and the RTF carry under the title, when the text has one.
    property string date: ""
    // The proposed file name, already made safe, without extension.
    property string name: ""
    property color tint: ThemeManager.accent
    readonly property alias menu: menu

    objectName: "textExportButton"
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 2
    font.pixelSize: Fonts.callout
    icon.name: Icons.name("square.and.arrow.up")
    icon.width: 14
    icon.height: 14
    icon.color: control.tint
    opacity: control.down ? 0.6 : 1
    text: qsTr("Esporta")
    Accessible.name: control.text
    onClicked: menu.popup(control, 0, control.height)

    contentItem: IconLabel {
        spacing: 5
        icon: control.icon
        text: control.text
        font: control.font
        color: control.tint
    }

    TextExportModel {
        id: model
        text: control.body
        title: control.title
    }

    NoteExportDialogs {
        id: exports
        markdown: model.document
        title: control.title
        date: control.date
        name: control.name
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    QuickHelp {
        text: qsTr("Esporta (Markdown, PDF, Word) o copia il testo")
        leading: true
    }

    ThemedMenu {
        id: menu
        objectName: "textExportMenu"

        ThemedMenuItem {
            objectName: "exportMarkdownItem"
            text: qsTr("Markdown (.md)")
            icon.name: Icons.name("arrow.down.doc")
            onTriggered: exports.exportMarkdown()
        }
        ThemedMenuItem {
            objectName: "exportPdfItem"
            text: qsTr("PDF")
            icon.name: Icons.name("doc.richtext")
            onTriggered: exports.exportPdf()
        }
        ThemedMenuItem {
            objectName: "exportWordItem"
            text: qsTr("Word (.rtf)")
            icon.name: Icons.name("doc.text")
            onTriggered: exports.exportWord()
        }
        MenuSeparator {}
        ThemedMenuItem {
            objectName: "copyTextItem"
            text: qsTr("Copia testo")
            icon.name: Icons.name("doc.on.doc")
            onTriggered: model.copyText()
        }
    }
}
