import QtQuick
import Norvane.Window
import Norvane.Projects

// The comparison of two meetings as the window routes to it, made from its address when first
// shown.
ComparisonView {
    required property ContentViewModel windowView

    objectName: "comparePage"
    model: windowView.compareModel
    store: windowView.store
}
