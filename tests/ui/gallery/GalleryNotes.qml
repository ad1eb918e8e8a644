import QtQuick
import Norvane.Notes
import Norvane.Theme

// A meeting note with every row kind: title, headings, bullets and paragraphs with times and
// links, to-dos with owners, states and due dates (one overdue), a marked search term and a
// focus line, as the meeting page shows it.
Rectangle {
    color: ThemeManager.background
    implicitWidth: 760
    implicitHeight: 980

    Flickable {
        anchors.fill: parent
        contentHeight: notes.implicitHeight + 64
        clip: true

        MarkdownNotes {
            id: notes
            x: 30
            y: 32
            width: parent.width - 60
            highlight: ["budget"]
            focusLine: 12
            toggleEnabled: true
            dueEnabled: true
            deleteEnabled: true
            ownerEnabled: true
            seekEnabled: true
            ownerNames: ["Didar", "Anna"]
            text: "# Riunione budget Q2\n"
                  + "\n"
                  + "## Riepilogo\n"
                  + "Il **budget** del secondo trimestre è *confermato*; i dettagli sono nel [foglio condiviso](https://example.com/q2) [12:30]\n"
                  + "- Taglio delle trasferte del `20%` [4:05]\n"
                  + "- Nuovo fornitore per il magazzino di Verona 🚚\n"
                  + "\n"
                  + "## Azioni\n"
                  + "- [ ] **Didar** – Inviare il report ⏳ 📅 2025-03-14 [3:15]\n"
                  + "- [ ] Girare il contratto a Bea 📨 📅 2027-02-10 15:30\n"
                  + "- [x] Chiudere il contratto con il vecchio fornitore\n"
                  + "### Note a margine\n"
                  + "3. Il numero resta visibile, come > e ---\n"
                  + "<img src=http://evil.example/x.png> resta testo\n"
        }
    }
}
