import QtQuick
import Norvane.Theme

// Every shared control in every state, for the screenshots and the warning check.
Rectangle {
    id: gallery

    width: 900
    height: 1700
    color: ThemeManager.background

    ThemedScrollView {
        id: scroll
        anchors.fill: parent

        ReadingColumn {
            width: scroll.contentWidth

            Column {
                width: parent.width
                spacing: 22

                GallerySection {
                    title: "Soft buttons"
                    GalleryButtons {}
                }
                GallerySection {
                    title: "Cards, tips and pills"
                    GalleryCards {}
                }
                GallerySection {
                    title: "Dividers, project colours and clocks"
                    GalleryMarks {}
                }
                GallerySection {
                    title: "Flow layout and scroll bars"
                    GalleryLayouts {}
                }
                GallerySection {
                    title: "Colour presets"
                    GallerySwatches {}
                }
            }
        }
    }
}
