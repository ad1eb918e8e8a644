import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The meeting's title over its meta pills (date, duration, project, published), and a small
// progress indicator while the page is busy.
RowLayout {
    id: header

    required property MeetingDetailViewModel model

    signal openProjectRequested(string name)

    spacing: 8

    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        spacing: 12

        Text {
            objectName: "meetingTitle"
            Layout.fillWidth: true
            text: header.model.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: "serif"
            font.pixelSize: Fonts.title
            font.weight: Font.Bold
            color: ThemeManager.ink
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8

            MetaPill {
                id: datePill
                objectName: "datePill"
                symbol: "calendar"
                text: header.model.dateText
                clickable: true
                help: qsTr("Modifica la data dell'incontro")
                onClicked: header.model.openDateEditor()

                // The editor is built when it first opens, then kept.
                Loader {
                    id: dateEditor
                    readonly property bool wanted: header.model.showDatePicker
                    active: false
                    onWantedChanged: if (wanted) active = true
                    Component.onCompleted: if (wanted) active = true
                    sourceComponent: DateEditorPopup {
                        model: header.model
                        anchorItem: datePill
                    }
                }
            }
            MetaPill {
                objectName: "durationPill"
                visible: header.model.durationText.length > 0
                symbol: "clock"
                text: header.model.durationText
            }
            MetaPill {
                objectName: "projectPill"
                visible: header.model.projectName.length > 0
                symbol: "folder"
                text: header.model.projectName
                tint: ThemeManager.accent
                clickable: true
                help: qsTr("Apri il riepilogo del progetto")
                onClicked: header.openProjectRequested(header.model.projectName)
            }
            MetaPill {
                objectName: "publishedPill"
                visible: header.model.sharing.published
                symbol: "link"
                text: qsTr("Condivisa")
                tint: "#28a745"
            }
        }
    }

    Loader {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        active: header.model.sharing.working
        visible: active
        sourceComponent: BusyIndicator {
            running: true
        }
    }
}
