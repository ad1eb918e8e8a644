import QtQuick
import Norvane.Theme
import Norvane.Notes
import Norvane.NotesGallery

// The player bar twice: a recording loaded (its waveform arriving) and one that cannot load.
Rectangle {
    color: ThemeManager.background

    AudioPlayerController {
        id: loaded
        Component.onCompleted: {
            load(NotesFixtures.audioPath())
            seek(0.7)
        }
        onReadyChanged: if (ready) seek(0.7)
    }
    AudioPlayerController {
        id: missing
        Component.onCompleted: load("")
    }

    // Keeps the picture changing until the waveform is in (or 4 s went by), so the screenshot
    // waits for it.
    property bool waiting: loaded.waveform.length === 0 && !gaveUp.done
    Timer {
        id: gaveUp
        property bool done: false
        interval: 4000
        running: true
        onTriggered: done = true
    }
    Rectangle {
        visible: parent.waiting
        width: 1
        height: 1
        color: tick.odd ? "red" : "blue"
        Timer {
            id: tick
            property bool odd: false
            interval: 30
            repeat: true
            running: parent.visible
            onTriggered: odd = !odd
        }
    }

    Column {
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 24

        PlayerBar {
            width: parent.width
            player: loaded
        }
        PlayerBar {
            width: parent.width
            player: missing
        }
    }
}
