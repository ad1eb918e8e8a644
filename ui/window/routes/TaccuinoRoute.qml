import QtQuick
import Norvane.Window
import Norvane.Projects

// The notebook as the window routes to it, made from its address when first shown.
TaccuinoView {
    required property ContentViewModel windowView

    objectName: "taccuinoPage"
}
