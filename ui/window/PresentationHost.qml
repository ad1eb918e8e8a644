import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Window

// A sheet whose view comes from elsewhere (the feedback): until it is given
// one the window does not queue it, so no empty sheet ever shows. The view closes the sheet
// through its `closeRequested` signal, when it has one.
Dialog {
    id: host

    property ContentViewModel view
    property string presentation
    property Component content: null

    readonly property bool wanted: view !== null && view.sheets.presentationName === presentation

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    header: null
    footer: null
    background: Rectangle {
        radius: 12
        color: ThemeManager.background
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    function tellHosted() {
        if (view)
            view.sheets.setHostedNamed(presentation, content !== null)
    }

    onContentChanged: tellHosted()
    onViewChanged: tellHosted()
    Component.onCompleted: tellHosted()
    // Wanted before the window existed (a sheet asked for at start): open once it does.
    readonly property bool inWindow: parent !== null && parent.Window.window !== null
    onWantedChanged: {
        if (!wanted)
            close()
        else if (inWindow)
            open()
    }
    onInWindowChanged: if (wanted && inWindow && !opened) open()
    onClosed: if (wanted) view.sheets.dismissNamed(presentation)

    contentItem: Loader {
        active: host.wanted && host.content !== null
        sourceComponent: host.content
    }

    Connections {
        target: host.contentItem.item
        ignoreUnknownSignals: true
        function onCloseRequested() { host.close() }
    }
}
