import QtQuick
import Norvane.Window
import Norvane.Projects

// The trash as the window routes to it, made from its address when first shown.
TrashView {
    required property ContentViewModel windowView

    objectName: "trashPage"
}
