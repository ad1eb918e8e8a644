import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Window

// Pause and resume of the recording, on an accent capsule that is stronger while paused.
T.Button {
    id: control

    required property LivePaneModel model
    readonly property bool resumes: model.pauseResumes

    objectName: "pauseButton"
    text: resumes ? qsTr("Riprendi") : qsTr("Pausa")
    Accessible.name: text
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    onClicked: model.togglePause()

    contentItem: RowLayout {
        spacing: 5
        IconImage {
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: Icons.name(control.resumes ? "play.fill" : "pause.fill")
            color: ThemeManager.ink
        }
        Text {
            text: control.text
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: ThemeManager.ink
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b,
                       control.resumes ? 0.22 : 0.12)
        border.width: 1
        border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.3)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    QuickHelp {
        below: true
        wide: true
        text: qsTr("Metti in pausa quando ti allontani: l'audio non viene registrato, ma la call resta un solo file e un'unica trascrizione — invece di spezzarsi in più registrazioni da ricucire.")
    }

    FocusRing {}
}
