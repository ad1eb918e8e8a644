import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Maintenance

// The first-run guide: five capsules, the page of the current step, and the footer. Return
// presses the right-hand button.
Rectangle {
    id: view

    property OnboardingModel model: OnboardingModel {}
    signal finished

    implicitWidth: 600
    implicitHeight: 600
    color: ThemeManager.background
    focus: true

    Keys.onReturnPressed: forward.clicked()
    Keys.onEnterPressed: forward.clicked()

    Connections {
        target: view.model
        function onFinished() { view.finished() }
    }

    Row {
        id: capsules
        objectName: "onboardingCapsules"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        spacing: 8
        Repeater {
            model: view.model.capsules
            Rectangle {
                required property var modelData
                objectName: "capsule"
                height: 8
                radius: 4
                width: modelData.wide ? 22 : 8
                color: modelData.filled ? ThemeManager.accent
                                        : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
                Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            }
        }
    }

    Rectangle {
        id: topRule
        y: capsules.y + capsules.height + 16
        width: parent.width
        height: 1
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1 * 0.4 * 2.5)
    }

    ThemedScrollView {
        id: scroller
        anchors.top: topRule.bottom
        anchors.bottom: bottomRule.top
        width: parent.width

        Loader {
            objectName: "onboardingPage"
            x: 36
            y: 28
            width: scroller.contentWidth - 72
            height: item ? item.implicitHeight + 28 : 0
            sourceComponent: [welcome, profile, permissions, ai, done][Math.min(view.model.step, 4)]
        }
    }

    Component { id: welcome; OnboardingWelcome {} }
    Component { id: profile; OnboardingProfile { model: view.model } }
    Component { id: permissions; PermissionsStep {} }
    Component { id: ai; OnboardingAI { model: view.model } }
    Component { id: done; OnboardingDone {} }

    Rectangle {
        id: bottomRule
        anchors.bottom: footer.top
        width: parent.width
        height: 1
        color: topRule.color
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: forward.implicitHeight + 32

        SoftButton {
            objectName: view.model.step === 0 ? "skipButton" : "backButton"
            x: 28
            anchors.verticalCenter: parent.verticalCenter
            text: view.model.step === 0 ? qsTr("Salta") : qsTr("Indietro")
            onClicked: view.model.step === 0 ? view.model.finish() : view.model.back()
        }
        SoftButton {
            id: forward
            objectName: "forwardButton"
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            prominent: true
            text: view.model.step >= view.model.lastStep ? qsTr("Inizia a usare Norvane") : qsTr("Avanti")
            onClicked: view.model.step >= view.model.lastStep ? view.model.finish() : view.model.next()
        }
    }
}
