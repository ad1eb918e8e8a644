import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Shapes
import Norvane.Theme

// The box in which the user writes a question for the AI. The page owns the text and the
// question logic; the bar shows the page's text, tells each edit with edited() and never
// writes its own `text`, so the page's binding holds: when the page empties the question on
// send, the field empties too. While busy and cancellable, "Annulla" stops the request.
Item {
    id: bar

    property string text: ""
    property string placeholder: qsTr("Scrivi una domanda…")
    property bool enabled: true
    property bool busy: false
    property bool cancellable: false
    readonly property bool canSend: rules.canSend

    signal send()
    signal edited(string text)
    signal cancel()

    // The page's text reaches the field whenever it changes, typed or not.
    onTextChanged: if (field.text !== text) field.text = text
    Component.onCompleted: field.text = text

    implicitWidth: 560
    implicitHeight: Math.max(field.implicitHeight, 150) + 24

    AskInputBarModel {
        id: rules
        text: field.text
        enabled: bar.enabled
    }

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 14
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }

    ScrollView {
        id: scroller
        x: 12
        y: 12
        width: bar.width - 24 - sendControl.width - 10
        // Eight lines reserved, sixteen at most, then it scrolls.
        height: Math.max(150, Math.min(field.implicitHeight, 16 * fontMetrics.lineSpacing + 12))

        TextArea {
            id: field
            objectName: "questionField"
            placeholderText: bar.placeholder
            placeholderTextColor: ThemeManager.secondaryLabel
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            verticalAlignment: TextEdit.AlignTop
            font.pixelSize: Fonts.body
            color: ThemeManager.ink
            enabled: bar.enabled && !bar.busy
            background: null
            padding: 0
            onTextChanged: if (bar.text !== text) bar.edited(text)
            Keys.onReturnPressed: (event) => {
                if (event.modifiers & Qt.ShiftModifier) {
                    event.accepted = false
                    return
                }
                if (bar.canSend)
                    bar.send()
            }
            Keys.onEnterPressed: if (bar.canSend) bar.send()
        }
    }

    FontMetrics {
        id: fontMetrics
        font: field.font
    }

    Item {
        id: sendControl
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        width: 30
        height: 30

        SoftButton {
            objectName: "cancelAskButton"
            anchors.right: parent.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.busy && bar.cancellable
            text: qsTr("Annulla")
            onClicked: bar.cancel()
        }

        // A small spinner: three quarters of a ring, turning.
        Shape {
            objectName: "busySpinner"
            anchors.centerIn: parent
            width: 18
            height: 18
            visible: bar.busy
            ShapePath {
                strokeWidth: 2
                strokeColor: ThemeManager.secondaryLabel
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                startX: 9
                startY: 1
                PathArc { x: 1; y: 9; radiusX: 8; radiusY: 8; useLargeArc: true }
            }
            RotationAnimator on rotation {
                running: bar.busy
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
            }
        }

        AbstractButton {
            id: sendButton
            objectName: "sendButton"
            anchors.fill: parent
            visible: !bar.busy
            enabled: bar.canSend
            Accessible.name: qsTr("Invia")
            onClicked: bar.send()

            contentItem: Rectangle {
                radius: 15
                color: bar.canSend ? ThemeManager.accent
                                   : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.18)

                IconImage {
                    anchors.centerIn: parent
                    width: 15
                    height: 15
                    name: Icons.name("arrow.up")
                    color: "white"
                }
            }

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
