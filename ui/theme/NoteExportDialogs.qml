import QtQuick
import QtQuick.Dialogs
import Norvane.Theme

// The save panels and the failure alert around the note exports. A menu calls one of the
// functions with the note's text and the base file name.
Item {
    id: root

    property string markdown: ""
    property string title: ""
    property string name: ""

    function exportMarkdown() { savePanel.ask("md") }
    function exportPdf() { savePanel.ask("pdf") }
    function exportWord() { savePanel.ask("rtf") }
    function shareText() { report(exporter.shareText(root.markdown, root.name)) }
    function sharePdf() { report(exporter.sharePdf(root.markdown, root.name)) }
    function printNote() { exporter.printNote(root.markdown) }

    function report(body) {
        if (body.length === 0)
            return
        alert.text = body
        alert.open()
    }

    NoteExporter { id: exporter }

    FilePanel {
        id: savePanel

        property string kind: "md"

        function ask(k) {
            kind = k
            // The proposed name, in the documents folder (else the home folder).
            folder = exporter.documentsFolder
            fileName = root.name + "." + k
            open()
        }

        title: qsTr("Esporta la nota")
        defaultSuffix: kind
        nameFilters: kind === "pdf" ? ["PDF (*.pdf)"] : kind === "rtf" ? ["RTF (*.rtf)"] : ["Markdown (*.md)"]
        onAccepted: location => {
            if (kind === "md")
                root.report(exporter.exportMarkdown(root.markdown, location))
            else if (kind === "pdf")
                root.report(exporter.exportPdf(root.markdown, location))
            else
                root.report(exporter.exportWord(root.markdown, root.title, location))
        }
    }

    MessageDialog {
        id: alert
        title: exporter.failureTitle
        buttons: MessageDialog.Ok
    }
}
