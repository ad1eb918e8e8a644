import QtQuick
import Norvane.Theme

// The save panels and the alerts around the note exports: where a saved file went, or why it
// was not written. A menu calls one of the functions with the note's text and the base file name.
Item {
    id: root

    property string markdown: ""
    property string title: ""
    // The date the PDF and the RTF carry under the title; none for a text without one.
    property string date: ""
    property string name: ""

    function exportMarkdown() { savePanel.ask("md") }
    function exportPdf() { savePanel.ask("pdf") }
    function exportWord() { savePanel.ask("rtf") }
    function shareText() { report(exporter.shareText(root.markdown, root.name)) }
    function sharePdf() { report(exporter.sharePdf(root.markdown, root.title, root.date, root.name)) }
    function printNote() { exporter.printNote(root.markdown, root.title, root.date) }

    function report(body) {
        if (body.length === 0)
            return
        alert.title = exporter.failureTitle
        alert.text = body
        alert.open()
    }
    // A file saved is told as the export of many notes is: what went where.
    function saved(body, location) {
        if (body.length > 0)
            return report(body)
        alert.title = qsTr("Esportazione completata")
        alert.text = exporter.savedText(location)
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
                root.saved(exporter.exportMarkdown(root.markdown, location), location)
            else if (kind === "pdf")
                root.saved(exporter.exportPdf(root.markdown, root.title, root.date, location), location)
            else
                root.saved(exporter.exportWord(root.markdown, root.title, root.date, location), location)
        }
    }

    NoticeAlert {
        id: alert
        objectName: "exportAlert"
        title: exporter.failureTitle
    }
}
