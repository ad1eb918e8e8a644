import QtQuick
import Norvane.Theme

// A vertical scroll view with the themed overlay bar. Its content is as high as its children.
Item {
    id: view

    default property alias content: flick.contentData
    property alias flickable: flick
    property alias contentY: flick.contentY
    readonly property real contentWidth: flick.width

    clip: true

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: contentItem.childrenRect.height
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
    }

    ThemedScrollBar {
        flickable: flick
    }
}
