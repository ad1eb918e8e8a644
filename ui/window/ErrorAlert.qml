import QtQuick
import Norvane.Theme
import Norvane.Window

// An error of the recorder with its text and "OK", which clears it.
AlertFrame {
    id: alert

    SoftButton {
        objectName: "okButton"
        prominent: true
        text: qsTr("OK")
        onClicked: alert.close()
    }
}
