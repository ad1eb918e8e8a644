import QtQuick
import Norvane.Theme

// What a single export says once its file is written, over the window's background.
Rectangle {
    color: ThemeManager.background

    NoticeAlert {
        title: qsTr("Esportazione completata")
        text: qsTr("Nota esportata in %1.").arg("~/Documenti/Revisione trimestrale.pdf")
        Component.onCompleted: Qt.callLater(open)
    }
}
