import QtQuick
import QtQuick.Window
import Norvane.Theme
import Norvane.Maintenance

// The first-run guide as a modal window over the main window (it is larger than the main
// window may be). Only the guide's own end closes it.
Window {
    id: sheet

    property bool shown
    signal finished

    objectName: "onboardingSheet"
    title: qsTr("Benvenuto in Norvane")
    width: 600
    height: 600
    minimumWidth: 600
    minimumHeight: 600
    maximumWidth: 600
    maximumHeight: 600
    modality: Qt.WindowModal
    flags: Qt.Dialog
    color: ThemeManager.background
    visible: shown
    onVisibleChanged: if (visible) requestActivate()

    // By address, so that the guide's steps are read when it first shows.
    Loader {
        id: guide
        anchors.fill: parent
        active: sheet.shown
        focus: true
        Component.onCompleted: setSource(Qt.resolvedUrl("OnboardingView.qml"), {focus: true})
    }

    Connections {
        target: guide.item
        function onFinished() { sheet.finished() }
    }
}
