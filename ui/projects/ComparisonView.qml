import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Projects

// "Confronto call": two meetings chosen, and the AI's comparison of them.
Item {
    id: page

    property alias model: pageState.model
    property alias store: pageState.store
    readonly property ComparisonPageModel pageModel: pageState

    ComparisonPageModel {
        id: pageState
    }

    MeetingChoiceModel {
        id: choices
        store: page.store
    }

    // The notes are looked at again from disk: over a large library while the page is made, on
    // threads of its own beside the first frame; over a small one, on this thread, once the page
    // shows what the store holds.
    Component.onCompleted: pageState.lookAhead()
    FirstFrame {
        onDrawn: pageState.appeared()
    }

    ThemedScrollView {
        id: scroller
        anchors.fill: parent

        ColumnLayout {
            x: 30
            y: 32
            width: Math.min(scroller.contentWidth - 60, 880)
            spacing: 18

            RowLayout {
                Layout.fillWidth: true
                PageTitle {
                    Layout.fillWidth: true
                    text: qsTr("Confronto call")
                }
                AbstractButton {
                    objectName: "compareClear"
                    visible: pageState.showClear
                    implicitWidth: clearText.implicitWidth
                    implicitHeight: clearText.implicitHeight
                    onClicked: pageState.clear()
                    contentItem: Text {
                        id: clearText
                        text: qsTr("Pulisci")
                        font.pixelSize: Fonts.callout
                        color: ThemeManager.accent
                    }
                }
            }

            Text {
                Layout.fillWidth: true
                text: qsTr("Scegli due incontri e Norvane li mette a confronto: cosa è cambiato, cosa si è deciso diversamente, i prossimi passi. Utile per due call con lo stesso cliente nel tempo.")
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
            }

            Text {
                objectName: "compareHint"
                Layout.fillWidth: true
                visible: !pageState.hasKey || !pageState.enoughMeetings
                text: !pageState.hasKey ? qsTr("Aggiungi la chiave API (⚙️) per usare il confronto.")
                                    : qsTr("Servono almeno due incontri per confrontarli.")
                wrapMode: Text.Wrap
                color: ThemeManager.secondaryLabel
                opacity: 0.7
            }

            ComparisonControls {
                Layout.fillWidth: true
                visible: pageState.hasKey && pageState.enoughMeetings
                pageModel: pageState
                choices: choices
            }
        }
    }
}
