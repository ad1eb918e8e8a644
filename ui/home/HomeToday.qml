import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Home

// "Da fare oggi": the first four actions due today or overdue, and the way to all of them.
Column {
    id: section

    required property HomeViewModel model

    spacing: 24

    Item {
        width: parent.width
        implicitHeight: title.implicitHeight
        HomeSectionTitle {
            id: title
            text: qsTr("Da fare oggi")
        }
        AbstractButton {
            objectName: "homeSeeAll"
            anchors.right: parent.right
            anchors.baseline: title.baseline
            implicitWidth: seeAll.implicitWidth
            implicitHeight: seeAll.implicitHeight
            onClicked: section.model.showActionsRequested()
            contentItem: Text {
                id: seeAll
                text: qsTr("Vedi tutte")
                font.pixelSize: Fonts.callout
                color: ThemeManager.accent
            }
        }
    }

    HomeCard {
        width: parent.width

        Column {
            width: parent.width
            Repeater {
                model: section.model.todayRows
                delegate: HomeTodayRow {
                    width: parent.width
                    home: section.model
                }
            }
            AbstractButton {
                objectName: "homeMoreActions"
                visible: section.model.moreToday > 0
                width: parent.width
                implicitHeight: more.implicitHeight + 20
                onClicked: section.model.showActionsRequested()
                contentItem: Text {
                    id: more
                    leftPadding: 16
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("+ altre %n", "", section.model.moreToday)
                    font.pixelSize: Fonts.caption
                    color: ThemeManager.accent
                }
            }
        }
    }
}
