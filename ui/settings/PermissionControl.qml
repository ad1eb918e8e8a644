import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme

// The trailing control of a permission row: "Concesso" in green once granted, what is missing in
// orange when there is nothing to grant nor to use, else the button that asks ("Consenti") or
// the one that opens the settings ("Apri Impostazioni").
Item {
    id: control

    // "granted", "denied", "notDetermined" or "unavailable".
    property string state: "notDetermined"
    property string buttonName: ""
    property string unavailableText: qsTr("Non disponibile")
    readonly property color green: ThemeManager.dark ? "#30D158" : "#34C759"
    readonly property color orange: ThemeManager.dark ? "#FF9F0A" : "#FF9500"

    signal grant()
    signal open()

    implicitWidth: state === "granted" ? granted.implicitWidth
                 : state === "unavailable" ? missing.implicitWidth : button.implicitWidth
    implicitHeight: state === "granted" ? granted.implicitHeight
                  : state === "unavailable" ? missing.implicitHeight : button.implicitHeight

    RowLayout {
        id: missing
        visible: control.state === "unavailable"
        spacing: 5

        IconImage {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: Icons.name("exclamationmark.triangle.fill")
            color: control.orange
        }
        Text {
            objectName: control.buttonName + "Unavailable"
            text: control.unavailableText
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: control.orange
        }
    }

    RowLayout {
        id: granted
        visible: control.state === "granted"
        spacing: 5

        IconImage {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: Icons.name("checkmark.circle.fill")
            color: control.green
        }
        Text {
            text: qsTr("Concesso")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: control.green
        }
    }

    SoftButton {
        id: button
        objectName: control.buttonName
        visible: control.state !== "granted" && control.state !== "unavailable"
        prominent: control.state === "notDetermined"
        text: control.state === "denied" ? qsTr("Apri Impostazioni") : qsTr("Consenti")
        font.pixelSize: Fonts.subheadline
        topPadding: 4
        bottomPadding: 4
        onClicked: control.state === "denied" ? control.open() : control.grant()
    }
}
