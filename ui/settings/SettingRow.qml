import QtQuick
import Norvane.Theme

// A row with a title, an optional note and any control at the top of its trailing edge.
Item {
    id: row

    property string title
    property string note
    default property alias control: slot.data

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(texts.implicitHeight, slot.childrenRect.height) + 22

    SettingsRowText {
        id: texts
        x: 14
        y: 11
        width: row.width - 28 - slot.childrenRect.width - 44
        title: row.title
        note: row.note
    }

    Item {
        id: slot
        objectName: "rowControl"
        x: row.width - 14 - childrenRect.width
        y: 11
        width: childrenRect.width
        height: childrenRect.height
    }
}
