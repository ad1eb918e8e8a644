import QtQuick

// The drag handle: 3 rows of 2 dots.
Grid {
    id: dots
    property color tint: "gray"

    columns: 2
    rows: 3
    spacing: 2.5

    Repeater {
        model: 6
        Rectangle {
            width: 2.5
            height: 2.5
            radius: 1.25
            color: dots.tint
            opacity: 0.75
        }
    }
}
