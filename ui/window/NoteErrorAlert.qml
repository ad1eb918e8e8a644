import QtQuick
import Norvane.Window

// "Note non salvate": the recorder could not write a meeting's notes.
ErrorAlert {
    objectName: "noteErrorAlert"
    presentation: "noteError"
    title: qsTr("Note non salvate")
    message: view && view.recorder ? view.recorder.noteError : ""
}
