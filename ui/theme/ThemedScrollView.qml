import QtQuick
import Norvane.Theme

// A vertical scroll view with the themed overlay bar. Its content is as high as its children.
Item {
    id: view

    default property alias content: flick.flickableData
    property alias flickable: flick
    property alias contentY: flick.contentY
    readonly property real contentWidth: flick.width

    clip: true

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        // The lowest child's bottom; childrenRect would loop through the content item's height.
        contentHeight: {
            const children = contentItem.children
            let bottom = 0
            for (let i = 0; i < children.length; ++i)
                bottom = Math.max(bottom, children[i].y + children[i].height)
            return bottom
        }
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        // The wheel scrolls by the desktop's step (below); a press and drag selects text.
        interactive: false
    }

    DesktopWheel {
        flickable: flick
    }

    ThemedScrollBar {
        flickable: flick
    }
}
