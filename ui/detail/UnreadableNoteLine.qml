import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme

// Over a note whose file is there but cannot be read: why it shows nothing and takes no edits.
RowLayout {
    id: line

    property string file

    spacing: 6

    IconImage {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
        name: Icons.name("exclamationmark.triangle.fill")
        sourceSize: Qt.size(13, 13)
        color: "#ff9500"
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("Non riesco a leggere «%1»: il file c'è, ma non è testo leggibile o è troppo grande. Qui resta in sola lettura e non viene sovrascritto.").arg(line.file)
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: "#ff9500"
    }
}
