import QtQuick
import Norvane.Theme

// Meeting cards over the screenshot program's fixture meetings: with and without the opening
// line, published, private, with a project and without.
Rectangle {
    color: ThemeManager.background
    implicitWidth: 560
    implicitHeight: cards.implicitHeight + 40

    Column {
        id: cards
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 12

        MeetingCard { width: parent.width; meetingId: "2026-03-03_10-00-00"; showIncipit: true }
        MeetingCard { width: parent.width; meetingId: "2026-03-02_15-30-00"; showIncipit: true }
        MeetingCard { width: parent.width; meetingId: "2026-03-01_09-00-00"; showIncipit: false }
    }
}
