import QtQuick
import Norvane.Theme
import Norvane.Home

// The statistics page on a background, opened on the period the screen names.
Rectangle {
    id: screen

    property string period: "week"

    color: ThemeManager.background

    AnalyticsView {
        id: page
        anchors.fill: parent
        Component.onCompleted: page.model.period = screen.period
    }
}
