import QtQuick
import Norvane.Window
import Norvane.Home

// The trends page as the window routes to it, made from its address when first shown.
AnalyticsView {
    required property ContentViewModel windowView

    objectName: "analyticsPage"
}
