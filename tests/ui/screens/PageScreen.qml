import QtQuick
import Norvane.Theme

// A page of the detail column over the window's background, which the column gives it in the
// app: `page` is its QML file, `pageProps` what it is given.
Rectangle {
    id: screen

    property url page
    property var pageProps: ({})

    color: ThemeManager.background

    Loader {
        anchors.fill: parent
        Component.onCompleted: setSource(screen.page, screen.pageProps)
    }
}
