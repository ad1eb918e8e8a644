import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Detail
import Norvane.Home

// The sheets of the page's AI actions, each driven by one field of the page: the new action,
// the follow-up result (made anew for every result id), the self-review, the pre-call brief,
// and the question before a regeneration writes over hand edits. Each is made the first time it opens, then kept.
Item {
    id: sheets

    required property MeetingDetailViewModel model

    Loader {
        readonly property bool wanted: sheets.model.showNewAction
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: Popup {
            id: newActionPopup
            objectName: "newActionPopup"
            width: 440
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            focus: true
            padding: 0
            visible: sheets.model.showNewAction
            onClosed: sheets.model.showNewAction = false
            background: Rectangle { color: ThemeManager.background }

            contentItem: Loader {
                active: sheets.model.showNewAction
                sourceComponent: NewActionSheet {
                    objectName: "newActionSheet"
                    fixedMeetingId: sheets.model.meetingID
                    onCreated: sheets.model.newActionCreated()
                    onCloseRequested: sheets.model.showNewAction = false
                }
            }
        }
    }

    Loader {
        readonly property bool wanted: sheets.model.ai.hasFollowup
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: Popup {
            id: followUpPopup
            objectName: "followUpPopup"
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            padding: 0
            closePolicy: Popup.NoAutoClose
            visible: sheets.model.ai.hasFollowup
            background: Rectangle { color: ThemeManager.background }

            contentItem: Item {
                implicitWidth: 560
                implicitHeight: 560
                Repeater {
                    // One view per result: a new result brings its own text.
                    model: sheets.model.ai.hasFollowup ? [sheets.model.ai.followupId] : []
                    delegate: FollowUpResultView {
                        required property string modelData
                        objectName: "followUpView"
                        model: sheets.model
                        kind: sheets.model.ai.followupKind
                        initialText: sheets.model.ai.followupText
                        focus: true
                        onCloseRequested: sheets.model.ai.closeFollowUp()
                    }
                }
            }
        }
    }

    Loader {
        readonly property bool wanted: sheets.model.ai.showDebrief
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: Popup {
            id: debriefPopup
            objectName: "debriefPopup"
            width: 620
            height: 660
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            padding: 0
            closePolicy: Popup.NoAutoClose
            visible: sheets.model.ai.showDebrief
            background: Rectangle { color: ThemeManager.background }

            contentItem: Loader {
                active: sheets.model.ai.showDebrief
                focus: true
                sourceComponent: DebriefResultView {
                    objectName: "debriefView"
                    model: sheets.model
                    onCloseRequested: sheets.model.ai.showDebrief = false
                }
            }
        }
    }

    // The pre-call brief of this meeting; "Usa" writes it into the personal notes first.
    Loader {
        active: sheets.model.showBrief
        sourceComponent: BriefView {
            objectName: "meetingBriefSheet"
            meetingID: sheets.model.meetingID
            initialIntent: sheets.model.briefIntent
            Component.onCompleted: open()
            onUsed: sheets.model.briefUsed()
            onClosed: sheets.model.showBrief = false
        }
    }

    ConfirmDialog {
        objectName: "regenerateConfirm"
        wanted: sheets.model.regeneration.confirmRegenerate
        title: qsTr("Rigenerare il riassunto?")
        message: qsTr("Le modifiche fatte a mano al riassunto (testo, scadenze, spunte) andranno perse. Restano in «Versioni precedenti…», da dove puoi ripristinarle.")
        actionText: qsTr("Rigenera")
        onConfirmed: sheets.model.regeneration.confirmRegeneration()
        onDismissed: sheets.model.regeneration.cancelRegeneration()
    }
}
